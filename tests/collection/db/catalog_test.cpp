/*
 * Tests the catalog layer's calls directly through the fixture's handle, on both engines. Writes
 * go through DB_index / DB_index_files and removals through DB_unindex / DB_unindex_files. The
 * tests check that AUDIO_FILE, SOUND, TERM and the CATREGISTER / GENREGISTER counts move together,
 * and that nothing changes when a call is refused up front or fails part-way. Read tests cover
 * lookups of missing rows, the category tree, register rebuilds and cutting of overlong text. The
 * failure tests use FailingCalls to fail the k-th call, raise k until a whole write gets through,
 * and compare table contents before and after each cut.
 */
#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "failing_calls.h"
#include "collection/db/statement.h"

#include <functional>

using CatalogWriteTest = CatalogTest;
using CatalogReadTest = CatalogTest;

namespace {

// DB_index writes the new id back into the row, which is why it is returned from `fs`. A mask of 0
// indexes all ten text fields.
int32_t Index(DB_handle* h, DB_file_sounds& fs, int mask = 0) {
    DB_error err = DB_index(h, &fs, mask);
    EXPECT_FALSE(err) << *err;
    return fs.file->fileId;
}

} // namespace

TEST_P(CatalogWriteTest, StoresAndReadsBackEveryColumn) {
    auto fs = MakeFile("/sounds/dog bark.wav", 3);
    // A multi-byte texts[5] and a 250-byte texts[0] must come back unchanged; 250 bytes is the
    // longest text accepted, since 251 is refused further down.
    fs->file->texts[5] = "\xC2\xA9 Quillnest caf\xC3\xA9";
    fs->file->texts[0] = std::string(248, 'd') + "\xC3\xA9"; // 250 bytes, ending in a letter
    // The middle variant gets a 500-byte summary instead of MakeFile's 10 bytes, so reads through
    // both DB_get_metadata and DB_get_sound must return the larger blob.
    fs->sounds[1]->data.assign(500, 0xAB);
    int32_t id = Index(h, *fs);
    ASSERT_GT(id, 0);
    // A successful DB_index also stamps the new id on every sound row it stores.
    for (const auto& sound : fs->sounds) {
        EXPECT_EQ(sound->fileId, id);
    }

    std::unique_ptr<DB_file> file;
    DB_error err = DB_get_file(h, id, &file);
    ASSERT_FALSE(err) << *err;
    ASSERT_TRUE(file);
    EXPECT_EQ(file->fileId, id);
    EXPECT_EQ(file->fileName, fs->file->fileName);
    EXPECT_EQ(file->sampleRate, 44100);
    EXPECT_EQ(file->duration, 1500);
    EXPECT_EQ(file->bpm, -1);
    EXPECT_EQ(file->key, 13);
    EXPECT_EQ(file->signature, fs->file->signature);
    EXPECT_EQ(file->ints, fs->file->ints);
    EXPECT_EQ(file->texts, fs->file->texts);
    EXPECT_EQ(file->indexDate, "2024-01-02 03:04:05");

    std::unique_ptr<DB_file_sounds> metadata;
    err = DB_get_metadata(h, id, &metadata);
    ASSERT_FALSE(err) << *err;
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->sounds.size(), 3u);
    // Highest rate first.
    EXPECT_EQ(metadata->sounds[0]->sampleRate, 3 * 44100);
    EXPECT_EQ(metadata->sounds[1]->sampleRate, 2 * 44100);
    EXPECT_EQ(metadata->sounds[1]->data, fs->sounds[1]->data);
    EXPECT_EQ(metadata->sounds[2]->duration, 1500);
    EXPECT_EQ(metadata->sounds[2]->signature, fs->file->signature);

    std::unique_ptr<DB_sound> sound;
    err = DB_get_sound(h, id, 2 * 44100, &sound);
    ASSERT_FALSE(err) << *err;
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->data.size(), 500u);

    int count = 0;
    ASSERT_FALSE(DB_get_sound_count(h, id, &count));
    EXPECT_EQ(count, 3);
    int files = 0, sounds = 0;
    // These are totals over the whole catalog: one file and its three sounds.
    ASSERT_FALSE(DB_get_counts(h, &files, &sounds));
    EXPECT_EQ(files, 1);
    EXPECT_EQ(sounds, 3);
    int32_t found = 0;
    ASSERT_FALSE(DB_lookup(h, "/sounds/dog bark.wav", &found));
    EXPECT_EQ(found, id);
}

