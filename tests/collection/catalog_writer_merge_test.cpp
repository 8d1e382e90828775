// Writers store their own edits over the entry as the catalog holds it when storing: a change
// made meanwhile through another connection to the same catalog (another copy of the program,
// which this one hears nothing from) stays, the writer's own fields go in, and an entry removed
// meanwhile does not come back.
#include "collection/audio_file_util.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"

#include "db/catalog_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> shownMessages;

void RecordMessage(const char* text) {
    shownMessages.emplace_back(text);
}

SoundVariantObj Variant(int rate, int duration, int bpm, int key) {
    SoundVariantObj v;
    v.sampleRate = rate;
    v.duration = duration;
    v.bpm = bpm;
    v.key = key;
    v.signature = {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 5, 0, 0, ' '}};
    const unsigned char points[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    v.SetData(points, sizeof points);
    return v;
}

SoundFileObj Record(const std::string& path) {
    SoundFileObj f;
    f.path = path;
    f.sampleRate = 44100;
    f.duration = 2000;
    f.format = 1, f.size = 352844, f.channels = 2, f.compression = 17;
    f.soundClass = 1, f.loop = 2, f.bpm = 100, f.key = 4;
    f.description = "as catalogued";
    f.category = "Animals", f.subcategory = "Dogs", f.genre = "Ambient";
    f.notes = "old";
    f.signature = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 0, ' '}};
    return f;
}

class CatalogWriterMerge : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousHook = SetCatalogMessageHook(RecordMessage);
        shownMessages.clear();
        catalog = std::make_unique<CatalogDbObj>(dsn);
    }
    void TearDown() override {
        catalog.reset();
        if (previousHook)
            SetCatalogMessageHook(previousHook);
        CatalogTest::TearDown();
    }

    // The entry changed through the fixture's own connection, as another program stores it.
    void ChangeElsewhere(const std::string& path, const std::function<void(DB_file&)>& change) {
        int32_t id = -1;
        ASSERT_FALSE(DB_lookup(h, path.c_str(), &id));
        ASSERT_GT(id, 0) << path;
        std::unique_ptr<DB_file_sounds> rows;
        ASSERT_FALSE(DB_get_metadata(h, id, &rows));
        ASSERT_TRUE(rows);
        change(*rows->file);
        ASSERT_FALSE(DB_index(h, rows.get(), 0));
    }
    void RemoveElsewhere(const std::string& path) {
        int32_t id = -1;
        ASSERT_FALSE(DB_lookup(h, path.c_str(), &id));
        ASSERT_GT(id, 0) << path;
        ASSERT_FALSE(DB_unindex(h, id));
    }
    SoundFileObj Catalogued(const std::string& path) {
        SoundFileObj f = Record(path);
        EXPECT_TRUE(catalog->AddFile(f, {Variant(44100, 2000, 100, 4), Variant(88200, 1000, 200, 4)}));
        SoundFileObj read;
        EXPECT_TRUE(catalog->GetFileByPath(path, read));
        return read;
    }
    SoundFileObj Stored(const std::string& path) {
        SoundFileObj read;
        EXPECT_TRUE(catalog->GetFileByPath(path, read)) << path;
        return read;
    }

    CatalogMessageHook previousHook = nullptr;
    std::unique_ptr<CatalogDbObj> catalog;
};

// How a writer stores its record: an update keeps the stored variants, a re-analysis (the file
// read again, as the Manage update and a Save after an edit do) brings new ones.
enum class Writer { kUpdate, kReanalysis };

bool Store(CatalogDbObj& catalog, Writer writer, CatalogFileChange& change) {
    if (writer == Writer::kUpdate) {
        std::vector<CatalogFileChange> changes{change};
        const bool ok = catalog.UpdateFiles(changes);
        change = changes[0];
        return ok;
    }
    change.file.duration = 1500;
    change.file.signature = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, ' '}};
    return catalog.AddFile(change, {Variant(44100, 1500, change.file.bpm, change.file.key)});
}

