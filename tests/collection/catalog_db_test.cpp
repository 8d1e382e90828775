/*
 * Tests CatalogDbObj, which stores sound-file records in an ODBC catalog as one file row plus one
 * row per pitch variant, with word rows for searching. CatalogDbTest runs on both database engines
 * through the shared CatalogTest fixture; it sends every message the catalog would show into
 * shownMessages and opens a fresh CatalogDbObj for each test. The tests cover storing, reading
 * back, replacing, updating, moving and removing files, the path length limit, error text,
 * category counts, queries, and batched fetches. They also check that changes of several files are
 * stored whole under calls made to fail by FailingCalls. Lost or refused connections are tested on
 * PostgreSQL only, through CatalogServerLossTest.
 */
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/data_source.h"
#include "collection/sound_category_tree.h"

#include "db/catalog_fixture.h"
#include "db/catalog_test_env.h"
#include "db/failing_calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace {

// Every text the catalog hands to the message hook; cleared in each SetUp, so each test can count
// what it caused.
std::vector<std::string> shownMessages;

void RecordMessage(const char* text) {
    shownMessages.emplace_back(text);
}

// A variant with a fixed 16-byte signature, a 10-byte summary, and bpm -1 and key 13, the values
// the update test reads as unknown.
SoundVariantObj Variant(int rate, int duration) {
    SoundVariantObj v;
    v.sampleRate = rate;
    v.duration = duration;
    v.bpm = -1;
    v.key = 13;
    v.signature = {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 5, 0, 0, ' '}};
    const unsigned char points[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    v.SetData(points, sizeof points);
    return v;
}

// A record with every field set, so that reading it back can be compared whole; only the path
// changes from call to call.
SoundFileObj Record(const std::string& path) {
    SoundFileObj f;
    f.path = path;
    f.sampleRate = 44100;
    f.duration = 2000;
    f.format = 1, f.size = 352844, f.channels = 2, f.compression = 17;
    f.soundClass = 1, f.loop = 2;
    f.description = "Barking dog";
    f.category = "Animals", f.subcategory = "Dog", f.genre = "Ambient";
    f.source = "field", f.copyright = "(c) me", f.notes = "two barks";
    f.link = "http://example.invalid/dog";
    f.signature = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, ' '}};
    return f;
}

class CatalogDbTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        // When the base fixture skipped or failed, no hook is set and no catalog is opened;
        // TearDown then finds previousHook null and catalog empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The hook is set before the catalog is built, so messages shown while connecting are also
        // recorded.
        previousHook = SetCatalogMessageHook(RecordMessage);
        shownMessages.clear();
        catalog = std::make_unique<CatalogDbObj>(dsn);
    }
    void TearDown() override {
        // The catalog is closed before the hook is restored, so any message shown while closing
        // still goes to RecordMessage.
        catalog.reset();
        if (previousHook)
            SetCatalogMessageHook(previousHook);
        CatalogTest::TearDown();
    }

    CatalogMessageHook previousHook = nullptr;
    std::unique_ptr<CatalogDbObj> catalog;
};

} // namespace

TEST_P(CatalogDbTest, AddedFileReadsBackWhole) {
    SoundFileObj f = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000)}));
    // AddFile writes the index date back into the caller's record, 19 characters long, and the
    // read-back below must give the same text.
    EXPECT_EQ(f.indexDate.size(), 19u);

    SoundFileObj back;
    ASSERT_TRUE(catalog->GetFileByPath("/sounds/dog.wav", back));
    EXPECT_TRUE(back.IsEqual(f));
    EXPECT_GT(back.fileId, 0);
    EXPECT_EQ(back.indexDate, f.indexDate);
    EXPECT_EQ(std::memcmp(back.signature.bytes, f.signature.bytes, 16), 0);
    EXPECT_TRUE(catalog->IsInCatalog("/sounds/dog.wav"));
    // One count per stored variant row: the two variants given to AddFile.
    EXPECT_EQ(catalog->GetSoundCount("/sounds/dog.wav"), 2);

    SoundVariantObj v;
    ASSERT_TRUE(catalog->GetSound("/sounds/dog.wav", 88200, v));
    EXPECT_EQ(v.fileId, back.fileId);
    EXPECT_EQ(v.duration, 1000);
    EXPECT_EQ(v.DataLength(), 10);
    // A rate with no stored variant gives false.
    EXPECT_FALSE(catalog->GetSound("/sounds/dog.wav", 22050, v));

    // The link's words are never indexed; the path's are.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM WHERE TEXT_FIELD = 7"), 0);
    EXPECT_GT(CountRows("SELECT COUNT(*) FROM TERM WHERE TEXT_FIELD = 8"), 0);
    int files = 0, sounds = 0;
    // GetCounts returns the number of file rows and the number of variant rows.
    ASSERT_TRUE(catalog->GetCounts(files, sounds));
    EXPECT_EQ(files, 1);
    EXPECT_EQ(sounds, 2);
    EXPECT_TRUE(shownMessages.empty());
}

TEST_P(CatalogDbTest, ALookUpThatFailsSaysItCouldNotTell) {
    SoundFileObj f = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000)}));
    struct Case {
        const char* path;
        bool failing;
        CatalogLookup expected;
    };
    const Case cases[] = {
        {"/sounds/dog.wav", false, CatalogLookup::Found},
        {"/sounds/cat.wav", false, CatalogLookup::NotFound},
        {"/sounds/dog.wav", true, CatalogLookup::Unknown},
        {"/sounds/cat.wav", true, CatalogLookup::Unknown},
    };
    // Each look-up reports Found, NotFound or Unknown; a refused call gives Unknown whether or not
    // the path is stored, so an answer the catalog could not get is never read as absent.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.failing ? ", failing" : ""));
        // The FailingCalls object lasts one iteration, and the cases that follow a failing one
        // still read Found and NotFound.
        FailingCalls failing;
        // An empty pattern with count 1 refuses every call from the first one on.
        if (c.failing)
            failing.FailFrom("", 1, FailingCalls::kRefused);
        SoundFileObj record;
        record.description = "kept";
        int count = -7;
        int id = -7;
        EXPECT_EQ(catalog->FindFile(c.path, &id), c.expected);
        EXPECT_EQ(catalog->ReadFileByPath(c.path, record), c.expected);
        EXPECT_EQ(catalog->ReadSoundCount(c.path, count), c.expected);
        if (c.expected == CatalogLookup::Found) {
            EXPECT_EQ(id, record.fileId);
            EXPECT_EQ(record.description, f.description);
            EXPECT_EQ(count, 2);
        } else {
            // Nothing the caller holds is overwritten by an answer that is not there.
            EXPECT_EQ(id, -7);
            EXPECT_EQ(record.description, "kept");
            EXPECT_EQ(count, -7);
        }
    }
}