TEST_P(CatalogWriteTest, MissingRowsAreNoError) {
    // The pointer starts non-null to show that DB_get_file resets it to null for an unknown id
    // rather than leaving it as it was.
    std::unique_ptr<DB_file> file = std::make_unique<DB_file>();
    DB_error err = DB_get_file(h, 4711, &file);
    ASSERT_FALSE(err) << *err;
    EXPECT_FALSE(file);
    std::unique_ptr<DB_sound> sound;
    ASSERT_FALSE(DB_get_sound(h, 4711, 44100, &sound));
    EXPECT_FALSE(sound);
    std::unique_ptr<DB_file_sounds> metadata;
    ASSERT_FALSE(DB_get_metadata(h, 4711, &metadata));
    EXPECT_FALSE(metadata);
    int32_t id = 0;
    ASSERT_FALSE(DB_lookup(h, "/not/there.wav", &id));
    // `id` was preset to 0, so -1 proves that a lookup miss writes -1 and returns no error.
    EXPECT_EQ(id, -1);
    int count = -1;
    ASSERT_FALSE(DB_get_sound_count(h, 4711, &count));
    EXPECT_EQ(count, 0);
    // Removing a file that is not stored changes nothing.
    ASSERT_FALSE(DB_unindex(h, 4711));
}

TEST_P(CatalogWriteTest, InvalidArgumentsNameTheOperation) {
    std::unique_ptr<DB_file> file;
    std::unique_ptr<DB_sound> sound;
    int n = 0;
    int32_t id = 0;
    auto fs = MakeFile("/a.wav", 1);
    auto noSounds = MakeFile("/b.wav", 0);
    // Every call runs while the array is initialised, before the loop checks it. The cases are a
    // zero or negative id, a null handle or out pointer, a zero rate, a null path, a mask of 1024
    // or -1 (bit 10 lies past the ten fields that bits 0-9 choose), a file with no sounds, and a
    // null row.
    const std::pair<DB_error, const char*> cases[] = {
        {DB_get_file(h, 0, &file), "DB_get_file"},
        {DB_get_file(nullptr, 1, &file), "DB_get_file"},
        {DB_get_sound(h, 1, 0, &sound), "DB_get_sound"},
        {DB_get_sound(h, -1, 44100, &sound), "DB_get_sound"},
        {DB_get_sound_count(h, 1, nullptr), "DB_get_sound_count"},
        {DB_lookup(h, nullptr, &id), "DB_lookup"},
        {DB_get_counts(h, &n, nullptr), "DB_get_counts"},
        {DB_unindex(h, 0), "DB_unindex"},
        {DB_index(h, fs.get(), 1024), "DB_index"},
        {DB_index(h, fs.get(), -1), "DB_index"},
        {DB_index(h, noSounds.get(), 0), "DB_index"},
        {DB_index(h, nullptr, 0), "DB_index"},
        {DB_get_cats(h, nullptr), "DB_get_cats"},
        {DB_get_genres(h, nullptr), "DB_get_genres"},
        {DB_build_shadow_tables(nullptr, 0), "DB_build_shadow_tables"},
    };
    for (const auto& [err, name] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, std::string("invalid argument to ") + name);
    }
    // None of the refused DB_index calls stored anything.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM AUDIO_FILE"), 0);
}