TEST_P(CatalogWriterMerge, TheWritersFieldsGoOverWhatAnotherConnectionStoredMeanwhile) {
    const struct {
        const char* name;
        Writer writer;
        bool sameField; // the writer edited the description too
    } cases[] = {
        {"update", Writer::kUpdate, false},
        {"update of the same field", Writer::kUpdate, true},
        {"re-analysis", Writer::kReanalysis, false},
        {"re-analysis with the same field edited", Writer::kReanalysis, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/sounds/dog" + std::to_string(++n) + ".wav";
        CatalogFileChange change;
        change.base = Catalogued(path);
        change.file = *change.base;
        change.file.notes = "the writer's";
        if (c.sameField)
            change.file.description = "the writer's description";

        ChangeElsewhere(path, [](DB_file& row) {
            row.texts[0] = "changed elsewhere"; // description
            row.texts[1] = "Birds";             // category
            row.bpm = 120;
        });
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_TRUE(Store(*catalog, c.writer, change));
        EXPECT_TRUE(change.catalogued);
        EXPECT_FALSE(change.gone);
        const SoundFileObj stored = Stored(path);
        EXPECT_EQ(stored.notes, "the writer's");
        EXPECT_EQ(stored.description,
                  c.sameField ? "the writer's description" : "changed elsewhere");
        EXPECT_EQ(stored.category, "Birds");
        EXPECT_EQ(stored.bpm, 120);
        // The variants' tempo follows the stored one, not the one the writer started from.
        SoundVariantObj own;
        ASSERT_TRUE(catalog->GetSound(path, 44100, own));
        EXPECT_EQ(own.bpm, 120);
        if (c.writer == Writer::kReanalysis) {
            EXPECT_EQ(stored.duration, 1500);
            EXPECT_EQ(catalog->GetSoundCount(path), 1);
        } else {
            EXPECT_EQ(stored.duration, 2000);
            SoundVariantObj octave;
            ASSERT_TRUE(catalog->GetSound(path, 88200, octave));
            EXPECT_EQ(octave.bpm, 240);
        }
        // The writer's record is the entry as stored, for the windows that follow it.
        EXPECT_TRUE(change.file.IsEqual(stored));
        EXPECT_EQ(change.file.fileId, stored.fileId);
        EXPECT_EQ(change.stored.description, "changed elsewhere");
        EXPECT_EQ(CatCount(1, "Birds", "Dogs"), n);
        EXPECT_LE(CatCount(1, "Animals", "Dogs"), 0); // none left there (-1: no row)
    }
    EXPECT_TRUE(shownMessages.empty()) << shownMessages.front();
}

TEST_P(CatalogWriterMerge, AnEntryRemovedElsewhereIsNotBroughtBack) {
    for (const Writer writer : {Writer::kUpdate, Writer::kReanalysis}) {
        SCOPED_TRACE(writer == Writer::kUpdate ? "update" : "re-analysis");
        shownMessages.clear();
        const std::string path = "/sounds/dog.wav";
        CatalogFileChange change;
        change.base = Catalogued(path);
        change.file = *change.base;
        change.file.notes = "the writer's";
        RemoveElsewhere(path);
        ASSERT_FALSE(HasFatalFailure());

        ASSERT_TRUE(Store(*catalog, writer, change));
        EXPECT_TRUE(change.gone);
        EXPECT_FALSE(change.catalogued);
        EXPECT_FALSE(catalog->IsInCatalog(path));
        EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 0);
        ASSERT_EQ(shownMessages.size(), 1u);
        EXPECT_EQ(shownMessages[0], path + "\n\nis no longer in MyTambrel.");
    }
    // Without a base the record is new to the catalog: it goes in whole.
    SoundFileObj added = Record("/sounds/new.wav");
    CatalogFileChange change;
    change.file = added;
    ASSERT_TRUE(catalog->AddFile(change, {Variant(44100, 2000, 100, 4)}));
    EXPECT_FALSE(change.gone);
    EXPECT_TRUE(Stored("/sounds/new.wav").IsEqual(added));
}

// Class, category and sub-category are one choice in the category tree: the catalog stores
// the writer's whole choice when it changed any part of it, else the choice stored meanwhile,
// never a pair that nobody chose. The count tables count what is stored.
TEST_P(CatalogWriterMerge, ACategoryChoiceIsStoredWhole) {
    struct Choice {
        int cls;
        const char* category;
        const char* subcategory;
    };
    const struct {
        const char* name;
        Choice elsewhere; // stored through the other connection
        Choice writer;    // the writer's record; the base is 1 Animals / Dogs
        Choice stored;
    } cases[] = {
        {"the writer changed the sub-category", {1, "Vehicles", "Cars"}, {1, "Animals", "Cats"},
         {1, "Animals", "Cats"}},
        {"the writer changed the category", {2, "Drums", "Snare"}, {1, "Vehicles", "Cars"},
         {1, "Vehicles", "Cars"}},
        {"the writer changed the class", {2, "Drums", "Snare"}, {3, "Animals", "Dogs"},
         {3, "Animals", "Dogs"}},
        {"the writer left the choice", {1, "Vehicles", "Cars"}, {1, "Animals", "Dogs"},
         {1, "Vehicles", "Cars"}},
    };
    int n = 0;
    for (const Writer writer : {Writer::kUpdate, Writer::kReanalysis}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer == Writer::kUpdate ? "update: " : "re-analysis: ") +
                         c.name);
            const std::string path = "/sounds/choice" + std::to_string(++n) + ".wav";
            CatalogFileChange change;
            change.base = Catalogued(path);
            change.file = *change.base;
            change.file.notes = "the writer's";
            change.file.soundClass = c.writer.cls;
            change.file.category = c.writer.category;
            change.file.subcategory = c.writer.subcategory;
            ChangeElsewhere(path, [&](DB_file& row) {
                row.ints[4] = c.elsewhere.cls;
                row.texts[1] = c.elsewhere.category;
                row.texts[2] = c.elsewhere.subcategory;
            });
            ASSERT_FALSE(HasFatalFailure());

            ASSERT_TRUE(Store(*catalog, writer, change));
            const SoundFileObj stored = Stored(path);
            EXPECT_EQ(stored.soundClass, c.stored.cls);
            EXPECT_EQ(stored.category, c.stored.category);
            EXPECT_EQ(stored.subcategory, c.stored.subcategory);
            EXPECT_EQ(stored.notes, "the writer's");
            EXPECT_EQ(CatCount(c.stored.cls, c.stored.category, c.stored.subcategory), 1);
            EXPECT_EQ(CountRows("SELECT SUM(CATCOUNT) FROM CATREGISTER"), 1);
            RemoveElsewhere(path);
        }
    }
    EXPECT_TRUE(shownMessages.empty()) << shownMessages.front();
}

