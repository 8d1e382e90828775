/*
 * Drives IndexerBoxObj through whole catalog updates against a real catalog, with
 * FakeIndexerWindow recording status texts, button text and icon, repaints and progress, and
 * FakeController recording each add, update and remove call. A test fills the box's Items with
 * CatalogUpdateItem rows, calls BeginUpdate and pumps events until both the box and its task stop
 * running; it then reads row states, the catalog, the fake window's records and any message boxes
 * captured by FakeUiSeams. Stops are timed with GatedAnalyser, whose Open(n) lets a set number of
 * files through analysis, and with onRepaint hooks that run inside a row's result handler. Closing
 * is checked through QueryClose, with and without a run under way.
 */
#include "windows/manage/indexer_box.h"

#include "tests/app/fake_ui_seams.h"
#include "tests/windows/manage/indexer_box_stand_ins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "collection/db/catalog.h"
#include "tests/collection/db/failing_calls.h"

namespace {

using testing::ElementsAre;

class IndexerBoxTest : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The window factory always returns window_, so every notice of the box lands in the one
        // fake the tests inspect.
        box_ = std::make_unique<IndexerBoxObj>(controller_,
                                               [this](IndexerBoxObj&) { return &window_; });
    }
    void TearDown() override {
        // The box goes first, so no run outlives the catalog the base class closes.
        box_.reset();
        IndexerCatalogTest::TearDown();
    }

    // Returns the new row so a caller can set flags such as allVariations or edited in the same
    // expression; the reference stays valid when Items grows, since the row itself is held by
    // unique_ptr.
    CatalogUpdateItem& AddRow(const std::string& path) {
        box_->Items().push_back(std::make_unique<CatalogUpdateItem>(path));
        return *box_->Items().back();
    }
    CatalogUpdateItem& Row(int i) { return *box_->Items()[i]; }

    // One whole update, pumped to its end.
    void RunUpdate() {
        // Records are cleared first so the checks after a run see only that run's calls and
        // statuses. The running assertion would fail on an empty table, which starts no update.
        window_.statusTexts.clear();
        controller_.calls.clear();
        box_->BeginUpdate();
        ASSERT_TRUE(box_->IsRunning());
        ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    }

    FakeIndexerWindow window_;
    FakeController controller_;
    std::unique_ptr<IndexerBoxObj> box_;
};

TEST_P(IndexerBoxTest, RowsAreAddedChangedRemovedAndSkippedAsTheyAsk) {
    // The tip is set once, when SetUp constructs the box.
    EXPECT_THAT(window_.tips, ElementsAre(IndexerBoxObj::kTipString));
    const std::string kept = Wave("kept.wav", 1);
    AddRow(Wave("plain.wav", 1));
    // A 16000 Hz tone with allVariations is stored with more than one sound, which the
    // GetSoundCount check below relies on.
    AddRow(Wave("pitched.wav", 1, 16000)).allVariations = true;
    AddRow(Wave("gone.wav", 1));
    AddRow(kept);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Row(i).state, CatalogUpdateItem::kNotInCatalog);

    RunUpdate();
    EXPECT_THAT(controller_.calls,
                ElementsAre("add plain.wav", "add pitched.wav", "add gone.wav", "add kept.wav"));
    EXPECT_EQ(Row(0).state, CatalogUpdateItem::kInCatalog);
    EXPECT_EQ(Row(1).state, CatalogUpdateItem::kWithVariants);
    EXPECT_GT(catalog_->GetSoundCount(Row(1).record.path), 1);
    // The analysed copy came back into the row.
    EXPECT_EQ(Row(0).record.duration, 1000);
    EXPECT_EQ(Row(0).record.sampleRate, 8000);
    EXPECT_EQ(Row(0).record.indexDate.size(), 19u);
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
    EXPECT_EQ(window_.buttonText, "Start Updating MyTambrel");
    EXPECT_EQ(window_.buttonIcon, IndexerBoxObj::kStartIcon);
    EXPECT_TRUE(window_.panesEnabled);

    // Second run: one removed, one with changed metadata, two left alone.
    Row(2).keep = false;
    Row(2).edited = true;
    Row(0).record.description = "changed";
    Row(0).edited = true;
    box_->SetPending(true);
    RunUpdate();
    // kept.wav is stored again although nothing changed because it is the last row, which a run
    // always goes through, as the next test shows; pitched.wav is left alone.
    EXPECT_THAT(controller_.calls,
                ElementsAre("update plain.wav", "remove gone.wav", "update kept.wav"));
    // A removed row stays in the table, back in the not-catalogued state.
    EXPECT_EQ(Row(2).state, CatalogUpdateItem::kNotInCatalog);
    EXPECT_FALSE(catalog_->IsInCatalog(Row(2).record.path));
    SoundFileObj stored;
    ASSERT_TRUE(catalog_->GetFileByPath(Row(0).record.path, stored));
    EXPECT_EQ(stored.description, "changed");
    // The run clears every row's edited flag and the box's pending flag.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Row(i).edited) << i;
    EXPECT_FALSE(box_->IsPending());
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
    EXPECT_TRUE(shown().empty());
}