TEST_P(CatalogWriteTest, ReindexingReplacesTheFileAndMovesTheRegisters) {
    auto first = MakeFile("/s/a.wav", 2, 1, "Animals", "Dogs", "Nature");
    auto other = MakeFile("/s/b.wav", 1, 1, "Animals", "Dogs", "Nature");
    int32_t oldId = Index(h, *first);
    Index(h, *other);
    EXPECT_EQ(CatCount(1, "Animals", "Dogs"), 2);

    // The same file, now filed elsewhere, stored again under its id.
    auto again = MakeFile("/s/a.wav", 1, 2, "Bells", "", "Rock");
    // Naming the old id makes DB_index a replacement. The old row, its sounds and its words are
    // deleted and a new id is issued. Animals/Dogs drops from 2 to 1, while Bells/"" and Rock each
    // gain a row with count 1.
    again->file->fileId = oldId;
    int32_t newId = Index(h, *again);
    EXPECT_NE(newId, oldId);
    EXPECT_GT(newId, 0);
    EXPECT_EQ(CatCount(1, "Animals", "Dogs"), 1);
    EXPECT_EQ(CatCount(2, "Bells", ""), 1);
    EXPECT_EQ(GenreCount("Nature"), 1);
    EXPECT_EQ(GenreCount("Rock"), 1);
    std::unique_ptr<DB_file> gone;
    ASSERT_FALSE(DB_get_file(h, oldId, &gone));
    EXPECT_FALSE(gone);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND WHERE FILE_ID = " + std::to_string(oldId)), 0);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM WHERE FILE_ID = " + std::to_string(oldId)), 0);
    // Two sounds remain: one from `other` and one from the replacement; both of `first`'s variants
    // went with its row.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 2);
}

TEST_P(CatalogWriteTest, NewRowsJoinTheNewFileEvenBesideAnOlderRowOfTheSamePath) {
    auto first = MakeFile("/s/same.wav", 1);
    int32_t older = Index(h, *first);
    // Stored again without naming the old id: the catalog now holds the path twice.
    auto second = MakeFile("/s/same.wav", 3);
    // `second` has fileId 0, so nothing is replaced. The three new variants attach to the new id
    // and the older row keeps its single sound.
    int32_t newer = Index(h, *second);
    ASSERT_GT(newer, older);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND WHERE FILE_ID = " + std::to_string(older)), 1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND WHERE FILE_ID = " + std::to_string(newer)), 3);
}

TEST_P(CatalogWriteTest, LastFileOfCategoryLeavesAndReturns) {
    auto fs = MakeFile("/s/a.wav", 1, 3, "Misc", "Hum", "Drone");
    int32_t id = Index(h, *fs);
    EXPECT_EQ(CatCount(3, "Misc", "Hum"), 1);
    ASSERT_FALSE(DB_unindex(h, id));
    // When the last file of a key leaves, its register row is removed outright (-1) rather than
    // kept at 0.
    EXPECT_EQ(CatCount(3, "Misc", "Hum"), -1);
    EXPECT_EQ(GenreCount("Drone"), -1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM AUDIO_FILE"), 0);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM"), 0);
    // The id is cleared because Index wrote the removed id into `fs`; left as it was, the next
    // store would be a replacement of a file that no longer exists.
    fs->file->fileId = 0;
    Index(h, *fs);
    EXPECT_EQ(CatCount(3, "Misc", "Hum"), 1);
    EXPECT_EQ(GenreCount("Drone"), 1);
}