// The sound's analysis goes whole with the date it was made: a writer that stores texts keeps
// the stored analysis and its date, whoever made them; a writer that analysed the file stores
// its own analysis, dated now; a writer that only confirmed the analysis it read (the file on
// disk still holds that sound) moves the date on, unless another analysis was stored meanwhile.
TEST_P(CatalogWriterMerge, TheAnalysisAndItsIndexDateGoTogether) {
    constexpr const char* kOld = "2020-01-02 03:04:05";
    constexpr const char* kElsewhere = "2021-05-06 07:08:09";
    constexpr const char* kConfirmed = "2022-02-03 04:05:06";
    const struct {
        const char* name;
        Writer writer;
        bool reanalysedElsewhere; // the other connection stored a new analysis meanwhile
        bool confirmed;           // the writer moved the date on
        int duration;             // stored afterwards
        const char* date;         // stored afterwards; null: the time of the store
    } cases[] = {
        {"texts stored", Writer::kUpdate, false, false, 2000, kOld},
        {"texts over an analysis made elsewhere", Writer::kUpdate, true, false, 2500, kElsewhere},
        {"an analysis confirmed", Writer::kUpdate, false, true, 2000, kConfirmed},
        {"an analysis confirmed after another came", Writer::kUpdate, true, true, 2500,
         kElsewhere},
        {"a new analysis", Writer::kReanalysis, true, false, 1500, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/sounds/dated" + std::to_string(++n) + ".wav";
        Catalogued(path);
        ChangeElsewhere(path, [](DB_file& row) { row.indexDate = kOld; });
        ASSERT_FALSE(HasFatalFailure());
        CatalogFileChange change;
        change.base = Stored(path);
        change.file = *change.base;
        change.file.description = "the writer's";
        if (c.confirmed)
            change.file.indexDate = kConfirmed;
        if (c.reanalysedElsewhere) {
            ChangeElsewhere(path, [&](DB_file& row) {
                row.duration = 2500;
                row.signature[0] = 77;
                row.ints[1] = 999; // size
                row.indexDate = kElsewhere;
            });
            ASSERT_FALSE(HasFatalFailure());
        }
        const std::string before = AudioFileUtil::CurrentTimestamp();
        ASSERT_TRUE(Store(*catalog, c.writer, change));
        const SoundFileObj stored = Stored(path);
        EXPECT_EQ(stored.description, "the writer's");
        EXPECT_EQ(stored.duration, c.duration);
        EXPECT_EQ(stored.size, c.duration == 2500 ? 999 : 352844);
        if (c.date != nullptr)
            EXPECT_EQ(stored.indexDate, c.date);
        else
            EXPECT_GE(stored.indexDate, before);
    }
}

// Several files in one change: those still there take the writer's field, the one removed
// meanwhile is told of and stays out.
TEST_P(CatalogWriterMerge, ASeveralFileChangeStoresTheFilesStillThere) {
    std::vector<CatalogFileChange> changes(3);
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/sounds/f" + std::to_string(i) + ".wav";
        changes[i].base = Catalogued(path);
        changes[i].file = *changes[i].base;
        changes[i].file.category = "Moved";
    }
    ChangeElsewhere("/sounds/f0.wav", [](DB_file& row) { row.texts[0] = "changed elsewhere"; });
    RemoveElsewhere("/sounds/f1.wav");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(catalog->UpdateFiles(changes));
    EXPECT_EQ(Stored("/sounds/f0.wav").description, "changed elsewhere");
    EXPECT_EQ(Stored("/sounds/f0.wav").category, "Moved");
    EXPECT_FALSE(catalog->IsInCatalog("/sounds/f1.wav"));
    EXPECT_EQ(Stored("/sounds/f2.wav").category, "Moved");
    EXPECT_TRUE(changes[1].gone);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "/sounds/f1.wav\n\nis no longer in MyTambrel.");
}

INSTANTIATE_ON_BOTH_ENGINES(CatalogWriterMerge);

} // namespace