TEST_P(IndexerBoxTest, ARunWhereNoRowNeedsWorkStillCompletes) {
    AddRow(Wave("a.wav", 1));
    AddRow(Wave("b.wav", 1));
    RunUpdate();
    window_.repainted.clear();
    RunUpdate();
    // Only the last row goes through, stored again as it is.
    EXPECT_THAT(controller_.calls, ElementsAre("update b.wav"));
    // Only row 1, the last, is repainted on a run with nothing to do.
    EXPECT_THAT(window_.repainted, ElementsAre(1));
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
    EXPECT_EQ(Row(1).state, CatalogUpdateItem::kInCatalog);
}

TEST_P(IndexerBoxTest, OnlyLongFilesReportProgressAtTheirOwnPitch) {
    struct Case {
        double seconds;
        bool reports;
    };
    // A 5 second and a 15 second tone at 44100 Hz: only the longer one sends progress notices.
    for (const Case& c : {Case{5, false}, Case{15, true}}) {
        SCOPED_TRACE(c.seconds);
        box_->Items().clear();
        window_.progress.clear();
        AddRow(Wave("tone" + std::to_string(int(c.seconds)) + ".wav", c.seconds, 44100));
        RunUpdate();
        EXPECT_EQ(!window_.progress.empty(), c.reports);
        for (const auto& p : window_.progress) {
            // The progress text counts rows and names the action, here the first of one row,
            // added.
            EXPECT_EQ(p.text, "Updating 1 of 1 (add)");
            EXPECT_GT(p.position, 0);
        }
        EXPECT_EQ(Row(0).state, CatalogUpdateItem::kInCatalog);
    }
}

TEST_P(IndexerBoxTest, AFileThatCannotBeAnalysedMarksOnlyItsRow) {
    AddRow(Wave("first.wav", 1));
    // Readable when listed, garbage by the time the run reaches it.
    const std::string broken = Wave("broken.wav", 1);
    AddRow(broken);
    // The file is overwritten after its row is listed: a RIFF header followed by three bytes, no
    // longer readable.
    WriteFileBytes(broken, {'R', 'I', 'F', 'F', 1, 2, 3});
    AddRow(Wave("last.wav", 1));

    RunUpdate();
    EXPECT_EQ(Row(0).state, CatalogUpdateItem::kInCatalog);
    EXPECT_EQ(Row(1).state, CatalogUpdateItem::kError);
    EXPECT_FALSE(Row(1).record.errorText.empty());
    // The row's status column shows the analyser's error text itself.
    EXPECT_EQ(Row(1).GetColumnText(CatalogUpdateItem::kStatus), Row(1).record.errorText);
    EXPECT_FALSE(catalog_->IsInCatalog(broken));
    EXPECT_EQ(Row(2).state, CatalogUpdateItem::kInCatalog);
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed: 1 file could not be updated");
}