TEST_P(CatalogWriteTest, TextFieldMaskChoosesTheIndexedFields) {
    auto fs = MakeFile("/s/a.wav", 1);
    for (int n = 0; n < 10; ++n) {
        // Fields 0-9 get "worda" to "wordj", so each field's TERM row can be told apart by its
        // stem.
        fs->file->texts[n] = "word" + std::string(1, static_cast<char>('a' + n));
    }
    struct Case {
        int mask;
        std::string fields;
    };
    // 0x37F sets bits 0-6, 8 and 9, which leaves out field 7; 0x3 keeps fields 0 and 1 only.
    const Case cases[] = {{0, "0,1,2,3,4,5,6,7,8,9"}, {0x37F, "0,1,2,3,4,5,6,8,9"}, {0x3, "0,1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // `fs` keeps the id from the previous pass, so each pass replaces the previous file, and
        // only this pass's words are found under the new id.
        int32_t id = Index(h, *fs, c.mask);
        std::string fields;
        for (int n = 0; n < 10; ++n) {
            int rows = CountRows("SELECT COUNT(*) FROM TERM WHERE FILE_ID = " + std::to_string(id) +
                                 " AND TEXT_FIELD = " + std::to_string(n) +
                                 " AND WORD_STEM = 'word" + std::string(1, 'a' + n) + "'");
            if (rows == 1) {
                fields += (fields.empty() ? "" : ",") + std::to_string(n);
            }
        }
        EXPECT_EQ(fields, c.fields);
    }
    // A word twice in one field gives two rows.
    fs->file->texts[0] = "dog dogs DOG";
    // With mask 1 only field 0 is indexed, so all three rows come from its three words.
    int32_t id = Index(h, *fs, 1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM WHERE FILE_ID = " + std::to_string(id)), 3);
}

TEST_P(CatalogWriteTest, FailedWriteLeavesTheCatalogAsItWas) {
    auto stored = MakeFile("/s/a.wav", 2, 1, "Animals", "Dogs", "Nature");
    int32_t id = Index(h, *stored);
    // The word count is taken once the original is stored, so every failed replacement can be
    // checked against it.
    const int terms = CountRows("SELECT COUNT(*) FROM TERM");

    struct Case {
        const char* what;
        std::function<void(DB_file_sounds&)> spoil;
        const char* error; // null: any driver error
    };
    // The third case is refused by the engine, whose message differs between engines, so only the
    // presence of an error is checked.
    const Case cases[] = {
        {"empty summary on the last variant",
         [](DB_file_sounds& fs) { fs.sounds.back()->data.clear(); }, "binary value is too short"},
        {"text of 251 bytes", [](DB_file_sounds& fs) { fs.file->texts[6] = std::string(251, 'n'); },
         "text value is too long"},
        {"two variants at one rate",
         [](DB_file_sounds& fs) { fs.sounds[1]->sampleRate = fs.sounds[0]->sampleRate; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A replacement of the stored file that fails half-way.
        auto fs = MakeFile("/s/a.wav", 3, 2, "Bells", "Small", "Rock");
        fs->file->fileId = id;
        c.spoil(*fs);
        DB_error err = DB_index(h, fs.get(), 0);
        ASSERT_TRUE(err);
        if (c.error != nullptr) {
            EXPECT_EQ(*err, c.error);
        }
        std::unique_ptr<DB_file> file;
        ASSERT_FALSE(DB_get_file(h, id, &file));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->texts[1], "Animals");
        EXPECT_EQ(CountRows("SELECT COUNT(*) FROM AUDIO_FILE"), 1);
        EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 2);
        EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM"), terms);
        EXPECT_EQ(CatCount(1, "Animals", "Dogs"), 1);
        EXPECT_EQ(CatCount(2, "Bells", "Small"), -1);
        EXPECT_EQ(GenreCount("Rock"), -1);
        EXPECT_EQ(GenreCount("Nature"), 1);
    }
}

TEST_P(CatalogReadTest, TooManySoundsForOneFile) {
    // All 1001 variants are stored, but the metadata read refuses that many sounds for one file
    // and leaves the out pointer null.
    auto fs = MakeFile("/s/many.wav", 1001);
    int32_t id = Index(h, *fs);
    std::unique_ptr<DB_file_sounds> metadata;
    DB_error err = DB_get_metadata(h, id, &metadata);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "too many sounds for file");
    EXPECT_FALSE(metadata);
}

TEST_P(CatalogReadTest, CategoryTreeFoldsCaseVariantsOnEveryEngine) {
    // Rows as a register may hold them; the byte order of the engine would put "bells" far
    // from "Bells".
    Exec("DELETE FROM CATREGISTER");
    const char* rows[] = {
        "1, 'Bells', 'Big', 2",
        "1, 'Drums', '', 4",
        "1, 'bells', 'big', 3",
        "1, 'bells', 'Tiny', 1",
        "1, '   ', 'x', 5",
        "2, 'Piano', 'Grand', 6",
        "0, 'Lost', 'Lost', 7",
        "3, '\xC3\x89t\xC3\xA9', 'x', 1",
        "3, '\xC3\xA9t\xC3\xA9', 'X', 1",
    };
    for (const char* row : rows) {
        Exec(std::string("INSERT INTO CATREGISTER VALUES (") + row + ")");
    }
    std::unique_ptr<DB_cats> cats;
    DB_error err = DB_get_cats(h, &cats);
    ASSERT_FALSE(err) << *err;
    ASSERT_TRUE(cats);
    EXPECT_EQ(cats->total, 30);
    const DB_supercat& effects = cats->supercats[0];
    EXPECT_STREQ(effects.name, "Effects");
    EXPECT_EQ(effects.total, 15);
    ASSERT_EQ(effects.cats.count(), 2);
    DB_cat_node* bells = effects.cats.head();
    EXPECT_EQ(bells->name, "Bells");
    EXPECT_EQ(bells->count, 6);
    ASSERT_EQ(bells->subcats.count(), 2);
    EXPECT_EQ(bells->subcats.head()->name, "Big");
    EXPECT_EQ(bells->subcats.head()->count, 5);
    EXPECT_EQ(bells->subcats.tail()->name, "Tiny");
    DB_cat_node* drums = effects.cats.tail();
    EXPECT_EQ(drums->name, "Drums");
    EXPECT_EQ(drums->count, 4);
    EXPECT_EQ(drums->subcats.count(), 0);
    EXPECT_EQ(cats->supercats[1].total, 6);
    const DB_supercat& other = cats->supercats[2];
    EXPECT_STREQ(other.name, "Other");
    ASSERT_EQ(other.cats.count(), 1);
    // The two case forms of the class 3 category fold into one node with count 2, and their
    // sub-categories, x and X, fold into one as well.
    EXPECT_EQ(other.cats.head()->name, "\xC3\x89t\xC3\xA9");
    EXPECT_EQ(other.cats.head()->count, 2);
    EXPECT_EQ(other.cats.head()->subcats.count(), 1);
}

TEST_P(CatalogReadTest, ShadowTablesKeptOrRebuilt) {
    auto a = MakeFile("/s/a.wav", 1, 1, "Animals", "Dogs", "Nature");
    // `b`'s genre is all blanks and `c`'s is empty, so neither gives a GENREGISTER row; only
    // Nature appears.
    auto b = MakeFile("/s/b.wav", 1, 1, "Animals", "Dogs", "   ");
    auto c = MakeFile("/s/c.wav", 1, 2, "Piano", "", "");
    Index(h, *a);
    Index(h, *b);
    Index(h, *c);
    // Counts the upkeep never wrote: flag 0 keeps them, flag 1 rebuilds from the files.
    Exec("UPDATE CATREGISTER SET CATCOUNT = 99");
    ASSERT_FALSE(DB_build_shadow_tables(h, 0));
    EXPECT_EQ(CatCount(1, "Animals", "Dogs"), 99);
    ASSERT_FALSE(DB_build_shadow_tables(h, 1));
    // The recount from files gives Animals/Dogs 2 (files `a` and `b`) and Piano/"" 1 (file `c`),
    // replacing the 99s.
    EXPECT_EQ(CatCount(1, "Animals", "Dogs"), 2);
    EXPECT_EQ(CatCount(2, "Piano", ""), 1);
    // Blank genres are left out by the rebuild as by the upkeep.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM GENREGISTER"), 1);
    EXPECT_EQ(GenreCount("Nature"), 1);
    DB_genre_list genres;
    ASSERT_FALSE(DB_get_genres(h, &genres));
    ASSERT_EQ(genres.count(), 1);
    EXPECT_EQ(genres.At(0)->name, "Nature");

    // Missing tables are made and filled.
    Exec("DROP TABLE GENREGISTER");
    ASSERT_FALSE(DB_build_shadow_tables(h, 0));
    EXPECT_EQ(GenreCount("Nature"), 1);
}

TEST_P(CatalogReadTest, OverlongStoredTextIsCutOnACharacterBoundary) {
    auto fs = MakeFile("/s/a.wav", 1);
    int32_t id = Index(h, *fs);
    // 249 letters and a two-byte one: 250 characters, 251 bytes, written past the layer.
    Exec("UPDATE AUDIO_FILE SET TEXT0 = '" + std::string(249, 'a') + "\xC3\xA9'");
    std::unique_ptr<DB_file> file;
    ASSERT_FALSE(DB_get_file(h, id, &file));
    ASSERT_TRUE(file);
    // Cutting at 250 bytes would split the final two-byte character, so that whole character is
    // dropped and only the 249 letters come back.
    EXPECT_EQ(file->texts[0], std::string(249, 'a'));
}

INSTANTIATE_ON_BOTH_ENGINES(CatalogWriteTest);
INSTANTIATE_ON_BOTH_ENGINES(CatalogReadTest);

TEST_P(CatalogWriteTest, AReplacementCutAtAnyCallLeavesTheStoredFileWhole) {
    // Each call of the replacement fails in turn, as a refusing driver and as a server that
    // went away, until one whole replacement gets through.
    for (const char* error : {FailingCalls::kRefused, FailingCalls::kLost}) {
        // Each error kind uses its own path and sub-category. The first kind's final, successful
        // replacement stores Bells/Small, so the second kind's check for Bells/Large can still
        // expect -1.
        const bool lost = error == FailingCalls::kLost;
        const std::string path = lost ? "/s/lost.wav" : "/s/refused.wav";
        const std::string subcat = lost ? "Large" : "Small";
        auto stored = MakeFile(path, 2, 1, "Animals", "Dogs", "Nature");
        const int32_t id = Index(h, *stored);
        const int sounds = CountRows("SELECT COUNT(*) FROM SOUND");
        const int terms = CountRows("SELECT COUNT(*) FROM TERM");
        bool replaced = false;
        // Call k is made to fail. Once k passes the last call a replacement makes, nothing fails,
        // Failed() reports 0, and the loop ends; 200 bounds the search.
        for (int k = 1; k < 200 && !replaced; ++k) {
            SCOPED_TRACE(std::string(error) + ", call " + std::to_string(k));
            auto fs = MakeFile(path, 3, 2, "Bells", subcat, "Rock");
            fs->file->fileId = id;
            DB_error err;
            {
                FailingCalls failing;
                failing.FailOnce("", k, error);
                err = DB_index(h, fs.get(), 0);
                replaced = failing.Failed() == 0;
            }
            if (replaced) {
                EXPECT_FALSE(err) << *err;
                break;
            }
            ASSERT_TRUE(err);
            EXPECT_EQ(*err, error);
            std::unique_ptr<DB_file> file;
            // After any cut the original id must still name the original file and its Animals
            // category, with sound and word counts as before.
            ASSERT_FALSE(DB_get_file(h, id, &file));
            ASSERT_TRUE(file);
            EXPECT_EQ(file->texts[1], "Animals");
            EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), sounds);
            EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM"), terms);
            EXPECT_EQ(CatCount(2, "Bells", subcat), -1);
        }
        EXPECT_TRUE(replaced);
    }
}