TEST_P(CatalogDbTest, ReAddingAStoredPathReplacesIt) {
    SoundFileObj f = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000)}));
    SoundFileObj first;
    // The first read-back is kept so that its id can be compared with the id given to the
    // replacement.
    ASSERT_TRUE(catalog->GetFileByPath(f.path, first));
    f.category = "Household";
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(22050, 4000)}));
    SoundFileObj second;
    ASSERT_TRUE(catalog->GetFileByPath(f.path, second));
    // Storing the same path again replaces the old row under a new id; there is still one file
    // row, and the variants are the new two.
    EXPECT_NE(second.fileId, first.fileId);
    EXPECT_EQ(second.category, "Household");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM AUDIO_FILE"), 1);
    EXPECT_EQ(catalog->GetSoundCount(f.path), 2);
    // CatCount gives -1 once no file is left in the old category.
    EXPECT_EQ(CatCount(1, "Animals", "Dog"), -1);
    EXPECT_EQ(CatCount(1, "Household", "Dog"), 1);
}

TEST_P(CatalogDbTest, UpdateMovesKeyAndTempoWithThePitchRatio) {
    SoundFileObj f = Record("/sounds/dog.wav");
    // One semitone up from 44100 Hz: 44100 × 2^(1/12) ≈ 46722.3, which gives 46722.
    const int semitoneUp = static_cast<int>(std::lround(44100 * std::pow(2.0, 1.0 / 12)));
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000),
                                     Variant(semitoneUp, 1888), Variant(22050, 4000)}));
    struct Expect {
        int rate, key, bpm;
    };
    struct Case {
        int key, bpm;
        Expect variants[4];
    };
    // Each variant's key and tempo follow its ratio to the file's rate. With tempo 100 one
    // semitone up, 100 × 1.0595 ≈ 105.9 gives 106 and key 3 gives 4; key 12 wraps to 1; a negative
    // tempo becomes -1 in every variant; and INT_MAX at half the rate is 1073741823.5, which
    // rounds to 1073741824.
    const Case cases[] = {
        {3, 100, {{44100, 3, 100}, {88200, 3, 200}, {semitoneUp, 4, 106}, {22050, 3, 50}}},
        {12, 90, {{44100, 12, 90}, {88200, 12, 180}, {semitoneUp, 1, 95}, {22050, 12, 45}}},
        {13, -7, {{44100, 13, -1}, {88200, 13, -1}, {semitoneUp, 13, -1}, {22050, 13, -1}}},
        // A tempo as fast as a record holds stays the fastest higher up, never wraps around.
        {1,
         INT_MAX,
         {{44100, 1, INT_MAX},
          {88200, 1, INT_MAX},
          {semitoneUp, 2, INT_MAX},
          {22050, 1, 1073741824}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        f.key = c.key;
        f.bpm = c.bpm;
        f.notes = "changed " + std::to_string(c.key);
        // UpdateFile rewrites the record's fields and then the key and tempo of every variant; the
        // stored summaries stay at their 10 bytes.
        ASSERT_TRUE(catalog->UpdateFile(f));
        SoundFileObj back;
        ASSERT_TRUE(catalog->GetFileByPath(f.path, back));
        EXPECT_EQ(back.notes, f.notes);
        EXPECT_EQ(back.key, c.key);
        for (const Expect& e : c.variants) {
            SoundVariantObj v;
            ASSERT_TRUE(catalog->GetSound(f.path, e.rate, v)) << e.rate;
            EXPECT_EQ(v.key, e.key) << e.rate;
            EXPECT_EQ(v.bpm, e.bpm) << e.rate;
            EXPECT_EQ(v.DataLength(), 10);
        }
    }
    EXPECT_EQ(catalog->GetSoundCount(f.path), 4);

    // A new path moves the file, variants and all.
    const std::string moved = "/elsewhere/hound.wav";
    // Moves the record and its four variants to the new path; the new path's words are indexed
    // ('hound' once) and the old path is no longer catalogued.
    ASSERT_TRUE(catalog->UpdateFile(f, &moved));
    EXPECT_FALSE(catalog->IsInCatalog(f.path));
    EXPECT_EQ(catalog->GetSoundCount(moved), 4);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM TERM WHERE WORD_STEM = 'hound'"), 1);

    // A record that is not catalogued changes nothing.
    SoundFileObj stranger = Record("/sounds/cat.wav");
    // A record whose path is not stored returns false and stores nothing.
    EXPECT_FALSE(catalog->UpdateFile(stranger));
    EXPECT_FALSE(catalog->IsInCatalog(stranger.path));
    EXPECT_TRUE(shownMessages.empty());
}

TEST_P(CatalogDbTest, RemoveFile) {
    SoundFileObj f = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000)}));
    EXPECT_TRUE(catalog->RemoveFile(f.path));
    EXPECT_FALSE(catalog->IsInCatalog(f.path));
    // Removing again returns false, and nothing is shown for it.
    EXPECT_FALSE(catalog->RemoveFile(f.path));
    SoundFileObj none;
    EXPECT_FALSE(catalog->GetFileByPath(f.path, none));
    EXPECT_EQ(catalog->GetSoundCount(f.path), 0);
    // The file's variant rows are removed with it.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 0);
    EXPECT_TRUE(shownMessages.empty());
}

TEST_P(CatalogDbTest, PathsLongerThanTheCatalogHolds) {
    // Both paths are 1 + 260 + 8 = 269 bytes, above the 249 that the message gives as the limit.
    const std::string longA = "/" + std::string(260, 'a') + "/one.wav";
    const std::string longB = "/" + std::string(260, 'a') + "/two.wav";
    SoundFileObj f = Record(longA);
    EXPECT_FALSE(catalog->AddFile(f, {Variant(44100, 2000)}));
    // A refused store shows one message that names the path.
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "The path is too long to be stored in MyTambrel (at most 249 "
                                "bytes):\n" +
                                    longA);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM AUDIO_FILE"), 0);

    // Looking one up answers "not catalogued" and shows nothing.
    shownMessages.clear();
    SoundFileObj out;
    SoundVariantObj v;
    // Looking up a path that is too long answers "not catalogued" through every call, and no
    // message is shown.
    EXPECT_FALSE(catalog->IsInCatalog(longB));
    EXPECT_FALSE(catalog->GetFileByPath(longB, out));
    EXPECT_FALSE(catalog->GetSound(longB, 44100, v));
    EXPECT_EQ(catalog->GetSoundCount(longB), 0);
    EXPECT_FALSE(catalog->RemoveFile(longB));
    EXPECT_TRUE(shownMessages.empty());

    // Moving a stored file to such a path is refused too.
    SoundFileObj g = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(g, {Variant(44100, 2000)}));
    // Moving a stored file to a path that is too long is refused with one message, and the file
    // stays where it was.
    EXPECT_FALSE(catalog->UpdateFile(g, &longA));
    EXPECT_EQ(shownMessages.size(), 1u);
    EXPECT_TRUE(catalog->IsInCatalog(g.path));

    // 249 bytes is stored whole.
    SoundFileObj edge = Record("/" + std::string(244, 'e') + ".wav");
    ASSERT_EQ(edge.path.size(), 249u);
    EXPECT_TRUE(catalog->AddFile(edge, {Variant(44100, 2000)}));
    EXPECT_TRUE(catalog->IsInCatalog(edge.path));
}

