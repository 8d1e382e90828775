/*
 * Tests for CatalogUpdateItem, one row of the list that adds files to MyTambrel or changes them
 * there. The first two tests need no database: they check what each column shows from the row's
 * record, and how typed text is stored back, trimmed and cut to 249 bytes on whole characters. The
 * fixture opens a CatalogDbObj and installs it as theCatalogDb, so rows built from a path or a
 * record look themselves up in it. The last test uses FailingCalls to make catalog reads fail
 * while a row is built, then clears those failures and checks that ReadCatalogAgain recovers the
 * row without losing the cells typed meanwhile.
 */
#include "collection/catalog_update_item.h"

#include "collection/catalog_db.h"
#include "collection/catalog_message.h"

#include "db/catalog_fixture.h"
#include "db/failing_calls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

// Every cell is checked on the same item, in table order, so later cells see the edits made by
// earlier ones; this is why keep is false afterwards.
TEST(CatalogUpdateItemTest, CellsShowAndStoreTheRecord) {
    CatalogUpdateItem item;
    item.record.path = "/sounds/dog.wav";
    item.record.soundClass = 2;
    // Key 12 shows as "G#" and bpm 120 as "120 bpm"; typing "<Unknown>" into these cells later
    // stores 13 and -1.
    item.record.key = 12;
    item.record.bpm = 120;
    item.record.loop = 1;
    struct Cell {
        int column;
        const char* shown;
        // Rows with a null typed text only check what the cell shows.
        const char* typed; // stored trimmed; null: the cell has no editor
        const char* shownAfter;
    };
    // The Action cell gets " REMOVE ", which is stored trimmed as "REMOVE". That is why keep reads
    // false below.
    const Cell cells[] = {
        {CatalogUpdateItem::kFileName, "/sounds/dog.wav", nullptr, nullptr},
        {CatalogUpdateItem::kStatus, "Not in MyTambrel", nullptr, nullptr},
        {CatalogUpdateItem::kAction, "ADD", " REMOVE ", "REMOVE"},
        {CatalogUpdateItem::kPitch, "Normal Only", "All Variations", "All Variations"},
        {CatalogUpdateItem::kDescription, "", "  Barking dog\t", "Barking dog"},
        {CatalogUpdateItem::kClass, "Instrument", "Effect", "Effect"},
        {CatalogUpdateItem::kCategory, "", "Animals", "Animals"},
        {CatalogUpdateItem::kSubCategory, "", "Dogs", "Dogs"},
        {CatalogUpdateItem::kGenre, "", "Nature", "Nature"},
        {CatalogUpdateItem::kKey, "G#", "<Unknown>", "<Unknown>"},
        {CatalogUpdateItem::kTempo, "120 bpm", "<Unknown>", "<Unknown>"},
        {CatalogUpdateItem::kLoop, "Yes", "No", "No"},
        {CatalogUpdateItem::kSource, "", "field", "field"},
        {CatalogUpdateItem::kCopyright, "", "(c) me", "(c) me"},
        {CatalogUpdateItem::kNotes, "", "two barks", "two barks"},
        {CatalogUpdateItem::kLink, "", "http://example.invalid", "http://example.invalid"},
    };
    // The trace gives the column number, so a failing cell can be found in the table.
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.column);
        EXPECT_EQ(item.GetColumnText(cell.column), cell.shown);
        if (cell.typed != nullptr) {
            item.SetColumnText(cell.column, cell.typed);
            EXPECT_EQ(item.GetColumnText(cell.column), cell.shownAfter);
        }
    }
    EXPECT_FALSE(item.keep);
    EXPECT_EQ(item.record.key, 13);
    EXPECT_EQ(item.record.bpm, -1);
    // Only exactly "ADD" keeps the file.
    item.SetColumnText(CatalogUpdateItem::kAction, "add");
    EXPECT_FALSE(item.keep);
    // A zero tempo shows as "<Unknown>", the same as the -1 that "<Unknown>" stores.
    item.record.bpm = 0;
    EXPECT_EQ(item.GetColumnText(CatalogUpdateItem::kTempo), "<Unknown>");
    // A file name is never edited.
    item.SetColumnText(CatalogUpdateItem::kFileName, "/elsewhere.wav");
    EXPECT_EQ(item.record.path, "/sounds/dog.wav");
}