// A change of several files is one transaction: cut at any of its calls, by a refusing driver
// or a server that went away, it leaves every file, sound, word and count as it was, and the
// rows handed in keep the ids they came with.
TEST_P(CatalogWriteTest, AChangeOfSeveralFilesCutAtAnyCallLeavesEveryFileAsItWas) {
    const char* names[] = {"a.wav", "b.wav", "c.wav"};
    enum Change { kRefile, kRemove };
    for (Change change : {kRefile, kRemove}) {
        for (const char* error : {FailingCalls::kRefused, FailingCalls::kLost}) {
            const std::string folder = std::string("/s/") +
                                       (change == kRefile ? "refile" : "remove") + "-" +
                                       (error == FailingCalls::kLost ? "lost" : "refused") + "/";
            std::vector<int32_t> ids;
            for (const char* name : names) {
                auto fs = MakeFile(folder + name, 2, 1, "Birds", "Songbirds", "Nature");
                ids.push_back(Index(h, *fs));
            }
            const std::string before = Snapshot();
            bool done = false;
            int k = 1;
            for (; k < 400 && !done; ++k) {
                SCOPED_TRACE(folder + ", call " + std::to_string(k));
                std::vector<std::unique_ptr<DB_file_sounds>> rows;
                std::vector<DB_file_sounds*> files;
                // The rows are rebuilt every pass, with the original ids, because each pass needs
                // fresh rows carrying those ids.
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    rows.push_back(MakeFile(folder + names[i], 3, 2, "Birds", "Singers", "Rock"));
                    rows.back()->file->fileId = ids[i];
                    files.push_back(rows.back().get());
                }
                DB_error err;
                {
                    FailingCalls failing;
                    failing.FailOnce("", k, error);
                    // DB_index_files takes one mask per file. The removal takes out the first and
                    // third files and leaves b.wav, which keeps Birds/Songbirds at 1.
                    err = change == kRefile ? DB_index_files(h, files, {0, 0, 0})
                                            : DB_unindex_files(h, {ids[0], ids[2]});
                    done = failing.Failed() == 0;
                }
                if (done) {
                    EXPECT_FALSE(err) << *err;
                    break;
                }
                ASSERT_TRUE(err);
                EXPECT_EQ(*err, error);
                ASSERT_EQ(Snapshot(), before);
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // A cut must not leave ids from rolled-back inserts in the caller's rows. The
                    // file ids stay as given and the sound ids stay 0.
                    EXPECT_EQ(rows[i]->file->fileId, ids[i]);
                    for (const auto& sound : rows[i]->sounds)
                        EXPECT_EQ(sound->fileId, 0);
                }
            }
            EXPECT_TRUE(done);
            // Each file's statements were cut in turn, the last file's and the commit too.
            EXPECT_GT(k, change == kRefile ? 30 : 10);
            EXPECT_NE(Snapshot(), before);
            if (change == kRefile) {
                // After the refile all three files sit under 2/Birds/Singers and the old key's row
                // is gone.
                EXPECT_EQ(CatCount(1, "Birds", "Songbirds"), -1);
                EXPECT_EQ(CatCount(2, "Birds", "Singers"), 3);
            } else {
                EXPECT_EQ(CatCount(1, "Birds", "Songbirds"), 1);
            }
            // The files are emptied and the registers recounted from them, so the next combination
            // starts from an empty catalog.
            Exec("DELETE FROM TERM");
            Exec("DELETE FROM SOUND");
            Exec("DELETE FROM AUDIO_FILE");
            ASSERT_FALSE(DB_build_shadow_tables(h, 1));
        }
    }
}