TEST_P(IndexerBoxTest, AStopLeavesTheRowsNotReachedAsTheyWere) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        AddRow(Wave(name, 1)).edited = true;
    // Stopped from inside the handling of the first row's result, as a click on the stop
    // button during a message box there would.
    window_.onRepaint = [&](int row) {
        if (row == 0)
            box_->StopUpdate();
    };
    box_->BeginUpdate();
    // The box's own running flag is already off; the wait is for the task, which may still be
    // winding down.
    ASSERT_TRUE(PumpUntil([&] { return !box_->Task().IsRunning(); }));
    EXPECT_FALSE(box_->IsRunning());
    EXPECT_FALSE(box_->IsStopping());
    EXPECT_EQ(Row(0).state, CatalogUpdateItem::kInCatalog);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(Row(i).state, CatalogUpdateItem::kNotInCatalog) << i;
        EXPECT_TRUE(Row(i).edited) << i;
        EXPECT_FALSE(catalog_->IsInCatalog(Row(i).record.path)) << i;
    }
    EXPECT_EQ(window_.buttonText, "Start Updating MyTambrel");
    // The status counts the rows handled before the stop: 1 of 3.
    EXPECT_EQ(window_.statusTexts.back(), "Update Stopped after 1 of 3 files");
}

// The stop button while the pool's threads are held mid-file, at a different row each round
// and from outside or from inside a row's handler; a second click comes while the stop is on
// its way, as from a user who sees nothing happen yet.
TEST_P(IndexerBoxTest, AStopMidFileEndsTheRunAfterTheFilesInHandAndSaysSo) {
    constexpr int kRows = 12;
    std::vector<std::string> paths;
    for (int i = 0; i < kRows; ++i)
        paths.push_back(folder_.Path("f" + std::to_string(i) + ".wav"));
    // done = round % 6 gives 0 to 5 rows before the stop. Because 6 is even, round and done share
    // parity, so odd done values (1, 3, 5) are stopped from the handler and even ones (0, 2, 4)
    // from outside; each case comes up four times.
    for (int round = 0; round < 24 && !HasFailure(); ++round) {
        const int done = round % 6; // rows let through before the stop
        const bool fromHandler = done > 0 && round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(done) +
                     (fromHandler ? " rows, stopped from the last one's handler" : " rows"));
        // Entries from the previous round are removed so every round starts with none of the
        // twelve files catalogued.
        for (const std::string& path : paths)
            if (catalog_->IsInCatalog(path))
                catalog_->RemoveFile(path);
        box_->Items().clear();
        for (const std::string& path : paths) {
            SoundFileObj record;
            record.path = path;
            record.description = "round " + std::to_string(round);
            box_->Items().push_back(std::make_unique<CatalogUpdateItem>(record));
            box_->Items().back()->edited = true;
        }
        // A new gate each round over all twelve paths; four threads let several files be in hand
        // when the stop comes.
        GatedAnalyser gate(paths);
        box_->Task().SetAnalyser(gate.Analyser());
        box_->Task().SetAnalysisThreads(4);
        window_.repainted.clear();
        // With fromHandler the stop is called from the handler of row done - 1, the last row let
        // through.
        window_.onRepaint = [&](int row) {
            if (fromHandler && row == done - 1)
                box_->StopUpdate();
        };
        gate.Open(done);
        box_->BeginUpdate();
        // Waits until exactly done rows are handled and either the handler's stop is already in or
        // the gate reports Entered(done); for round 3 that is three rows handled and a stop from
        // row 2's handler.
        ASSERT_TRUE(PumpUntil([&] {
            return static_cast<int>(window_.repainted.size()) == done &&
                   (box_->IsStopping() || gate.Entered(done));
        }));
        // For handler rounds this is the second click, arriving while the stop is on its way; the
        // run still counts as running until it ends.
        box_->StopUpdate();
        EXPECT_TRUE(box_->IsStopping());
        EXPECT_TRUE(box_->IsRunning());
        box_->BeginUpdate(); // refused: the stopping run has not ended
        // Opening the gate for all rows lets the held files finish; none of them is stored, as the
        // loop below checks.
        gate.Open(kRows);
        ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));

        // For done = 3 the status reads "Update Stopped after 3 of 12 files".
        EXPECT_EQ(window_.statusTexts.back(),
                  "Update Stopped after " + std::to_string(done) + " of 12 files");
        EXPECT_EQ(window_.buttonText, "Start Updating MyTambrel");
        EXPECT_FALSE(box_->IsStopping());
        for (int i = 0; i < kRows; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(catalog_->IsInCatalog(paths[i]), i < done);
            EXPECT_EQ(Row(i).edited, i >= done);
            EXPECT_EQ(Row(i).state,
                      i < done ? CatalogUpdateItem::kInCatalog : CatalogUpdateItem::kNotInCatalog);
        }
    }
    // The hook captures done and fromHandler from the loop body by reference; clearing it keeps it
    // from being called once they are gone.
    window_.onRepaint = nullptr;
}