// A row shows its texts as the catalog will keep them: whole characters up to 249 bytes,
// whether typed into a cell, imported, or made from a record.
TEST(CatalogUpdateItemTest, TextsLongerThanTheCatalogKeepsAreCutAsTheyWillBeStored) {
    // One character of three UTF-8 bytes. 83 of them make exactly 249 bytes, the most the catalog
    // keeps, while 100 of them make 300.
    const std::string euro = "\xE2\x82\xAC";
    auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
    };
    // Worked cuts: "ab" plus 83 euros is 251 bytes, and byte 249 falls inside the 83rd euro, so
    // only 82 euros (248 bytes) remain. Leading blanks are trimmed before the cut. In 248 'c' plus
    // " dd", the first 249 bytes end in the blank, which is then trimmed.
    const Case cases[] = {
        {"ascii", std::string(300, 'a'), std::string(249, 'a')},
        {"three-byte characters", repeated(euro, 100), repeated(euro, 83)},
        {"the last character would be split", "ab" + repeated(euro, 83), "ab" + repeated(euro, 82)},
        {"blanks before it do not count", "   " + std::string(260, 'b'), std::string(249, 'b')},
        {"the cut ends in a blank", std::string(248, 'c') + " dd", std::string(248, 'c')},
        {"just what the catalog keeps", std::string(249, 'e'), std::string(249, 'e')},
    };
    const int columns[] = {CatalogUpdateItem::kDescription, CatalogUpdateItem::kCategory,
                           CatalogUpdateItem::kSubCategory, CatalogUpdateItem::kGenre,
                           CatalogUpdateItem::kSource,      CatalogUpdateItem::kCopyright,
                           CatalogUpdateItem::kNotes,       CatalogUpdateItem::kLink};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogUpdateItem typed;
        typed.record.category = "x"; // a sub-category needs one
        // The same text goes into all eight free-text columns, so each column must cut it in the
        // same way.
        for (int column : columns) {
            typed.SetColumnText(column, c.typed);
            EXPECT_EQ(typed.GetColumnText(column), c.shown) << column;
        }
    }

    // Texts of 300 bytes reach a row in two ways, through the constructor and through
    // TakeImported. Both must show the 249-byte cut.
    SoundFileObj imported;
    imported.description = imported.notes = imported.link = repeated(euro, 100);
    const CatalogUpdateItem fromRecord(imported);
    EXPECT_EQ(fromRecord.GetColumnText(CatalogUpdateItem::kLink), repeated(euro, 83));
    CatalogUpdateItem importedOver;
    EXPECT_TRUE(importedOver.TakeImported(imported));
    EXPECT_EQ(importedOver.GetColumnText(CatalogUpdateItem::kNotes), repeated(euro, 83));
    // The same texts again change nothing: the row already shows what they store.
    importedOver.ForgetUserColumns();
    EXPECT_FALSE(importedOver.TakeImported(imported));
    EXPECT_EQ(importedOver.UserColumns(), 0u);
}

// Runs once on each engine. SetUp installs its own catalog as theCatalogDb, so every
// CatalogUpdateItem built in a test reads that catalog.
class CatalogUpdateItemRowsTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Any catalog message fails the test, because these rows should read a working catalog
        // without complaint.
        previousHook_ = SetCatalogMessageHook([](const char* text) { ADD_FAILURE() << text; });
        catalog_ = std::make_unique<CatalogDbObj>(dsn);
        previous_ = theCatalogDb;
        theCatalogDb = catalog_.get();
    }
    // When SetUp returned early, catalog_ is null and neither the hook nor theCatalogDb was
    // changed, so there is nothing to restore.
    void TearDown() override {
        if (catalog_) {
            theCatalogDb = previous_;
            catalog_.reset();
            SetCatalogMessageHook(previousHook_);
        }
        CatalogTest::TearDown();
    }

    std::unique_ptr<CatalogDbObj> catalog_;
    CatalogDbObj* previous_ = nullptr;
    CatalogMessageHook previousHook_ = nullptr;
};