TEST_P(CatalogDbTest, LayerErrorsReachTheMessageHook) {
    SoundFileObj f = Record("/sounds/dog.wav");
    // A file with no variants is refused by the storage layer, and its text reaches the hook
    // unchanged.
    EXPECT_FALSE(catalog->AddFile(f, {}));
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "invalid argument to DB_index");
    EXPECT_FALSE(catalog->IsInCatalog(f.path));

    // A summary too short for the catalog: the whole store is refused.
    shownMessages.clear();
    SoundVariantObj empty = Variant(44100, 2000);
    // An empty summary refuses the whole store, not only that variant.
    empty.SetData(nullptr, 0);
    EXPECT_FALSE(catalog->AddFile(f, {empty}));
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "binary value is too short");

    // A driver error comes as "[SQLSTATE][native]message".
    shownMessages.clear();
    Exec("DROP TABLE SOUND");
    EXPECT_EQ(catalog->GetSoundCount(f.path), 0); // not stored: no call reaches SOUND
    // With SOUND gone, storing fails with one message that starts with '[' and contains "][".
    ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000)}) == false);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].substr(0, 1), "[");
    EXPECT_NE(shownMessages[0].find("]["), std::string::npos);
}

TEST_P(CatalogDbTest, CategoryCountsLoadIntoTheTaxonomy) {
    struct Stored {
        const char* path;
        int soundClass;
        const char* category;
        const char* subcategory;
        const char* genre;
    };
    const Stored stored[] = {
        {"/a.wav", 1, "Animals", "Dog", "Ambient"}, {"/b.wav", 1, "Animals", "Dog", "Polka"},
        {"/c.wav", 1, "Animals", "", ""},           {"/d.wav", 1, "", "", "Polka"},
        {"/e.wav", 3, "Foley", "Steps", "Zydeco"},  {"/f.wav", 2, "Brass", "Tuba", ""},
    };
    for (const Stored& s : stored) {
        SoundFileObj f = Record(s.path);
        f.soundClass = s.soundClass, f.category = s.category, f.subcategory = s.subcategory;
        f.genre = s.genre;
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000)}));
    }
    // The counts are loaded only after BuildShadowTables(1) has run over the six stored files.
    ASSERT_TRUE(catalog->BuildShadowTables(1));
    SoundCategoryTree tree;
    ASSERT_TRUE(tree.LoadCounts(*catalog));
    // Class 1 holds a, b, c and d; three of them are in Animals, and two of those are in Dog.
    EXPECT_EQ(tree.FileCount(1, "", ""), 4);
    EXPECT_EQ(tree.FileCount(1, "Animals", ""), 3);
    EXPECT_EQ(tree.FileCount(1, "Animals", "Dog"), 2);
    EXPECT_EQ(tree.FileCount(2, "Brass", "Tuba"), 1);
    EXPECT_EQ(tree.FileCount(3, "Foley", "Steps"), 1);
    // A category that only a stored file brought in is marked as not predefined.
    EXPECT_FALSE(tree.FindNode(3, "Foley", "")->predefined);
    EXPECT_EQ(tree.GenreCount(), 27); // Polka and Zydeco join; Ambient was there
    // A genre that only a stored file brought in is appended after the ones already there.
    EXPECT_EQ(tree.GenreName(tree.GenreCount() - 1), "Zydeco");
    EXPECT_TRUE(shownMessages.empty());
}

TEST_P(CatalogDbTest, QueriesFetchTheirRows) {
    for (const char* path : {"/a/bark.wav", "/b/meow.wav", "/c/moo.wav"}) {
        SoundFileObj f = Record(path);
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000)}));
    }
    SearchCriteria criteria;
    // Own pitch only: one row per file, so three files give three hits.
    criteria.ownPitchOnly = 1;
    int count = -1;
    auto result = catalog->RunQuery(criteria, count);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(count, 3);
    // Highest file id first: the last one stored.
    SoundFileObj file;
    SoundVariantObj variant;
    int score = -1;
    ASSERT_TRUE(catalog->FetchRow(*result, 0, file, variant, score));
    EXPECT_EQ(file.path, "/c/moo.wav");
    EXPECT_EQ(variant.sampleRate, 44100);
    EXPECT_EQ(variant.fileId, file.fileId);
    // With no target signature there is nothing to compare, so the score is 0.
    EXPECT_EQ(score, 0);
    ASSERT_TRUE(catalog->FetchFile(*result, 2, file));
    EXPECT_EQ(file.path, "/a/bark.wav");
    EXPECT_FALSE(catalog->FetchRow(*result, 3, file, variant, score));
    // FreeQueryResult also sets the caller's pointer to null.
    CatalogDbObj::FreeQueryResult(result);
    EXPECT_EQ(result, nullptr);

    // A similarity search over every pitch variant scores each one.
    criteria.ownPitchOnly = 0;
    criteria.SetTargetSignature(Variant(44100, 2000).signature);
    criteria.scoreMin = 40, criteria.scoreMax = 100;
    result = catalog->RunQuery(criteria, count);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(count, 6);
    ASSERT_TRUE(catalog->FetchRow(*result, 0, file, variant, score));
    EXPECT_EQ(score, 100);
    EXPECT_TRUE(shownMessages.empty());

    // A failing query shows the driver's text and gives nothing.
    Exec("DROP TABLE TERM");
    criteria.SetKeywords("bark");
    criteria.targetSignature.reset();
    count = -1;
    // A failed query returns null, sets the count to 0 and shows the driver's text once.
    EXPECT_EQ(catalog->RunQuery(criteria, count), nullptr);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].substr(0, 1), "[");
}