// Every argument is checked before any statement runs. The refusals are a file with no sounds, a
// mask count that differs from the file count (two masks for one file), a mask of 1024, and a zero
// id among the ids to remove.
TEST_P(CatalogWriteTest, AChangeOfSeveralFilesChecksEveryFileFirst) {
    auto stored = MakeFile("/s/a.wav", 1);
    const int32_t id = Index(h, *stored);
    const std::string before = Snapshot();
    auto good = MakeFile("/s/a.wav", 1);
    good->file->fileId = id;
    auto empty = MakeFile("/s/b.wav", 1);
    empty->sounds.clear();
    // A file the layer would refuse stops the whole change before the first statement.
    EXPECT_EQ(*DB_index_files(h, {good.get(), empty.get()}, {0, 0}),
              "invalid argument to DB_index_files");
    EXPECT_EQ(*DB_index_files(h, {good.get()}, {0, 0}), "invalid argument to DB_index_files");
    EXPECT_EQ(*DB_index_files(h, {good.get()}, {1024}), "invalid argument to DB_index_files");
    EXPECT_EQ(*DB_unindex_files(h, {id, 0}), "invalid argument to DB_unindex_files");
    EXPECT_EQ(Snapshot(), before);
    // Nothing to change is no error, and ids that name nothing are passed over.
    EXPECT_FALSE(DB_index_files(h, {}, {}));
    EXPECT_FALSE(DB_unindex_files(h, {}));
    // An id 100 past the only stored one names no file, and it is skipped without error.
    EXPECT_FALSE(DB_unindex_files(h, {id + 100}));
    EXPECT_EQ(Snapshot(), before);
}