// One stored sound gives kInCatalog and two give kWithVariants, which also sets allVariations. A
// path that cannot be read gives kError with the file's name, and an empty record gives
// kNotInCatalog.
TEST_P(CatalogUpdateItemRowsTest, ANewRowTakesItsStateFromTheCatalog) {
    SoundVariantObj normal, higher;
    const unsigned char points[5] = {1, 2, 3, 4, 5};
    for (SoundVariantObj* v : {&normal, &higher}) {
        v->duration = 1000;
        v->key = 13;
        v->bpm = -1;
        v->SetData(points, sizeof points);
    }
    normal.sampleRate = 44100;
    // A second variant at another sample rate gives "several" two sounds in the catalog.
    higher.sampleRate = 88200;
    SoundFileObj one, several;
    one.path = "/sounds/one.wav";
    several.path = "/sounds/several.wav";
    one.sampleRate = several.sampleRate = 44100;
    one.format = several.format = 1;
    one.description = "from the catalog";
    ASSERT_TRUE(catalog_->AddFile(one, {normal}));
    ASSERT_TRUE(catalog_->AddFile(several, {normal, higher}));
    const std::string unreadable = "/nonexistent/folder/missing.wav";

    struct Case {
        CatalogUpdateItem item;
        int state;
        const char* status;
    };
    Case cases[] = {
        {CatalogUpdateItem(one.path), CatalogUpdateItem::kInCatalog, "In MyTambrel"},
        {CatalogUpdateItem(several.path), CatalogUpdateItem::kWithVariants, "In MyTambrel"},
        {CatalogUpdateItem(several), CatalogUpdateItem::kWithVariants, "In MyTambrel"},
        {CatalogUpdateItem(unreadable), CatalogUpdateItem::kError,
         "Could not read file '/nonexistent/folder/missing.wav'"},
        {CatalogUpdateItem(SoundFileObj()), CatalogUpdateItem::kNotInCatalog, "Not in MyTambrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.record.path);
        EXPECT_EQ(c.item.state, c.state);
        EXPECT_EQ(c.item.GetColumnText(CatalogUpdateItem::kStatus), c.status);
        EXPECT_EQ(c.item.allVariations, c.state == CatalogUpdateItem::kWithVariants);
        EXPECT_TRUE(c.item.keep);
        EXPECT_FALSE(c.item.edited);
        EXPECT_FALSE(c.item.selected);
    }
    // A row built from a path takes its record's texts from the catalog.
    EXPECT_EQ(cases[0].item.record.description, "from the catalog");
    // Status images: not catalogued, catalogued, catalogued with edits, error.
    EXPECT_EQ(cases[4].item.GetStatusImage(), 0);
    EXPECT_EQ(cases[0].item.GetStatusImage(), 1);
    cases[0].item.edited = true;
    EXPECT_EQ(cases[0].item.GetStatusImage(), 2);
    EXPECT_EQ(cases[3].item.GetStatusImage(), 3);
}

// A row made, or brought up to date, while the catalog could not be read must not pass for a
// file outside MyTambrel (an update would store it over the entry with the header's empty
// texts and one sound): it says it could not be read, and reads the catalog again later,
// keeping the cells typed meanwhile.
TEST_P(CatalogUpdateItemRowsTest, ARowTheCatalogCouldNotReadIsReadAgainLater) {
    std::vector<std::string> shown;
    // The hook must be a lambda without captures, so it reaches the local vector through a static
    // pointer. The pointer is reset at the end.
    static std::vector<std::string>* texts = nullptr;
    texts = &shown;
    SetCatalogMessageHook([](const char* text) { texts->push_back(text); });

    SoundVariantObj normal, higher;
    const unsigned char points[5] = {1, 2, 3, 4, 5};
    for (SoundVariantObj* v : {&normal, &higher}) {
        v->duration = 1000;
        v->SetData(points, sizeof points);
    }
    normal.sampleRate = 44100;
    higher.sampleRate = 88200;
    SoundFileObj several;
    several.path = "/sounds/several.wav";
    several.sampleRate = 44100;
    several.format = 1;
    several.description = "stored";
    several.category = "Animals";
    several.subcategory = "Dogs";
    ASSERT_TRUE(catalog_->AddFile(several, {normal, higher}));
    const std::string outside = "/nonexistent/folder/outside.wav";

    using Make = std::function<std::unique_ptr<CatalogUpdateItem>(FailingCalls&)>;
    // The failures are set up before the row is built, so the row's first read that matches the
    // SQL piece is refused.
    auto failing = [](const char* piece, std::function<CatalogUpdateItem*()> make) {
        return Make([piece, make](FailingCalls& calls) {
            calls.FailFrom(piece, 1, FailingCalls::kRefused);
            return std::unique_ptr<CatalogUpdateItem>(make());
        });
    };
    struct Case {
        const char* name;
        Make make;
        const char* statusAfter;
        const char* categoryAfter;
        bool allVariationsAfter;
    };
    // Each case leaves the row unreadable. Once reads work again, rows for the stored file get
    // category "Animals" and allVariations (two sounds). The outside file falls back to its own
    // file-read error instead.
    const Case cases[] = {
        {"a path whose look-up fails",
         failing("WHERE FILE_NAME", [&] { return new CatalogUpdateItem(several.path); }),
         "In MyTambrel", "Animals", true},
        {"a path whose record cannot be read",
         failing("FROM AUDIO_FILE WHERE FILE_ID",
                 [&] { return new CatalogUpdateItem(several.path); }),
         "In MyTambrel", "Animals", true},
        {"a path whose sounds cannot be counted",
         failing("FROM SOUND WHERE FILE_ID", [&] { return new CatalogUpdateItem(several.path); }),
         "In MyTambrel", "Animals", true},
        {"a record whose sounds cannot be counted",
         failing("FROM SOUND WHERE FILE_ID", [&] { return new CatalogUpdateItem(several); }),
         "In MyTambrel", "Animals", true},
        {"a row following a change it cannot count", Make([&](FailingCalls& calls) {
             // This row is read while the catalog works. Only the sound count inside FollowCatalog
             // is refused.
             auto item = std::make_unique<CatalogUpdateItem>(several.path);
             calls.FailFrom("FROM SOUND WHERE FILE_ID", 1, FailingCalls::kRefused);
             SoundFileObj changed = several;
             changed.notes = "changed elsewhere";
             EXPECT_TRUE(item->FollowCatalog(changed, true));
             return item;
         }),
         "In MyTambrel", "Animals", true},
        {"a row taking an import it cannot count", Make([&](FailingCalls& calls) {
             auto item = std::make_unique<CatalogUpdateItem>(several.path);
             calls.FailFrom("FROM SOUND WHERE FILE_ID", 1, FailingCalls::kRefused);
             SoundFileObj imported = several;
             item->TakeImported(imported);
             return item;
         }),
         "In MyTambrel", "Animals", true},
        {"a file outside the catalog",
         failing("WHERE FILE_NAME", [&] { return new CatalogUpdateItem(outside); }),
         "Could not read file '/nonexistent/folder/outside.wav'", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        FailingCalls calls;
        std::unique_ptr<CatalogUpdateItem> item = c.make(calls);
        EXPECT_TRUE(item->CatalogUnread());
        EXPECT_EQ(item->state, CatalogUpdateItem::kError);
        EXPECT_EQ(item->GetColumnText(CatalogUpdateItem::kStatus),
                  "Could not be read from MyTambrel");
        EXPECT_EQ(item->GetStatusImage(), 3);
        EXPECT_FALSE(shown.empty()); // the catalog said why
        // Still unreadable: the row stays as it was.
        EXPECT_EQ(item->ReadCatalogAgain(), CatalogLookup::Unknown);
        EXPECT_TRUE(item->CatalogUnread());
        EXPECT_EQ(item->GetColumnText(CatalogUpdateItem::kStatus),
                  "Could not be read from MyTambrel");
        // This typed text must survive the later read, in place of the stored "stored".
        item->SetColumnText(CatalogUpdateItem::kDescription, "typed meanwhile");

        // Once the failures are cleared, the read succeeds, and the row takes its state from the
        // catalog but keeps the edited description.
        calls.Clear();
        EXPECT_NE(item->ReadCatalogAgain(), CatalogLookup::Unknown);
        EXPECT_FALSE(item->CatalogUnread());
        EXPECT_EQ(item->GetColumnText(CatalogUpdateItem::kStatus), c.statusAfter);
        EXPECT_EQ(item->record.category, c.categoryAfter);
        EXPECT_EQ(item->allVariations, c.allVariationsAfter);
        EXPECT_EQ(item->record.description, "typed meanwhile");
    }
    // Read whole, a row is read no more.
    FailingCalls calls;
    // This row was read whole when it was built. So even with a failure set up, ReadCatalogAgain
    // reports Found, and Failed() stays 0 because it made no failing call.
    CatalogUpdateItem item(several.path);
    calls.FailFrom("", 1, FailingCalls::kRefused);
    EXPECT_EQ(item.ReadCatalogAgain(), CatalogLookup::Found);
    EXPECT_EQ(calls.Failed(), 0);
    // The vector is a local that ends with the test; the fixture's TearDown restores the earlier
    // hook.
    texts = nullptr;
}

INSTANTIATE_ON_BOTH_ENGINES(CatalogUpdateItemRowsTest);

} // namespace