// The criteria of a branch of the category tree select on the class field, in every format,
// and narrow by the words of the category or the sub-category.
TEST_P(CatalogDbTest, CategoryCriteriaFindTheFilesOfTheirClassInEveryFormat) {
    struct Stored {
        const char* path;
        int format, soundClass;
        const char* category;
        const char* subcategory;
    };
    // The formats differ within a class, so the results show that the category criteria ignore the
    // format.
    const Stored stored[] = {
        {"/bell.au", 2, 2, "Bells", "Hand"},
        {"/bell.wav", 1, 2, "Bells", "Tower"},
        {"/chime.wav", 1, 1, "Bells", ""},
        {"/door.aiff", 3, 1, "Doors", "Hand"},
    };
    for (const Stored& s : stored) {
        SoundFileObj f = Record(s.path);
        f.format = s.format, f.soundClass = s.soundClass;
        f.category = s.category, f.subcategory = s.subcategory;
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000)}));
    }
    const struct {
        int soundClass;
        const char* category;
        const char* subcategory;
        std::set<std::string> paths;
    } cases[] = {
        {2, "Bells", "", {"/bell.au", "/bell.wav"}},
        {1, "Bells", "", {"/chime.wav"}},
        {2, "Bells", "Hand", {"/bell.au"}},
        {1, "", "", {"/chime.wav", "/door.aiff"}},
        {0, "", "", {"/bell.au", "/bell.wav", "/chime.wav", "/door.aiff"}},
        {3, "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.soundClass) + " " + c.category + " " + c.subcategory);
        int hits = -1;
        auto result = catalog->RunQuery(
            SearchCriteria::ForCategory(c.soundClass, c.category, c.subcategory), hits);
        std::vector<std::string> paths;
        // The result is tested in the loop condition, so a null result gives an empty path list.
        for (int i = 0; result && i < hits; ++i) {
            SoundFileObj file;
            ASSERT_TRUE(catalog->FetchFile(*result, i, file));
            paths.push_back(file.path);
        }
        CatalogDbObj::FreeQueryResult(result);
        // One row a file: only the variant at the file's own pitch comes.
        EXPECT_EQ(paths.size(), c.paths.size());
        EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), c.paths);
    }
    EXPECT_TRUE(shownMessages.empty());
}

namespace {

// Every field a catalog read fills, of a record and of a variant.
auto FileFields(const SoundFileObj& file) {
    DB_file row;
    // The record goes through ToFileRow, so the tuple compares the fields as they are stored.
    file.ToFileRow(row);
    return std::make_tuple(row.fileId, row.fileName, row.sampleRate, row.duration, row.bpm, row.key,
                           row.signature, row.ints, row.texts, row.indexDate);
}

auto VariantFields(const SoundVariantObj& v) {
    // The signature is copied into a vector so that the tuple compares the bytes, not the address
    // of the array.
    return std::make_tuple(v.fileId, v.sampleRate, v.duration, v.bpm, v.key,
                           std::vector<unsigned char>(v.signature.bytes, v.signature.bytes + 16),
                           v.data);
}

} // namespace