// Rows already catalogued and unchanged are gone through without work: a stop after them
// counts them with the rows stored, up to the row the update was on.
TEST_P(IndexerBoxTest, AStopCountsTheRowsTheUpdateWentThrough) {
    constexpr int kRows = 10;
    std::vector<std::string> paths;
    for (int i = 0; i < kRows; ++i)
        paths.push_back(folder_.Path("g" + std::to_string(i) + ".wav"));
    // Builds an edited row for paths[i]; an unchanged catalogued row needs no work, which the
    // count below depends on.
    auto row = [&](int i) {
        SoundFileObj record;
        record.path = paths[i];
        auto item = std::make_unique<CatalogUpdateItem>(record);
        item->edited = true;
        return item;
    };
    // Rows 3 to 7 are catalogued first.
    GatedAnalyser first(paths);
    // The first gate is opened for every path, so rows 3 to 7 are catalogued straight through.
    first.Open(kRows);
    box_->Task().SetAnalyser(first.Analyser());
    for (int i = 3; i < 8; ++i)
        box_->Items().push_back(row(i));
    RunUpdate();
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Row(i).state, CatalogUpdateItem::kInCatalog);

    // Three new files before them and two after; the update is held in the first file after.
    for (int i = 2; i >= 0; --i)
        box_->Items().insert(box_->Items().begin(), row(i));
    for (int i = 8; i < kRows; ++i)
        box_->Items().push_back(row(i));
    // The gate covers only the five new files; Open(3) lets paths 0 to 2 through and holds the run
    // at path 8.
    GatedAnalyser gate({paths[0], paths[1], paths[2], paths[8], paths[9]});
    box_->Task().SetAnalyser(gate.Analyser());
    gate.Open(3);
    window_.statusTexts.clear();
    box_->BeginUpdate();
    // "Updating 9 of 10" means the run has reached the ninth row, paths[8], which is held in the
    // gate.
    const auto onRowNine = [](const std::string& t) { return t.rfind("Updating 9 of 10", 0) == 0; };
    ASSERT_TRUE(PumpUntil([&] {
        return std::any_of(window_.statusTexts.begin(), window_.statusTexts.end(), onRowNine);
    }));
    box_->StopUpdate();
    // The stop comes first, then the gate opens for all five so the held file can finish without
    // being stored.
    gate.Open(5);
    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    // Eight rows are counted: paths 0 to 2 stored now and paths 3 to 7 gone through unchanged;
    // paths 8 and 9 stay out of the catalog.
    EXPECT_EQ(window_.statusTexts.back(), "Update Stopped after 8 of 10 files");
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(catalog_->IsInCatalog(paths[i]), i < 8) << i;
}