// The batched read gives, hit by hit, what the one-hit read gives into fresh records; hits
// of files removed since the query are left out.
TEST_P(CatalogDbTest, BatchedRowsEqualRowsReadOneByOne) {
    const int rates[] = {44100, 22050, 88200, 48000};
    const char* categories[] = {"Animals", "Foley", "Weather"};
    // Three fixed seeds, each filling emptied tables with 30 random files, so the expected rows
    // are repeatable.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Exec("DELETE FROM SOUND");
        Exec("DELETE FROM AUDIO_FILE");
        std::vector<SoundFileObj> stored;
        for (int n = 0; n < 30; ++n) {
            SoundFileObj f =
                Record("/s" + std::to_string(seed) + "/f" + std::to_string(n) + ".wav");
            f.sampleRate = rates[pick(4)];
            f.soundClass = 1 + pick(3);
            f.category = categories[pick(3)];
            f.description = "sound " + std::to_string(pick(1000));
            f.bpm = pick(3) == 0 ? -1 : 60 + pick(100);
            f.key = 1 + pick(13);
            f.signature.bytes[0] = static_cast<unsigned char>(pick(256));
            // The file's own rate and up to two other pitches.
            std::vector<SoundVariantObj> variants{Variant(f.sampleRate, f.duration)};
            for (int extra = pick(3); extra > 0; --extra) {
                // Extra variants at two and three times the file's rate, with the duration divided
                // to match: extra = 2 gives ×3, then extra = 1 gives ×2.
                const int rate = f.sampleRate * (extra + 1);
                variants.push_back(Variant(rate, f.duration / (extra + 1)));
            }
            // The own-rate summary gets a random length below 400, padded with 7s or cut short, so
            // the rows read differ in size.
            variants.front().data.resize(static_cast<std::size_t>(pick(400)), 7);
            ASSERT_TRUE(catalog->AddFile(f, variants));
            stored.push_back(f);
        }
        for (int ownPitch : {1, 0}) {
            SearchCriteria criteria;
            criteria.ownPitchOnly = ownPitch;
            int hits = 0;
            auto result = catalog->RunQuery(criteria, hits);
            ASSERT_NE(result, nullptr);
            // Own pitch only gives one hit per file, at least 30; every pitch gives more than 30
            // hits.
            ASSERT_GT(hits, 30 - ownPitch);
            // Files gone after the query, and a variant gone from a file that stays.
            SoundFileObj gone1, gone2;
            // Two files are removed after the query has run, at indices that differ by seed and by
            // mode, so the result still holds hits for files that are gone.
            ASSERT_TRUE(catalog->GetFileByPath(
                stored[static_cast<std::size_t>(3 + seed + 3 * ownPitch)].path, gone1));
            ASSERT_TRUE(catalog->GetFileByPath(
                stored[static_cast<std::size_t>(20 + seed + 3 * ownPitch)].path, gone2));
            ASSERT_TRUE(catalog->RemoveFile(gone1.path));
            ASSERT_TRUE(catalog->RemoveFile(gone2.path));
            // The variant behind hit 5 is deleted while its file stays.
            const int lostId = result->hits[5].fileId;
            Exec("DELETE FROM SOUND WHERE FILE_ID = " + std::to_string(lostId) +
                 " AND SOUND_SAMPLE_RATE = " + std::to_string(result->hits[5].sampleRate));

            struct Window {
                int first, count;
            };
            // The windows are: the whole result, one row, a middle stretch, a negative start, a
            // stretch running past the end, a start at the end, and zero rows.
            for (Window w : {Window{0, hits}, Window{0, 1}, Window{5, 17}, Window{-4, 10},
                             Window{hits - 3, 100}, Window{hits, 5}, Window{0, 0}}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + " own pitch " +
                             std::to_string(ownPitch) + " window " + std::to_string(w.first) + "+" +
                             std::to_string(w.count));
                std::vector<FetchedRow> expected;
                // The expected rows come from the window clipped to [0, hits), each read with
                // FetchRow, keeping only rows read with a positive file id.
                for (int i = std::max(w.first, 0); i < std::min(w.first + w.count, hits); ++i) {
                    FetchedRow row;
                    row.index = i;
                    if (catalog->FetchRow(*result, i, row.file, row.variant, row.score) &&
                        row.file.fileId > 0)
                        expected.push_back(row);
                }
                // The one stale element shows that FetchRows replaces the vector's contents
                // instead of appending to them.
                std::vector<FetchedRow> batched{FetchedRow{}};
                ASSERT_TRUE(catalog->FetchRows(*result, w.first, w.count, batched));
                ASSERT_EQ(batched.size(), expected.size());
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    EXPECT_EQ(batched[k].index, expected[k].index);
                    EXPECT_EQ(batched[k].score, expected[k].score);
                    EXPECT_EQ(FileFields(batched[k].file), FileFields(expected[k].file));
                    EXPECT_EQ(VariantFields(batched[k].variant),
                              VariantFields(expected[k].variant));
                }
            }
            // Two files gone: their hits (one per pitch) are missing from a full read.
            std::vector<FetchedRow> all;
            ASSERT_TRUE(catalog->FetchRows(*result, 0, hits, all));
            int goneHits = 0;
            for (const DB_hit& hit : result->hits)
                goneHits += hit.fileId == gone1.fileId || hit.fileId == gone2.fileId;
            EXPECT_GT(goneHits, 0);
            // A full read loses exactly the hits of the two removed files, one for each of their
            // variants in the result.
            EXPECT_EQ(static_cast<int>(all.size()), hits - goneHits);

            // Statements of a few ids each read the same rows as one statement.
            std::vector<DB_file_sound_key> keys;
            for (const DB_hit& hit : result->hits)
                keys.push_back({hit.fileId, hit.sampleRate});
            // Two keys with no rows: a negative file id, and a stored file with rate 0.
            keys.push_back({-1, 44100});
            keys.push_back({keys.front().fileId, 0});
            std::vector<std::unique_ptr<DB_file>> oneFiles, fewFiles;
            std::vector<std::unique_ptr<DB_sound>> oneSounds, fewSounds;
            ASSERT_FALSE(DB_get_files_and_sounds(catalog->Handle(), keys, &oneFiles, &oneSounds));
            // The same keys read three per statement must give the same rows as the default.
            ASSERT_FALSE(
                DB_get_files_and_sounds(catalog->Handle(), keys, &fewFiles, &fewSounds, 3));
            // One entry per key, in the order of the keys, with null where there is no row.
            ASSERT_EQ(oneFiles.size(), keys.size());
            ASSERT_EQ(fewSounds.size(), keys.size());
            for (std::size_t k = 0; k < keys.size(); ++k) {
                ASSERT_EQ(oneFiles[k] != nullptr, fewFiles[k] != nullptr) << k;
                ASSERT_EQ(oneSounds[k] != nullptr, fewSounds[k] != nullptr) << k;
                if (oneFiles[k]) {
                    EXPECT_EQ(oneFiles[k]->fileName, fewFiles[k]->fileName);
                }
                if (oneSounds[k]) {
                    EXPECT_EQ(oneSounds[k]->data, fewSounds[k]->data);
                }
            }
            EXPECT_EQ(oneFiles[keys.size() - 2], nullptr);
            EXPECT_EQ(oneFiles[keys.size() - 1], nullptr);
            EXPECT_TRUE(shownMessages.empty());
        }
    }
}

TEST_P(CatalogDbTest, BatchedRowsShowAFailedReadOnce) {
    for (const char* path : {"/a/bark.wav", "/b/meow.wav"}) {
        SoundFileObj f = Record(path);
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000)}));
    }
    SearchCriteria criteria;
    criteria.ownPitchOnly = 1;
    int hits = 0;
    auto result = catalog->RunQuery(criteria, hits);
    ASSERT_NE(result, nullptr);
    // The table is dropped after the query, so every batched read fails.
    Exec("DROP TABLE SOUND");
    std::vector<FetchedRow> rows{FetchedRow{}};
    EXPECT_FALSE(catalog->FetchRows(*result, 0, hits, rows));
    // On failure FetchRows leaves the vector empty, its stale element included, and shows one
    // message.
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].substr(0, 1), "[");
}

// A change of several files is stored whole or not at all, whichever of its reads or writes
// fails; the one message says that nothing changed, and the catalog is exactly as before.
TEST_P(CatalogDbTest, AChangeOfSeveralFilesIsStoredWholeOrNotAtAll) {
    const char* names[] = {"dog", "cat", "owl"};
    for (const char* name : names) {
        SoundFileObj f = Record(std::string("/sounds/") + name + ".wav");
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000)}));
    }
    // Three catalogued files moved to category Pets with key 4, the owl moved to a new path, and
    // one file that was never stored; the removal list leaves out the cat.
    auto changes = [&](bool removal) {
        std::vector<CatalogFileChange> list;
        for (const char* name : names) {
            list.emplace_back();
            list.back().file = Record(std::string("/sounds/") + name + ".wav");
            list.back().file.category = "Pets";
            list.back().file.key = 4;
        }
        list.back().newPath = "/elsewhere/owl.wav";
        list.emplace_back();
        list.back().file = Record("/sounds/stranger.wav"); // not catalogued
        if (removal)
            list.erase(list.begin() + 1); // the cat stays
        return list;
    };
    // FailOnce refuses the nth call that matches `call`; when `after` is given, counting starts at
    // the first call matching it, so "COMMIT" after "INSERT INTO" is the commit that follows the
    // change's writes.
    struct Case {
        bool removal;
        const char* call; // the failing call: a read, a write between files, the commit
        int nth;
        const char* after; // counted from the first such call on
    };
    // Each read commits too: the change's own commit is the one after its writes.
    const Case cases[] = {
        {false, "FROM AUDIO_FILE WHERE FILE_NAME", 3, ""},
        {false, "SELECT * FROM SOUND", 2, ""},
        {false, "INSERT INTO AUDIO_FILE", 3, ""},
        {false, "INSERT INTO TERM", 20, ""},
        {false, "COMMIT", 1, "INSERT INTO"},
        {true, "FROM AUDIO_FILE WHERE FILE_NAME", 2, ""},
        {true, "DELETE FROM AUDIO_FILE", 2, ""},
        {true, "COMMIT", 1, "DELETE FROM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.removal ? "removal, " : "update, ") + c.call + " " +
                     std::to_string(c.nth));
        // A snapshot of the whole catalog before the failing change, compared after it.
        const std::string before = Snapshot();
        shownMessages.clear();
        std::vector<CatalogFileChange> list = changes(c.removal);
        bool changed;
        {
            FailingCalls failing;
            failing.FailOnce(c.call, c.nth, FailingCalls::kRefused, c.after);
            changed = c.removal ? catalog->RemoveFiles(list) : catalog->UpdateFiles(list);
            // Exactly one call was refused in each case, so the cases run as planned.
            EXPECT_EQ(failing.Failed(), 1);
            // The change's commit came after its writes.
            const std::vector<std::string>& calls = failing.Calls();
            if (std::string(c.call) == "COMMIT") {
                ASSERT_GE(calls.size(), 2u);
                EXPECT_EQ(calls.back(), "COMMIT");
                // The call before the failing commit is not a SELECT, so that commit follows the
                // writes.
                EXPECT_NE(calls[calls.size() - 2].rfind("SELECT", 0), 0u)
                    << calls[calls.size() - 2];
            }
        }
        EXPECT_FALSE(changed);
        EXPECT_EQ(Snapshot(), before);
        ASSERT_EQ(shownMessages.size(), 1u);
        EXPECT_EQ(shownMessages[0],
                  std::string(FailingCalls::kRefused) + "\n\nNothing was changed in MyTambrel.");
    }

    // Let through: every catalogued file changes, the stranger is passed over.
    shownMessages.clear();
    std::vector<CatalogFileChange> update = changes(false);
    ASSERT_TRUE(catalog->UpdateFiles(update));
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        // UpdateFiles reports for each entry whether it was catalogued, what was stored before
        // (category Animals), and the own-rate variant as now stored, with key 4.
        EXPECT_TRUE(update[i].catalogued);
        EXPECT_EQ(update[i].stored.category, "Animals");
        SoundFileObj back;
        ASSERT_TRUE(catalog->GetFileById(update[i].file.fileId, back));
        EXPECT_EQ(back.category, "Pets");
        EXPECT_EQ(back.path, i == 2 ? "/elsewhere/owl.wav" : update[i].file.path);
        // The variant at the file's own rate, as now stored.
        EXPECT_EQ(update[i].variant.fileId, back.fileId);
        EXPECT_EQ(update[i].variant.sampleRate, 44100);
        EXPECT_EQ(update[i].variant.key, 4);
        EXPECT_EQ(update[i].variant.DataLength(), 10);
    }
    EXPECT_FALSE(update[3].catalogued);
    EXPECT_FALSE(catalog->IsInCatalog("/sounds/owl.wav"));
    // All three files now count under Pets, and Animals has no file left.
    EXPECT_EQ(CatCount(1, "Pets", "Dog"), 3);
    EXPECT_EQ(CatCount(1, "Animals", "Dog"), -1);

    std::vector<CatalogFileChange> removal = changes(true);
    // The owl is removed under the path it was moved to.
    removal[1].file.path = "/elsewhere/owl.wav";
    // Naming the dog twice removes it once; the second entry reports not catalogued.
    removal.push_back(removal[0]); // named twice, it leaves once
    ASSERT_TRUE(catalog->RemoveFiles(removal));
    EXPECT_TRUE(removal[0].catalogued);
    EXPECT_TRUE(removal[1].catalogued);
    EXPECT_FALSE(removal[2].catalogued);
    EXPECT_FALSE(removal[3].catalogued);
    EXPECT_EQ(removal[1].stored.category, "Pets");
    // Only the cat is left, with its two variant rows.
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM AUDIO_FILE"), 1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 2);
    EXPECT_EQ(CatCount(1, "Pets", "Dog"), 1);
    EXPECT_TRUE(catalog->IsInCatalog("/sounds/cat.wav"));
    EXPECT_TRUE(shownMessages.empty());
}

// psqlODBC tells some losses under the general state HY000, in lines indented by tabs. They
// are a lost server all the same: one box in the program's words, the driver's text tidied
// under it, and the catalog as it was.
TEST_P(CatalogDbTest, ALostServerInTheDriversGeneralWordsIsToldOnceAsLost) {
    for (const char* name : {"dog", "cat"}) {
        SoundFileObj f = Record(std::string("/sounds/") + name + ".wav");
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000)}));
    }
    const std::string before = Snapshot();
    const char* lost = "[HY000][26]server closed the connection unexpectedly\n"
                       "\tThis probably means the server terminated abnormally\n"
                       "\tbefore or while processing the request.\n";
    std::vector<CatalogFileChange> changes(2);
    changes[0].file = Record("/sounds/dog.wav");
    changes[1].file = Record("/sounds/cat.wav");
    for (CatalogFileChange& change : changes)
        change.file.category = "Pets";
    {
        FailingCalls failing;
        // The second variant write meets the lost connection with the driver's text, which is
        // indented by tabs and ends in a newline.
        failing.FailOnce("INSERT INTO SOUND", 2, lost);
        BeginCatalogUserAction();
        EXPECT_FALSE(catalog->UpdateFiles(changes));
        // The rest of the action says nothing more.
        failing.FailFrom("", 1, lost);
        // The look-up answers Unknown, and the catalog reports itself unreachable.
        EXPECT_EQ(catalog->FindFile("/sounds/dog.wav"), CatalogLookup::Unknown);
        EXPECT_TRUE(catalog->Unreachable());
    }
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(shownMessages.size(), 1u);
    const std::string& text = shownMessages[0];
    EXPECT_EQ(text.rfind("The connection to the database server of MyTambrel was lost", 0), 0u)
        << text;
    const std::string reason = "\n\n[HY000][26]server closed the connection unexpectedly\n"
                               "This probably means the server terminated abnormally\n"
                               "before or while processing the request.";
    // The message ends with the driver's text, without tabs and without the final newline.
    ASSERT_GE(text.size(), reason.size());
    EXPECT_EQ(text.substr(text.size() - reason.size()), reason) << text;
    EXPECT_EQ(text.find("Nothing was changed"), std::string::npos) << text;

    // The next action connects again and the same change goes in.
    BeginCatalogUserAction();
    // The next action reconnects, and the same change goes in whole without a new message.
    EXPECT_TRUE(catalog->UpdateFiles(changes));
    EXPECT_FALSE(catalog->Unreachable());
    EXPECT_EQ(CatCount(1, "Pets", "Dog"), 2);
    EXPECT_EQ(shownMessages.size(), 1u);
}