// Rows the update could not catalogue are counted in its end; an ended update leaves nothing
// to ask about when the window closes.
TEST_P(IndexerBoxTest, AnUpdateSaysHowManyFilesItCouldNotCatalogueAndAsksNothingOnClose) {
    struct Case {
        const char* name;
        int good;   // readable files listed first
        int broken; // then damaged ones
        const char* status;
    };
    const Case cases[] = {
        {"only a broken file", 0, 1, "Update Completed: 1 file could not be updated"},
        {"two of three broken", 1, 2, "Update Completed: 2 files could not be updated"},
        {"none broken", 2, 0, "Update Completed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIndexerWindow window;
        FakeController controller;
        // Own gives a box held by the fake controller in owned; a close that succeeds empties
        // owned.
        IndexerBoxObj* box = Own(controller, window);
        for (int i = 0; i < c.good + c.broken; ++i) {
            const std::string path = Wave(std::string(c.name) + std::to_string(i) + ".wav", 1);
            // Rows from index good onward are overwritten with a RIFF header and three bytes, so
            // they fail analysis; "two of three broken" has one readable row and two failing.
            if (i >= c.good)
                WriteFileBytes(path, {'R', 'I', 'F', 'F', 1, 2, 3});
            box->Items().push_back(std::make_unique<CatalogUpdateItem>(path));
            box->Items().back()->record.description = "typed";
            box->Items().back()->edited = true;
        }
        // Pending is set as typed descriptions would set it; after the run ends QueryClose must
        // still ask nothing.
        box->SetPending(true); // the typed descriptions
        box->BeginUpdate();
        ASSERT_TRUE(PumpUntil([&] { return !box->IsRunning() && !box->Task().IsRunning(); }));
        EXPECT_EQ(window.statusTexts.back(), c.status);

        FakeUiSeams seams;
        EXPECT_TRUE(box->QueryClose(true));
        EXPECT_TRUE(seams.boxes.empty());
        EXPECT_EQ(controller.owned, nullptr);
    }
}

TEST_P(IndexerBoxTest, AWindowClosedFromInsideTheRowHandlerGoesAfterIt) {
    FakeIndexerWindow window;
    FakeController controller;
    IndexerBoxObj* box = Own(controller, window);
    for (const char* name : {"a.wav", "b.wav"})
        box->Items().push_back(std::make_unique<CatalogUpdateItem>(Wave(name, 1)));
    FakeUiSeams seams;
    // Yes answers the running question, so the close from the handler goes ahead.
    seams.boxAnswer = MessageAnswer::Yes;
    bool closed = false;
    // QueryClose runs inside row 0's handler; the box is still owned there because its task's
    // handler is on the stack, and is released only after it returns.
    window.onRepaint = [&](int row) {
        if (row != 0)
            return;
        closed = box->QueryClose(true);
        EXPECT_NE(controller.owned, nullptr); // still under its task's handler
    };
    box->BeginUpdate();
    ASSERT_TRUE(PumpUntil([&] { return controller.owned == nullptr; }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(window.closed);
    // The single box is the question asked while the update ran.
    EXPECT_EQ(seams.boxes.size(), 1u);
    // The run ended with the close, so the second row was never stored.
    EXPECT_FALSE(catalog_->IsInCatalog(folder_.Path("b.wav")));
}

TEST_P(IndexerBoxTest, AFailedReCatalogueKeepsTheStoredEntry) {
    CatalogUpdateItem& row = AddRow(Wave("dog.wav", 1, 16000));
    row.record.description = "first take";
    RunUpdate();
    ASSERT_EQ(row.state, CatalogUpdateItem::kInCatalog);

    // The catalog refuses a second sound for any file: the variants cannot go in.
    Exec("CREATE TRIGGER one_sound BEFORE INSERT ON SOUND WHEN (SELECT COUNT(*) FROM SOUND "
         "WHERE FILE_ID = NEW.FILE_ID) >= 1 BEGIN SELECT RAISE(ABORT, 'one sound only'); END");
    row.allVariations = true;
    row.edited = true;
    // A file not yet catalogued fails the same way: that one was an add.
    CatalogUpdateItem& fresh = AddRow(Wave("cat.wav", 1, 16000));
    fresh.allVariations = true;
    RunUpdate();
    // Stored in place of the old entry in one change: nothing to put back.
    EXPECT_THAT(controller_.calls, ElementsAre("add dog.wav", "add cat.wav"));
    EXPECT_EQ(row.state, CatalogUpdateItem::kError);
    // The catalogued file's entry failed to change; it was never missing from MyTambrel. The
    // refusal concerns these files alone: it is told on their rows, with the catalog's reason,
    // and no box holds the update up.
    EXPECT_EQ(row.GetColumnText(CatalogUpdateItem::kStatus)
                  .rfind(std::string(IndexerTaskObj::kUpdateFailed) + ": ", 0),
              0u);
    EXPECT_NE(row.GetColumnText(CatalogUpdateItem::kStatus).find("one sound only"),
              std::string::npos);
    EXPECT_EQ(fresh.state, CatalogUpdateItem::kError);
    EXPECT_EQ(fresh.GetColumnText(CatalogUpdateItem::kStatus)
                  .rfind(std::string(IndexerTaskObj::kAddFailed) + ": ", 0),
              0u);
    EXPECT_FALSE(catalog_->IsInCatalog(fresh.record.path));
    EXPECT_TRUE(shown().empty());
    SoundFileObj stored;
    // The old entry survives unchanged: its description and its one sound.
    ASSERT_TRUE(catalog_->GetFileByPath(row.record.path, stored));
    EXPECT_EQ(stored.description, "first take");
    EXPECT_EQ(catalog_->GetSoundCount(row.record.path), 1);
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed: 2 files could not be updated");
}

// Another pitch choice stores the file again in place of its entry. Cut between the new
// entry's rows, by a refusal or a lost server, it leaves the stored entry exactly as it was
// (its id too), and the row says that the file's entry could not be changed (also when the
// row failed before and reads as an error).
TEST_P(IndexerBoxTest, AReCatalogueCutBetweenItsRowsLeavesTheStoredEntryAsItWas) {
    CatalogUpdateItem& row = AddRow(Wave("dog.wav", 1, 16000));
    RunUpdate();
    ASSERT_EQ(row.state, CatalogUpdateItem::kInCatalog);
    // The catalog as stored after the first run; each failed re-catalogue must leave it exactly
    // so.
    const std::string before = Snapshot();
    for (const char* error : {FailingCalls::kRefused, FailingCalls::kLost}) {
        SCOPED_TRACE(error);
        shown().clear();
        // Toggling the pitch choice gives the row a real change each pass, true on the first and
        // false on the second.
        row.allVariations = !row.allVariations;
        row.edited = true;
        {
            FailingCalls failing;
            // One insert into SOUND fails with the given error, and Failed() confirms it happened
            // once.
            failing.FailOnce("INSERT INTO SOUND", 1, error);
            RunUpdate();
            EXPECT_EQ(failing.Failed(), 1);
        }
        EXPECT_THAT(controller_.calls, ElementsAre("add dog.wav"));
        EXPECT_EQ(row.state, CatalogUpdateItem::kError);
        EXPECT_EQ(Snapshot(), before);
        // A lost server is told in one box and the row shows kUpdateFailed alone; a refusal shows
        // its reason on the row and no box.
        if (error == FailingCalls::kLost) {
            // The lost server is told once, in a box; the row says what failed.
            EXPECT_EQ(row.GetColumnText(CatalogUpdateItem::kStatus), IndexerTaskObj::kUpdateFailed);
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_NE(shown()[0].find("changed nothing in MyTambrel"), std::string::npos);
        } else {
            // A refusal of this file alone is told on its row.
            EXPECT_EQ(row.GetColumnText(CatalogUpdateItem::kStatus),
                      std::string(IndexerTaskObj::kUpdateFailed) + ": " + error);
            EXPECT_TRUE(shown().empty());
        }
    }
}

TEST_P(IndexerBoxTest, AnEmptyTableStartsNoUpdate) {
    box_->BeginUpdate();
    EXPECT_FALSE(box_->IsRunning());
    EXPECT_FALSE(box_->Task().IsRunning());
    // With no rows, BeginUpdate neither runs nor touches the window.
    EXPECT_EQ(window_.commits, 0);
}

TEST_P(IndexerBoxTest, ClosingAsksWhatWouldBeLost) {
    struct Case {
        const char* name;
        bool running;
        bool pending;
        MessageAnswer answer;
        const char* question; // null: none asked
        bool closes;
    };
    const char* const kRunning = "You are currently indexing audio files.\nDo you want to stop?";
    const char* const kPending = "Close without completing the update?";
    const Case cases[] = {
        {"running, Yes", true, false, MessageAnswer::Yes, kRunning, true},
        {"running, No", true, false, MessageAnswer::No, kRunning, false},
        {"pending, Yes", false, true, MessageAnswer::Yes, kPending, true},
        {"pending, No", false, true, MessageAnswer::No, kPending, false},
        {"idle", false, false, MessageAnswer::No, nullptr, true},
    };
    const std::string path = Wave("a.wav", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIndexerWindow window;
        FakeController controller;
        IndexerBoxObj* box = Own(controller, window);
        box->Items().push_back(std::make_unique<CatalogUpdateItem>(path));
        box->SetPending(c.pending);
        // BeginUpdate without pumping keeps the run in flight while QueryClose is asked.
        if (c.running)
            box->BeginUpdate(); // the worker waits for its first notice: nothing pumps here
        FakeUiSeams seams;
        seams.boxAnswer = c.answer;

        EXPECT_EQ(box->QueryClose(true), c.closes);
        if (c.question) {
            ASSERT_EQ(seams.boxes.size(), 1u);
            EXPECT_EQ(seams.boxes[0].text, c.question);
            EXPECT_EQ(seams.boxes[0].buttons, MessageButtons::YesNo);
            // The running question carries a question icon, the pending one an exclamation.
            EXPECT_EQ(seams.boxes[0].icon,
                      c.running ? MessageIcon::Question : MessageIcon::Exclamation);
            // Enter must not throw away pending edits.
            if (c.pending) {
                EXPECT_EQ(seams.boxes[0].defaultButton, MessageAnswer::No);
            }
        } else {
            EXPECT_TRUE(seams.boxes.empty());
        }
        // A close empties owned and both closes and detaches the window; a refusal leaves all
        // three as they were.
        EXPECT_EQ(controller.owned == nullptr, c.closes);
        EXPECT_EQ(window.closed, c.closes);
        EXPECT_EQ(window.detached, c.closes);
        if (!c.closes) {
            EXPECT_EQ(box->IsRunning(), c.running);
            // Releasing the box here also stops the update still running from the first case.
            controller.owned.reset(); // stops a running update on the way
        }
    }
}

TEST_P(IndexerBoxTest, ABusyWindowClosesOnceItsLoopEnds) {
    window_.busy = true;
    // A busy window only records a close request: the close is accepted but happens once its loop
    // ends, with no controller call yet.
    EXPECT_TRUE(box_->QueryClose(true));
    EXPECT_TRUE(window_.closeRequested);
    EXPECT_FALSE(window_.closed);
    EXPECT_FALSE(window_.detached);
    EXPECT_THAT(controller_.calls, ElementsAre());
}

// Everything the catalog holds of the rows' files, but their ids and index dates.
void CatalogSnapshot(const std::vector<std::string>& paths, std::vector<std::string>& lines) {
    for (const std::string& path : paths) {
        SoundFileObj file;
        if (!theCatalogDb->GetFileByPath(path, file)) {
            lines.push_back(path + " absent");
            continue;
        }
        std::unique_ptr<DB_file_sounds> stored;
        // DB_get_metadata returns an optional error, so a value means the read failed.
        EXPECT_FALSE(DB_get_metadata(theCatalogDb->Handle(), file.fileId, &stored).has_value());
        ASSERT_TRUE(stored) << path;
        DB_file row = *stored->file;
        row.fileId = 0;
        row.indexDate.clear();
        std::string line = path;
        for (int32_t v : {row.sampleRate, row.duration, row.bpm, row.key})
            line += " " + std::to_string(v);
        for (int32_t v : row.ints)
            line += " " + std::to_string(v);
        for (const std::string& t : row.texts)
            line += "|" + t;
        line += "|" + std::string(row.signature.begin(), row.signature.end());
        lines.push_back(line);
        for (const auto& sound : stored->sounds) {
            std::string s = "  " + std::to_string(sound->sampleRate) + " " +
                            std::to_string(sound->duration) + " " + std::to_string(sound->bpm) +
                            " " + std::to_string(sound->key) + " " +
                            std::string(sound->signature.begin(), sound->signature.end()) +
                            std::string(sound->data.begin(), sound->data.end());
            lines.push_back(s);
        }
    }
}

TEST_P(IndexerBoxTest, OneOrEightAnalysisThreadsGiveTheSameCatalogAndNotices) {
    std::vector<std::string> paths;
    // Ten tones with durations 0.3 to 1.2 seconds and rates 8000 to 17000 Hz.
    for (int i = 0; i < 10; ++i)
        paths.push_back(Wave("t" + std::to_string(i) + ".wav", 0.3 + 0.1 * i, 8000 + 1000 * i));
    const std::string damaged = folder_.Path("damaged.wav");
    std::ofstream(damaged, std::ios::binary) << "RIFF\x10\0\0\0WAVEjunkjunk";
    // The damaged file, a RIFF and WAVE header with junk after it, becomes row 4.
    paths.insert(paths.begin() + 4, damaged);

    struct Outcome {
        std::vector<std::string> calls, status, catalog;
        std::vector<int> repainted, states;
    };
    // Each run clears the catalog entries and rows first, so both runs start from the same state.
    auto run = [&](int threads) {
        for (const std::string& path : paths)
            if (catalog_->IsInCatalog(path))
                catalog_->RemoveFile(path);
        box_->Items().clear();
        for (size_t i = 0; i < paths.size(); ++i)
            AddRow(paths[i]).allVariations = i % 3 == 0;
        window_.repainted.clear();
        box_->Task().SetAnalysisThreads(threads);
        RunUpdate();
        Outcome outcome;
        outcome.calls = controller_.calls;
        outcome.status = window_.statusTexts;
        outcome.repainted = window_.repainted;
        for (size_t i = 0; i < paths.size(); ++i)
            outcome.states.push_back(Row(static_cast<int>(i)).state);
        CatalogSnapshot(paths, outcome.catalog);
        return outcome;
    };
    // The test requires one and eight threads to give the same calls, statuses, repaints, row
    // states and catalog contents.
    const Outcome one = run(1);
    const Outcome eight = run(8);
    EXPECT_EQ(one.calls, eight.calls);
    EXPECT_EQ(one.status, eight.status);
    EXPECT_EQ(one.repainted, eight.repainted);
    EXPECT_EQ(one.states, eight.states);
    EXPECT_EQ(one.catalog, eight.catalog);
    // Row 4 is the damaged file; row 0 asked for all variations.
    EXPECT_EQ(one.states[4], CatalogUpdateItem::kError);
    EXPECT_EQ(one.states[0], CatalogUpdateItem::kWithVariants);
}

TEST_P(IndexerBoxTest, StoppingAPoolRunEndsItPromptly) {
    // Eight 20 second 44100 Hz files with all variations are long enough to send progress, giving
    // a point mid-run to stop at.
    for (int i = 0; i < 8; ++i)
        AddRow(Wave("long" + std::to_string(i) + ".wav", 20, 44100)).allVariations = true;
    box_->Task().SetAnalysisThreads(4);
    box_->BeginUpdate();
    // The first progress notice shows the pool is at work on a long file; the stop comes then.
    ASSERT_TRUE(PumpUntil([&] { return !window_.progress.empty(); }));
    box_->StopUpdate();
    ASSERT_TRUE(PumpUntil([&] { return !box_->Task().IsRunning(); }));
    EXPECT_FALSE(box_->IsRunning());
    // Not every file was catalogued: the run ended part-way.
    int catalogued = 0;
    for (int i = 0; i < 8; ++i)
        catalogued += catalog_->IsInCatalog(Row(i).record.path) ? 1 : 0;
    // Fewer than eight catalogued shows the run ended part-way instead of finishing every file.
    EXPECT_LT(catalogued, 8);
}

// Runs on SQLite.
INSTANTIATE_ON_SQLITE(IndexerBoxTest);

} // namespace