INSTANTIATE_ON_BOTH_ENGINES(CatalogDbTest);

// TidyDriverText removes tabs and carriage returns, joins runs of spaces and tabs into one space
// inside a line, trims every line, drops blank lines and any final newline; text made only of
// whitespace gives an empty string.
TEST(CatalogDriverText, TabsAndStrayBreaksBecomeCleanLines) {
    struct Case {
        const char* driver;
        const char* shown;
    };
    const Case cases[] = {
        {"[08S01][0]no connection", "[08S01][0]no connection"},
        {"[HY000][26]server closed the connection unexpectedly\n\tThis probably means the "
         "server terminated abnormally\n\tbefore or while processing the request.\n",
         "[HY000][26]server closed the connection unexpectedly\nThis probably means the server "
         "terminated abnormally\nbefore or while processing the request."},
        {"[HY000][7]FATAL:  terminating connection\t due to\t\tadministrator command;\r\n\r\n"
         "\n  Error while preparing parameters  \n",
         "[HY000][7]FATAL: terminating connection due to administrator command;\nError while "
         "preparing parameters"},
        {"  \t\n\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TidyDriverText(c.driver), c.shown) << c.driver;
}

TEST(CatalogDbConnect, FailureIsFatalWithTheDataSourceNamed) {
    CatalogTestEnv::Get(); // the test's own ODBC configuration, never the user's
    // With the "threadsafe" style, gtest runs the death test in a new run of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A failed connection ends the process with code 255 after naming the data source.
    EXPECT_EXIT(CatalogDbObj("NoSuchTambrelSource"), testing::ExitedWithCode(255),
                "Could not connect to ODBC data source 'NoSuchTambrelSource'");
}

// A database folder that was removed: one message, which names the data source, its database,
// the missing folder and the driver's reason (each box marked, so that a second one shows).
TEST(CatalogDbConnect, AMissingDatabaseFolderIsNamedInOneMessage) {
    // The pattern requires one marked box that names the data source, a database file under a
    // folder called "removed", that folder as missing, and a driver reason starting with '['; the
    // [^<] classes fail the match if a second marked box appears.
    const CatalogTestEnv& env = CatalogTestEnv::Get();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process makes an ODBC configuration of its own, in a folder of another name.
    const std::string expected = "^<box>Could not connect to ODBC data source '" +
                                 env.missingFolderDsn +
                                 "'\nDatabase: /[^<\n]+/removed/catalog\\.db\n"
                                 "The folder /[^<\n]+/removed does not exist\\.\n\\[[^<]+$";
    EXPECT_EXIT(
        {
            SetCatalogMessageHook([](const char* text) { std::fprintf(stderr, "<box>%s\n", text); });
            CatalogDbObj catalog(env.missingFolderDsn);
        },
        testing::ExitedWithCode(255), expected);
}

namespace {

// A server that ends the catalog's connection, as a restart or an administrator does, and
// that may refuse new ones for a while. The fixture's own connection stays.
class CatalogServerLossTest : public CatalogDbTest {
protected:
    void TearDown() override {
        // Database connections are allowed again before the base fixture tears down, so later
        // tests can connect.
        if (refusing_)
            Refuse(false);
        CatalogDbTest::TearDown();
    }
    void EndOtherConnections() {
        // Ends every other backend on the current database, which is the catalog's connection, and
        // keeps the fixture's own backend.
        const int ended = CountRows("SELECT CAST(COUNT(pg_terminate_backend(pid)) AS INTEGER) FROM "
                                    "pg_stat_activity WHERE datname = current_database() AND "
                                    "pid <> pg_backend_pid()");
        ASSERT_GE(ended, 1) << "the catalog's connection was not there to end";
    }
    int OtherConnections() {
        return CountRows("SELECT CAST(COUNT(*) AS INTEGER) FROM pg_stat_activity WHERE datname = "
                         "current_database() AND pid <> pg_backend_pid()");
    }
    // From another database: a database cannot refuse connections from inside.
    void Refuse(bool refuse) {
        // Runs psql against the postgres database as user postgres, on the port and database read
        // from the data source's settings.
        refusing_ = refuse;
        const std::string command =
            "psql -q -h 127.0.0.1 -p " + DB_data_source_setting(dsn, "Port") +
            " -U postgres -d postgres -c 'ALTER DATABASE " +
            DB_data_source_setting(dsn, "Database") + " ALLOW_CONNECTIONS " +
            (refuse ? "false" : "true") + "' >/dev/null";
        // A failed command stops the test, and the command's text is shown with the failure.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    int Stored(const std::string& path) {
        // Counts the file rows for a path through the fixture's own connection, independently of
        // the catalog.
        return CountRows("SELECT CAST(COUNT(*) AS INTEGER) FROM AUDIO_FILE WHERE FILE_NAME = '" +
                         path + "'");
    }

    bool refusing_ = false;
};

} // namespace

TEST_P(CatalogServerLossTest, AConnectionEndedWhileIdleIsMadeAgainWithoutAWord) {
    SoundFileObj dog = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(dog, {Variant(44100, 2000)}));

    // Each first call after the server ended the connection: a read, and a store (which
    // reads first).
    EndOtherConnections();
    int files = 0, sounds = 0;
    EXPECT_TRUE(catalog->GetCounts(files, sounds));
    EXPECT_EQ(files, 1);
    EndOtherConnections();
    SoundFileObj cat = Record("/sounds/cat.wav");
    EXPECT_TRUE(catalog->AddFile(cat, {Variant(44100, 2000)}));
    EndOtherConnections();
    EXPECT_TRUE(catalog->UpdateFile(dog));

    // No message at all, and the catalog does not call itself unreachable.
    EXPECT_TRUE(shownMessages.empty()) << shownMessages.front();
    EXPECT_FALSE(catalog->Unreachable());
    EXPECT_EQ(Stored(dog.path), 1);
    EXPECT_EQ(Stored(cat.path), 1);
}

TEST_P(CatalogServerLossTest, AnUnreachableServerIsToldOncePerActionAndTheNextActionGoesOn) {
    SoundFileObj dog = Record("/sounds/dog.wav");
    ASSERT_TRUE(catalog->AddFile(dog, {Variant(44100, 2000)}));
    Refuse(true);
    // Refusing before ending means the catalog's reconnection is refused too.
    EndOtherConnections();

    // One action: its first call finds the server gone and says so; the rest fail at once.
    BeginCatalogUserAction();
    SoundFileObj bird = Record("/sounds/bird.wav");
    // The first call finds the server gone, shows one message and marks the catalog unreachable;
    // the calls after it in the same action fail without a message.
    EXPECT_FALSE(catalog->AddFile(bird, {Variant(44100, 2000)}));
    EXPECT_TRUE(catalog->Unreachable());
    EXPECT_FALSE(catalog->IsInCatalog(dog.path));
    EXPECT_FALSE(catalog->RemoveFile(dog.path));
    int hits = -1;
    EXPECT_EQ(catalog->RunQuery(SearchCriteria::ForCategory(1, "Animals", {}), hits), nullptr);
    // The failed query also sets the hit count to 0.
    EXPECT_EQ(hits, 0);
    ASSERT_EQ(shownMessages.size(), 1u);
    // Down, not only disconnected: the same words hold, the next action tries again.
    EXPECT_NE(shownMessages[0].find("was lost"), std::string::npos) << shownMessages[0];
    EXPECT_NE(shownMessages[0].find("The next action tries the connection again."),
              std::string::npos)
        << shownMessages[0];
    EXPECT_NE(shownMessages[0].find(dsn), std::string::npos) << shownMessages[0];
    // The driver's own words follow the program's.
    EXPECT_NE(shownMessages[0].find("\n\n["), std::string::npos) << shownMessages[0];

    // The next action tries again and says so again, once.
    BeginCatalogUserAction();
    int files = -1, sounds = -1;
    EXPECT_FALSE(catalog->GetCounts(files, sounds));
    EXPECT_FALSE(catalog->UpdateFile(dog));
    // The new action tries again and shows one message more.
    EXPECT_EQ(shownMessages.size(), 2u);

    // Back: the next action connects to the same data source and goes on.
    Refuse(false);
    // Once connections are allowed again, the next action reconnects and goes on without a
    // message.
    BeginCatalogUserAction();
    EXPECT_TRUE(catalog->AddFile(bird, {Variant(44100, 2000)}));
    EXPECT_FALSE(catalog->Unreachable());
    EXPECT_TRUE(catalog->GetCounts(files, sounds));
    EXPECT_EQ(files, 2);
    EXPECT_EQ(shownMessages.size(), 2u);
    // Nothing of the cut action went in, and nothing went in twice.
    EXPECT_EQ(Stored(dog.path), 1);
    EXPECT_EQ(Stored(bird.path), 1);
}

// The server ends the catalog's connection in the middle of a change of several files, after
// some of them were written: the server drops the open transaction, so nothing of the change
// is stored, and the one message says so truly. Once back, the same change goes in whole.
TEST_P(CatalogServerLossTest, AServerLostInTheMiddleOfAChangeOfSeveralFilesKeepsThemAll) {
    const char* names[] = {"robin", "wren", "lark"};
    for (const char* name : names) {
        SoundFileObj f = Record(std::string("/sounds/") + name + ".wav");
        f.category = "Birds";
        ASSERT_TRUE(catalog->AddFile(f, {Variant(44100, 2000), Variant(88200, 1000)}));
    }
    auto changes = [&] {
        std::vector<CatalogFileChange> list(3);
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].file = Record(std::string("/sounds/") + names[i] + ".wav");
            list[i].file.category = "Songbirds";
        }
        return list;
    };
    struct Case {
        bool removal;
        const char* cutBefore; // the call before which the server ends the connection
        int nth;
    };
    const Case cases[] = {
        {false, "INSERT INTO AUDIO_FILE", 2},
        {false, "INSERT INTO SOUND", 5},
        {false, "COMMIT", 1},
        {true, "DELETE FROM TERM", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.removal ? "removal, " : "update, ") + c.cutBefore);
        const std::string before = Snapshot();
        shownMessages.clear();
        std::vector<CatalogFileChange> list = changes();
        int seen = 0;
        // Counting starts at the first INSERT or DELETE, so the reads before the change, which
        // also commit, are not counted.
        bool writing = false; // the reads before the change commit too
        // Passes the fixture's own queries through while it ends the connection and waits, so they
        // are not counted.
        bool ending = false;  // the fixture's own calls while it ends the connection
        const DB_fault_hook previous = DB_set_fault_hook([&](const char* call) -> DB_error {
            const std::string text = call;
            if (ending)
                return std::nullopt;
            writing = writing || text.rfind("INSERT", 0) == 0 || text.rfind("DELETE", 0) == 0;
            if (writing && text.find(c.cutBefore) != std::string::npos && ++seen == c.nth) {
                ending = true;
                EndOtherConnections();
                // The server ends a connection a moment after it was asked to: the call must
                // meet a connection that is gone, not one about to go.
                for (int wait = 0; wait < 500 && OtherConnections() > 0; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                ending = false;
            }
            // Never fails a call itself: the failure comes from the connection that was ended.
            return std::nullopt; // the call itself goes to the dead connection
        });
        BeginCatalogUserAction();
        const bool changed = c.removal ? catalog->RemoveFiles(list) : catalog->UpdateFiles(list);
        // The previous hook is restored before checking, so the checks are not counted.
        DB_set_fault_hook(previous);
        EXPECT_EQ(seen, c.nth);
        EXPECT_FALSE(changed);
        EXPECT_EQ(Snapshot(), before);
        ASSERT_EQ(shownMessages.size(), 1u);
        const std::string& text = shownMessages[0];
        // The server is up and the very next action connects: the box must not say that
        // the server cannot be reached.
        EXPECT_EQ(text.find("cannot be reached"), std::string::npos) << text;
        EXPECT_NE(text.find("The connection to the database server of MyTambrel was lost"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("The next action tries the connection again."), std::string::npos)
            << text;
        EXPECT_NE(text.find("changed nothing in MyTambrel"), std::string::npos) << text;
        // The driver's text is shown tidied: no tabs, no three newlines in a row, and no final
        // newline.
        EXPECT_EQ(text.find('\t'), std::string::npos) << text;
        EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), '\n') << text;
    }

    BeginCatalogUserAction();
    std::vector<CatalogFileChange> list = changes();
    // Once the server is back, the same change goes in whole: three files move to Songbirds, and
    // each keeps its two variant rows.
    EXPECT_TRUE(catalog->UpdateFiles(list));
    EXPECT_EQ(CatCount(1, "Songbirds", "Dog"), 3);
    EXPECT_EQ(CatCount(1, "Birds", "Dog"), -1);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 6);
    // The last case's message is still the only one, so this change showed nothing.
    EXPECT_TRUE(shownMessages.size() == 1u);
}

// Runs on PostgreSQL only, since its helpers use pg_terminate_backend, pg_stat_activity and psql.
INSTANTIATE_TEST_SUITE_P(Engines, CatalogServerLossTest, testing::Values(Engine::PostgreSQL),
                         EngineName);
