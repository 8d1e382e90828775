/*
 * Tests of the manage window, run through the fixture's members: frame_ is the window, box_ holds
 * its rows and runs the update, View() and Table() are its list, catalog_ is the store, seams_
 * records each message box and supplies its answer, and host_ and controller_ record the calls
 * made outward. A typical test drops files with Drop, reads the rows back through Row, Paths and
 * Rows, and for a real update calls BeginUpdate and then pumps until both the box and its Task
 * stop running. Some tests inject failures with FailingCalls or hold the analysis with
 * GatedAnalyser to reach states that timing alone would not produce.
 */
#include "tests/windows/manage/manage_fixture.h"

#include "app/app_util.h"
#include "app/settings.h"
#include "tests/collection/db/failing_calls.h"
#include "tests/support_qt/window_icon.h"
#include "tests/support_qt/wait_until.h"
#include "windows/results/sound_drag.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using C = CatalogUpdateItem;

// The window straight from the fixture, before any drop: the splitter sizes come from the
// CatalogFrm constants, the table already has all 16 columns, and the status line shows its idle
// help text.
TEST_P(ManageWindowTest, OpensWithPanesTableTipAndAnIdleUpdateButton) {
    EXPECT_EQ(frame_->windowTitle(), "Manage MyTambrel");
    EXPECT_TRUE(HasResourceIcon(*frame_, kManageIcon));
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(frame_->OuterSplitter().sizes().front(), CatalogFrm::kPaneHeight);
    EXPECT_EQ(frame_->InnerSplitter().sizes().front(), CatalogFrm::kTreeWidth);
    EXPECT_EQ(frame_->UpdateButton().text(), "Start Updating MyTambrel");
    EXPECT_FALSE(frame_->UpdateButton().isEnabled()); // no rows yet
    EXPECT_TRUE(frame_->Tip().HasContent());
    EXPECT_THAT(frame_->Tip().Text(), testing::HasSubstr("drag"));
    EXPECT_EQ(Table().columnCount(), 16);
    EXPECT_EQ(Table().horizontalHeaderItem(C::kSubCategory)->text(), "Sub-Category");
    EXPECT_EQ(frame_->StatusText(), "For Help, press F1");
}

TEST_P(ManageWindowTest, DroppedFilesBecomeRowsInTheirStates) {
    const std::string wav = Sound("tone.wav");
    const std::string aif = Sound("tone.aif", "-r 22050 -c 2 -b 16");
    const std::string au = Sound("tone.au");
    const std::string mp3 = Sound("tone.mp3", "-r 44100 -c 2");
    const std::string damaged = TextFile("damaged.wav", "RIFF this is not a sound at all");
    const std::string text = TextFile("notes.txt", "just words");
    const std::string link = folder_.Path("sounds/link.wav");
    // The link points at the .au file, so its row is expected under the au path at index 2, not
    // under link.wav.
    std::filesystem::create_symlink(au, link);

    ASSERT_TRUE(Drop({wav, aif, text, link, mp3, damaged, wav, "http://example.com/a.wav"}));
    // The text file and the remote URL are skipped, the link names its target, the second
    // drop of the same file adds nothing.
    EXPECT_THAT(Paths(), ElementsAre(wav, aif, au, mp3, damaged));
    // Indices 0 to 3 are wav, aif, au and mp3, the four readable sounds. The damaged file at index
    // 4 is checked on its own below.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(Paths()[i]);
        EXPECT_EQ(Row(i).state, C::kNotInCatalog);
        EXPECT_EQ(Row(i).GetColumnText(C::kStatus), "Not in MyTambrel");
        EXPECT_EQ(Row(i).GetColumnText(C::kAction), "ADD");
        EXPECT_EQ(Row(i).GetColumnText(C::kPitch), "Normal Only");
        EXPECT_FALSE(Row(i).edited);
        EXPECT_FALSE(Row(i).selected);
    }
    // Row 1 is the .aif made with -r 22050, so the record's rate is read from the file itself.
    EXPECT_EQ(Row(1).record.sampleRate, 22050);
    EXPECT_EQ(Row(4).state, C::kError);
    EXPECT_FALSE(Row(4).GetColumnText(C::kStatus).empty());
    EXPECT_EQ(Row(4).GetStatusImage(), 3);

    // The table, the strip and the button follow the rows; the tip is gone.
    EXPECT_EQ(Table().rowCount(), 5);
    EXPECT_EQ(View().Strip().GetRowCount(), 5);
    EXPECT_TRUE(frame_->UpdateButton().isEnabled());
    EXPECT_FALSE(frame_->Tip().HasContent());

    // Data of another kind is refused and changes nothing.
    QMimeData plain;
    plain.setText(QString::fromStdString(wav));
    EXPECT_FALSE(CatalogListView::AcceptsData(plain));
    EXPECT_FALSE(View().DropData(plain));
    EXPECT_EQ(Rows(), 5);
}

TEST_P(ManageWindowTest, ADroppedFolderIsScannedOnceForFilesNotYetListed) {
    const std::string a = Sound("deep/a.wav");
    const std::string b = Sound("deep/inner/b.WAV");
    TextFile("deep/readme.txt", "no sound");
    ASSERT_TRUE(Drop({a}));
    ASSERT_TRUE(Drop({folder_.Path("sounds/deep"), b}));
    // One scan for the whole dropped folder, its nested inner folder included, while b is listed
    // once although it arrives both inside the folder and by name. The order is not checked
    // because it comes from the folder walk.
    EXPECT_EQ(scans_, 1);
    EXPECT_THAT(Paths(), UnorderedElementsAre(a, b));
    EXPECT_EQ(Table().rowCount(), 2);
    EXPECT_EQ(View().Strip().GetRowCount(), 2);
}

// one.wav is made with the defaults and many.wav at 16 kHz mono. Only many is marked for all
// variations before the update, so the two rows come back in different catalog states.
TEST_P(ManageWindowTest, CatalogueStatesDecideStatusAndPitchOfNewRows) {
    const std::string one = Sound("one.wav");
    const std::string many = Sound("many.wav", "-r 16000 -c 1 -b 16");
    ASSERT_TRUE(Drop({one, many}));
    Row(1).allVariations = true;
    Row(1).edited = true;
    box_->BeginUpdate();
    // Both the box and its Task must be idle before the catalog is read. Either one can still
    // report running after the other has stopped.
    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    // Clearing the table leaves the catalogued files in the catalog. That is why the next drop
    // reads their states from it.
    View().ClearTable();
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(frame_->Tip().HasContent()); // an empty table explains itself again

    // The order is reversed on the second drop, so Row(0) is many (with variants, "All
    // Variations") and Row(1) is one (in catalog, "Normal Only").
    ASSERT_TRUE(Drop({many, one}));
    EXPECT_EQ(Row(0).GetColumnText(C::kStatus), "In MyTambrel");
    EXPECT_EQ(Row(0).GetColumnText(C::kPitch), "All Variations");
    EXPECT_EQ(Row(0).state, C::kWithVariants);
    EXPECT_EQ(Row(1).state, C::kInCatalog);
    EXPECT_EQ(Row(1).GetColumnText(C::kPitch), "Normal Only");
    EXPECT_EQ(Row(1).GetStatusImage(), 1);
}

TEST_P(ManageWindowTest, RowsFromResultListsAndCategoriesComeThroughTheSoundDrag) {
    const std::string a = Sound("a.wav");
    const std::string b = Sound("b.wav");
    // Rows dragged from a result list carry the path as their second field. They are added in the
    // order given.
    SoundDragBlock rows = SoundDragBlock::Rows({{1, a, 8000, 8000}, {2, b, 8000, 8000}});
    ASSERT_TRUE(View().DropData(*rows.ToMimeData()));
    EXPECT_THAT(Paths(), ElementsAre(a, b));

    // A category: the catalogued files filed under it, each once.
    box_->BeginUpdate();
    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    SoundFileObj stored;
    ASSERT_TRUE(catalog_->GetFileByPath(a, stored));
    stored.soundClass = 1;
    stored.category = "Animals";
    stored.subcategory = "Dogs";
    ASSERT_TRUE(catalog_->UpdateFile(stored, nullptr));
    View().ClearTable();
    // The category is named in lower case against the stored "Animals", with an empty subcategory
    // against the stored "Dogs", and it still matches file a.
    SoundDragBlock category = SoundDragBlock::Category(1, "animals", "");
    ASSERT_TRUE(View().DropData(*category.ToMimeData()));
    EXPECT_THAT(Paths(), ElementsAre(a));
    EXPECT_FALSE(frame_->IsBusy());
    EXPECT_EQ(frame_->Progress(), nullptr);
    // A second drop of the same category finds a already listed and adds no row.
    ASSERT_TRUE(View().DropData(*category.ToMimeData()));
    EXPECT_EQ(Rows(), 1);
}

// The category query pumps with no window of its own: keys typed meanwhile, as the window
// system delivers them to another window, wait and arrive there once the list is made.
TEST_P(ManageWindowTest, KeysTypedWhileACategoryIsListedArriveAfterwards) {
    // The helper asserts inside itself, so its fatal failures are caught here.
    ASSERT_NO_FATAL_FAILURE(
        CatalogUnder({Sound("a.wav"), Sound("b.wav"), Sound("c.wav")}, "Animals"));
    View().ClearTable();
    // A separate top-level line edit, shown and exposed, gives the typed keys a window other than
    // the manage window to go to.
    QLineEdit note;
    note.setGeometry(0, 0, 200, 30);
    note.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&note));
    int typedDuring = -1; // what the other window showed while the query ran
    // A zero-delay timer fires the first time events are pumped. Here that happens inside
    // DropData's query, so the keys are typed while the category is still being listed.
    QTimer::singleShot(0, [&] {
        for (const char ch : std::string("dog"))
            QTest::keyClick(note.windowHandle(), ch);
        // The length is read inside the callback, while the query is still running. It is expected
        // to be zero there and "dog" only after the later processEvents.
        typedDuring = static_cast<int>(note.text().size());
    });
    ASSERT_TRUE(View().DropData(*SoundDragBlock::Category(1, "Animals", "").ToMimeData()));
    EXPECT_EQ(typedDuring, 0);
    EXPECT_EQ(Rows(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(note.text(), "dog");
}

// A category whose files the catalog cannot read is listed not at all rather than in part,
// which would pass for all its files: the catalog says why, the status line what it meant.
TEST_P(ManageWindowTest, ACategoryWhoseFilesCannotBeReadIsNotListedInPart) {
    // Sixty files are enough for the rows to be read in more than one batch, so a failure can be
    // placed after a first batch has already succeeded.
    std::vector<std::string> paths;
    for (int i = 0; i < 60; ++i) // more than one batch of rows
        paths.push_back(Sound("animal" + std::to_string(i) + ".wav"));
    ASSERT_NO_FATAL_FAILURE(CatalogUnder(paths, "Animals"));
    struct Case {
        const char* name;
        const char* failing; // a piece of the failing call's text
        int nth;
    };
    // nth chooses which matching call fails. The third case lets the first "WHERE FILE_ID IN ("
    // batch succeed and fails the second, so rows already read must still be thrown away.
    const Case cases[] = {
        {"the query", "FROM TERM", 1},
        {"the first rows", "WHERE FILE_ID IN (", 1},
        {"the rows after the first batch", "WHERE FILE_ID IN (", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().ClearTable();
        // shown() is cleared for each case so that the check below sees only this drop's messages.
        shown().clear();
        {
            // The injection lives in this block, so it has ended before the assertions and before
            // the clean read at the end.
            FailingCalls failing;
            failing.FailOnce(c.failing, c.nth);
            ASSERT_TRUE(View().DropData(*SoundDragBlock::Category(1, "Animals", "").ToMimeData()));
            // Exactly one failure proves that the injected text matched a call the drop really
            // made. Otherwise the case would pass without testing anything.
            EXPECT_EQ(failing.Failed(), 1);
        }
        // No rows are listed, even in the case where the first batch was read before the failure.
        EXPECT_EQ(Rows(), 0);
        EXPECT_EQ(frame_->StatusText().toStdString(),
                  "The files of the category could not be read from MyTambrel.");
        EXPECT_EQ(shown(), std::vector<std::string>{FailingCalls::kRefused});
        EXPECT_FALSE(frame_->IsBusy());
    }
    // Read whole, it is listed whole.
    shown().clear();
    ASSERT_TRUE(View().DropData(*SoundDragBlock::Category(1, "Animals", "").ToMimeData()));
    EXPECT_EQ(Rows(), 60);
    EXPECT_TRUE(shown().empty());
}

// The class of a category is the catalog's class field, not its format field: files of every
// format under a class come, and a category of the same name in another class does not.
TEST_P(ManageWindowTest, ADroppedCategoryListsTheFilesOfItsClassWhateverTheirFormat) {
    // Each file gets a class and a category of its own. The format in the trailing comments comes
    // from the file's extension and is never stored as the class.
    struct Filed {
        std::string path;
        int soundClass;
        const char* category;
    };
    const std::vector<Filed> filed = {
        {Sound("bell.au"), 2, "Bells"},    // format 2 (AU)
        {Sound("bell.wav"), 2, "Bells"},   // format 1 (WAVE)
        {Sound("chime.wav"), 1, "Bells"},  // the same name in another class
        {Sound("door.aiff"), 1, "Doors"},  // format 3 (AIFF)
    };
    std::vector<std::string> paths;
    for (const Filed& f : filed)
        paths.push_back(f.path);
    ASSERT_TRUE(Drop(paths));
    box_->BeginUpdate();
    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    for (const Filed& f : filed) {
        SoundFileObj stored;
        ASSERT_TRUE(catalog_->GetFileByPath(f.path, stored)) << f.path;
        stored.soundClass = f.soundClass;
        stored.category = f.category;
        ASSERT_TRUE(catalog_->UpdateFile(stored, nullptr));
    }
    // The fourth case asks for class 3, the number of door.aiff's format, and expects nothing.
    // This shows the listing is chosen by the stored class and not by format. The third case, with
    // an empty category, lists every file of class 1: chime and door.
    const struct {
        int soundClass;
        const char* category;
        std::vector<std::string> expected;
    } cases[] = {
        {2, "Bells", {filed[0].path, filed[1].path}},
        {1, "Bells", {filed[2].path}},
        {1, "", {filed[2].path, filed[3].path}},
        {3, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.soundClass) + " " + c.category);
        View().ClearTable();
        ASSERT_TRUE(View().DropData(*SoundDragBlock::Category(c.soundClass, c.category, "").ToMimeData()));
        // Both lists are sorted because the order of a category listing is not part of the check.
        std::vector<std::string> listed = Paths();
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
    }
}

TEST_P(ManageWindowTest, RowsFromTheControllerKeepTheirEditedFlag) {
    SoundFileObj record;
    record.path = Sound("given.wav");
    record.description = "from a list";
    // The second call gives the same path again, so it adds no row. The row from the first call
    // stays not edited and shows the record's description.
    frame_->AddUpdateItem(record, true, false);
    frame_->AddUpdateItem(record, true, true); // listed already
    ASSERT_EQ(Rows(), 1);
    EXPECT_FALSE(Row(0).edited);
    EXPECT_EQ(Row(0).GetColumnText(C::kDescription), "from a list");
}

TEST_P(ManageWindowTest, OneCellEditStoresTrimmedTextAndMovesOnEnter) {
    ASSERT_TRUE(Drop({Sound("a.wav"), Sound("b.wav")}));
    // Selecting a single description cell opens the cell editor on row 0.
    Select(C::kDescription, {0});
    ASSERT_TRUE(Table().Editor().HasWindow());
    EXPECT_EQ(Table().Editor().Row(), 0);
    std::string text = "  barking dog  ";
    // The spaces around the text are trimmed before it is stored: "  barking dog  " becomes
    // "barking dog".
    EXPECT_TRUE(Table().CommitCellText(C::kDescription, 0, text, 0, 1));
    EXPECT_EQ(Row(0).record.description, "barking dog");
    EXPECT_TRUE(Row(0).edited);
    EXPECT_FALSE(Row(1).edited);
    // The box now reports edits that the catalog does not yet hold.
    EXPECT_TRUE(box_->IsPending());
    EXPECT_EQ(Row(0).GetStatusImage(), 0); // not catalogued: no edited picture
    // This waits rather than checks at once, because the move to row 1 may come after the commit
    // returns.
    EXPECT_TRUE(WaitUntil([&] { return Table().GetCurrentRow() == 1; }));
}

TEST_P(ManageWindowTest, AnEditOnSeveralRowsReachesEveryOneAndStaysPut) {
    ASSERT_TRUE(Drop({Sound("a.wav"), Sound("b.wav"), Sound("c.wav"), Sound("d.wav")}));
    // Only row 1 gets a tempo, so the three selected rows disagree and the editor opens empty.
    Row(1).record.bpm = 90;
    Select(C::kTempo, {0, 1, 2});
    // The rows differ in this column: the editor starts empty.
    EXPECT_EQ(Table().Editor().Text(), "");
    std::string text = "120";
    // A commit with three rows selected writes "120 bpm" into all three. Row 3 is not selected and
    // stays "<Unknown>".
    EXPECT_TRUE(Table().CommitCellText(C::kTempo, 0, text, 0, 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Row(i).GetColumnText(C::kTempo), "120 bpm") << i;
    EXPECT_EQ(Row(3).GetColumnText(C::kTempo), "<Unknown>");
    QCoreApplication::processEvents();
    // Unlike the single-row edit, the current row stays at 0 once the pending events have run.
    EXPECT_EQ(Table().GetCurrentRow(), 0);
    // Now they agree, so the editor starts from the shared value.
    Select(C::kTempo, {0, 1, 2});
    EXPECT_EQ(Table().Editor().Text(), "120 bpm");
}

TEST_P(ManageWindowTest, SubCategoryNeedsACategoryAndClearingTheCategoryClearsIt) {
    ASSERT_TRUE(Drop({Sound("a.wav")}));
    Select(C::kSubCategory, {0});
    std::string sub = "Dogs";
    // With no category set, the subcategory commit is refused: it returns false, leaves the field
    // empty and does not mark the row edited.
    EXPECT_FALSE(Table().CommitCellText(C::kSubCategory, 0, sub, 0, 0));
    EXPECT_EQ(Row(0).record.subcategory, "");
    EXPECT_FALSE(Row(0).edited);

    std::string category = "Animals";
    Select(C::kCategory, {0});
    EXPECT_TRUE(Table().CommitCellText(C::kCategory, 0, category, 0, 0));
    Select(C::kSubCategory, {0});
    EXPECT_TRUE(Table().CommitCellText(C::kSubCategory, 0, sub, 0, 0));
    EXPECT_EQ(Row(0).record.subcategory, "Dogs");
    std::string empty;
    Select(C::kCategory, {0});
    // Committing an empty category also empties the subcategory, so a subcategory never outlives
    // its category.
    EXPECT_TRUE(Table().CommitCellText(C::kCategory, 0, empty, 0, 0));
    EXPECT_EQ(Row(0).record.category, "");
    EXPECT_EQ(Row(0).record.subcategory, "");
}

TEST_P(ManageWindowTest, TypingIntoTheEditorAndPressingEnterStoresTheCell) {
    ASSERT_TRUE(Drop({Sound("a.wav")}));
    // Focus is set on the table first so that the editor and its keys belong to the focused
    // widget.
    Table().setFocus();
    Select(C::kNotes, {0});
    ASSERT_TRUE(Table().Editor().HasWindow());
    Table().Editor().BeginEdit("loud", false);
    ASSERT_NE(Table().Editor().EditPart(), nullptr);
    // Return, pressed in the editor's edit part, commits "loud" into the notes cell.
    QTest::keyClick(Table().Editor().EditPart(), Qt::Key_Return);
    EXPECT_EQ(Row(0).record.notes, "loud");
    EXPECT_TRUE(Row(0).edited);
}

TEST_P(ManageWindowTest, PasteTakesTheFirstLineOfTheClipboard) {
    struct Case {
        const char* clipboard;
        const char* stored;
        bool edited; // a paste of the text the row holds leaves nothing to store
    };
    // CR LF, LF and CR each end the first line. A leading LF gives an empty first line, which
    // differs from "old", so it still counts as an edit. When the pasted first line equals the
    // cell's "old", the row is not marked edited.
    const Case cases[] = {
        {"line one\r\nline two", "line one", true},
        {"alpha\nbeta", "alpha", true},
        {"gamma\rdelta", "gamma", true},
        {"\nafter a leading line feed", "", true},
        {"whole text", "whole text", true},
        {"old", "old", false},
        {"old\nand more", "old", false},
    };
    ASSERT_TRUE(Drop({Sound("a.wav")}));
    Table().setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        // Notes and the edited flag are reset on every pass so that each case starts from "old"
        // and not edited.
        Row(0).record.notes = "old";
        Row(0).edited = false;
        Select(C::kNotes, {0});
        ASSERT_TRUE(AppUtil::CopyTextToClipboard(c.clipboard));
        // Ctrl+V on the table pastes into the selected notes cell.
        QTest::keyClick(&Table(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Row(0).record.notes, c.stored);
        EXPECT_EQ(Row(0).edited, c.edited);
    }
    // Copy gives the cell's text back.
    Row(0).record.notes = "copied";
    Select(C::kNotes, {0});
    QTest::keyClick(&Table(), Qt::Key_C, Qt::ControlModifier);
    std::string text;
    ASSERT_TRUE(AppUtil::PasteTextFromClipboard(text));
    EXPECT_EQ(text, "copied");
}

TEST_P(ManageWindowTest, ColumnLayoutPersistsAcrossWindows) {
    // Moving kNotes to visual position 1 and widening the description column are both saved when
    // the window closes.
    Table().Header().moveSection(Table().Header().visualIndex(C::kNotes), 1);
    Table().setColumnWidth(C::kDescription, 233);
    CloseWindow();
    EXPECT_TRUE(frame_.isNull());
    EXPECT_EQ(GetProfileString(CatalogListCtrl::kWidthKey, {}),
              "200 110 85 100 233 100 100 100 100 100 100 50 150 150 150 150");
    // The order lists the logical columns by visual position, so the 14 in second place is kNotes
    // moved next to column 0.
    EXPECT_EQ(GetProfileString(CatalogListCtrl::kOrderKey, {}),
              "0 14 1 2 3 4 5 6 7 8 9 10 11 12 13 15");
    box_.reset();
    OpenWindow();
    EXPECT_EQ(Table().columnWidth(C::kDescription), 233);
    EXPECT_EQ(Table().Header().visualIndex(C::kNotes), 1);

    // A damaged order is ignored; short width lists keep the defaults for the rest.
    CloseWindow();
    box_.reset();
    // "3 3 3" repeats one column and names only three, so it is ignored and the default order
    // returns. The width list "90" sets only the first column and leaves the rest at their
    // defaults, such as 110 for the status column.
    WriteProfileString(CatalogListCtrl::kOrderKey, "3 3 3");
    WriteProfileString(CatalogListCtrl::kWidthKey, "90");
    OpenWindow();
    EXPECT_EQ(Table().Header().visualIndex(C::kNotes), C::kNotes);
    EXPECT_EQ(Table().columnWidth(C::kFileName), 90);
    EXPECT_EQ(Table().columnWidth(C::kStatus), 110);
}

TEST_P(ManageWindowTest, DeletingRowsAsksOnlyWhenEverythingWithEditsGoes) {
    ASSERT_TRUE(Drop({Sound("a.wav"), Sound("b.wav"), Sound("c.wav")}));
    Table().setFocus();
    // One row among several goes without a question.
    Select(C::kFileName, {1});
    // Deleting one of three rows with the Delete key shows no message box.
    QTest::keyClick(&Table(), Qt::Key_Delete);
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(seams_.boxes.empty());
    EXPECT_EQ(View().Strip().GetRowCount(), 2);

    // Everything, with edits pending: asked; No keeps the rows.
    box_->SetPending(true);
    Select(C::kFileName, {0, 1});
    seams_.boxAnswer = MessageAnswer::No;
    View().DeleteSelectedRows();
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "Delete all rows in the table?");
    EXPECT_EQ(seams_.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(Rows(), 2);
    seams_.boxAnswer = MessageAnswer::Yes;
    // The second call is answered Yes. It empties the table and the strip, clears the pending
    // flag, disables the button and brings back the tip.
    View().DeleteSelectedRows();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Table().rowCount(), 0);
    EXPECT_EQ(View().Strip().GetRowCount(), 0);
    EXPECT_FALSE(box_->IsPending());
    EXPECT_FALSE(frame_->UpdateButton().isEnabled());
    EXPECT_TRUE(frame_->Tip().HasContent());
}

TEST_P(ManageWindowTest, DeletingSelectedRowsWithoutACurrentCellDropsAsManyStripRows) {
    ASSERT_TRUE(Drop({Sound("a.wav"), Sound("b.wav"), Sound("c.wav"), Sound("d.wav")}));
    // The rows are selected through their flags with the selection cleared, so there is no current
    // cell. Deletion must still follow the flags and remove the same number of strip rows.
    Table().ClearSelection();
    Row(0).selected = true;
    Row(2).selected = true;
    ASSERT_EQ(Table().GetCurrentRow(), -1);
    View().DeleteSelectedRows();
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Table().rowCount(), 2);
    EXPECT_EQ(View().Strip().GetRowCount(), 2);
    EXPECT_THAT(host_.calls, ElementsAre("play ")); // the preview stops first

    // The emptied table shows its tip again.
    Row(0).selected = Row(1).selected = true;
    View().DeleteSelectedRows();
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(frame_->Tip().HasContent());
}

TEST_P(ManageWindowTest, PlayAndLoopGoThroughThePreviewAndShowOnTheStrip) {
    const std::string a = Sound("a.wav");
    ASSERT_TRUE(Drop({a, Sound("b.wav")}));
    Select(C::kDescription, {0});
    Table().setFocus();
    // Space on the table plays the file in the current row, row 0, through the preview host.
    QTest::keyClick(&Table(), Qt::Key_Space);
    EXPECT_THAT(host_.calls, ElementsAre("play " + a));
    // As the test reads the strip, the first argument picks the play or loop button and the second
    // picks the row.
    HeaderButtonCtrl* play = View().Strip().GetButtonAt(0, 0);
    HeaderButtonCtrl* loop = View().Strip().GetButtonAt(1, 0);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(play->isChecked());
    EXPECT_FALSE(loop->isChecked());
    // Clicking loop on row 0 plays the file in a loop, unchecks row 0's play button and leaves row
    // 1's loop button alone.
    loop->click();
    EXPECT_EQ(host_.calls.back(), "loop " + a);
    EXPECT_FALSE(View().Strip().GetButtonAt(0, 0)->isChecked());
    EXPECT_TRUE(View().Strip().GetButtonAt(1, 0)->isChecked());
    EXPECT_FALSE(View().Strip().GetButtonAt(1, 1)->isChecked());

    // A double click on the file name opens the editor.
    EXPECT_TRUE(Table().OnCellDblClick(C::kFileName, 0, false, false));
    EXPECT_THAT(host_.opened, ElementsAre(a));
}

TEST_P(ManageWindowTest, AnUpdateCataloguesTheRowsAndRefusesChangesMeanwhile) {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(Sound("long" + std::to_string(i) + ".wav", "-r 44100 -c 2 -b 16", 4));
    const std::string damaged = TextFile("broken.wav", "RIFF????WAVEjunk");
    files.push_back(damaged);
    ASSERT_TRUE(Drop(files));
    for (int i = 0; i < 4; ++i)
        Row(i).allVariations = true;
    const std::string late = Sound("late.wav");
    Table().setFocus();
    Select(C::kNotes, {0});
    // The clipboard is filled before the update starts, so the Ctrl+V below has text to paste. The
    // notes staying empty shows that the paste was refused.
    ASSERT_TRUE(AppUtil::CopyTextToClipboard("pasted"));
    frame_->UpdateButton().click();
    ASSERT_TRUE(box_->IsRunning());
    EXPECT_EQ(frame_->UpdateButton().text(), "Stop Updating MyTambrel");
    EXPECT_FALSE(frame_->TreeView().isEnabled());

    // Drops, pastes, rows from the controller and mouse selection are refused meanwhile.
    EXPECT_FALSE(Drop({late}));
    EXPECT_EQ(frame_->StatusText(), CatalogListView::kBusyText);
    SoundFileObj record;
    record.path = late;
    // A row from the controller during the update is dropped as well: the count stays at 5.
    frame_->AddUpdateItem(record, true, false);
    EXPECT_EQ(Rows(), 5);
    QTest::keyClick(&Table(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Row(0).record.notes, "");
    std::string text = "x";
    EXPECT_FALSE(Table().CommitCellText(C::kNotes, 0, text, 0, 0));
    EXPECT_EQ(Row(0).record.notes, "");
    // The mouse press is reported as handled, yet row 1 does not become selected while the update
    // runs.
    EXPECT_TRUE(Table().OnCellLButtonDown(C::kNotes, 1, false, false));
    EXPECT_FALSE(Row(1).selected);

    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    // The one file that could not be updated is the damaged one. It ends in the error state and
    // stays out of the catalog.
    EXPECT_EQ(frame_->StatusText(), "Update Completed: 1 file could not be updated");
    EXPECT_EQ(frame_->UpdateButton().text(), "Start Updating MyTambrel");
    EXPECT_TRUE(frame_->TreeView().isEnabled());
    EXPECT_EQ(frame_->Progress(), nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Row(i).state, C::kWithVariants) << i;
        EXPECT_TRUE(catalog_->IsInCatalog(files[i])) << i;
    }
    EXPECT_EQ(Row(4).state, C::kError);
    EXPECT_FALSE(catalog_->IsInCatalog(damaged));
    // The rows may change again.
    EXPECT_TRUE(Drop({late}));
    EXPECT_EQ(Rows(), 6);
}

// The update button clicked as a mouse does: start, then stop while the analysis threads are
// held mid-file, then a second click while the stop is on its way.
TEST_P(ManageWindowTest, TheStopButtonEndsTheUpdateAfterTheFilesInHandAndSaysSo) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(Sound("s" + std::to_string(i) + ".wav"));
    ASSERT_TRUE(Drop(files));
    // The gate holds the analysis of these files until it is opened. Two analysis threads let two
    // files be in hand at once.
    GatedAnalyser gate(files);
    box_->Task().SetAnalyser(gate.Analyser());
    box_->Task().SetAnalysisThreads(2);
    QPushButton& button = frame_->UpdateButton();
    // The click point is mapped into the frame and sent to the frame's window, so the press
    // reaches whatever widget is there. That is also why a click on the disabled button does
    // nothing.
    const QPoint at = button.mapTo(frame_.data(), button.rect().center());
    auto click = [&] { QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {}, at); };

    gate.Open(2);
    click();
    ASSERT_TRUE(box_->IsRunning());
    EXPECT_EQ(button.text(), "Stop Updating MyTambrel");
    // The stop is clicked once row 1 is catalogued and the gate reports Entered(2).
    ASSERT_TRUE(PumpUntil([&] { return Row(1).state == C::kInCatalog && gate.Entered(2); }));
    click();
    EXPECT_FALSE(button.isEnabled());
    click(); // on the greyed button: nothing
    // Once the gate is opened for all six, the run still stops: only the first two files are
    // stored, and the status line counts 2 of 6.
    gate.Open(6);
    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));

    EXPECT_EQ(frame_->StatusText(), "Update Stopped after 2 of 6 files");
    EXPECT_EQ(button.text(), "Start Updating MyTambrel");
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(frame_->TreeView().isEnabled());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(catalog_->IsInCatalog(files[i]), i < 2) << i;
}

TEST_P(ManageWindowTest, ClosingDuringAnUpdateAsksAndYesStopsTheWorkerFirst) {
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(Sound("long" + std::to_string(i) + ".wav", "-r 44100 -c 2 -b 16", 4));
    ASSERT_TRUE(Drop(files));
    for (int i = 0; i < 6; ++i)
        Row(i).allVariations = true;
    box_->BeginUpdate();
    ASSERT_TRUE(box_->IsRunning());

    // No keeps the window open and the update running. The question defaults to No.
    seams_.boxAnswer = MessageAnswer::No;
    frame_->close();
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "You are currently indexing audio files.\nDo you want to stop?");
    EXPECT_EQ(seams_.boxes[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(box_->IsRunning());

    seams_.boxAnswer = MessageAnswer::Yes;
    bool workerStoppedFirst = false;
    // The destroyed handler records whether the worker had already stopped when the window was
    // deleted. This is the order the test requires.
    QObject::connect(frame_.data(), &QObject::destroyed,
                     [&] { workerStoppedFirst = !box_->Task().IsRunning(); });
    frame_->close();
    EXPECT_EQ(seams_.boxes.size(), 2u);
    // This is checked right after close returns, so answering Yes stops the worker before close
    // returns.
    EXPECT_FALSE(box_->Task().IsRunning());
    EXPECT_TRUE(WaitUntil([&] { return frame_.isNull(); }));
    EXPECT_TRUE(workerStoppedFirst);
    EXPECT_THAT(controller_.calls, testing::Contains("close"));
}

TEST_P(ManageWindowTest, ClosingWithEditsNotStoredAsksWithNoAsTheDefault) {
    ASSERT_TRUE(Drop({Sound("a.wav")}));
    // Pending edits, even without a running update, make closing ask first.
    box_->SetPending(true);
    seams_.boxAnswer = MessageAnswer::No;
    frame_->close();
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "Close without completing the update?");
    EXPECT_EQ(seams_.boxes[0].defaultButton, MessageAnswer::No);
    EXPECT_TRUE(frame_->isVisible());
    seams_.boxAnswer = MessageAnswer::Yes;
    frame_->close();
    // After Yes, the window is deleted later rather than during close, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return frame_.isNull(); }));
}

TEST_P(ManageWindowTest, AWindowDeletedWithoutClosingIsForgottenByItsBox) {
    ASSERT_TRUE(Drop({Sound("a.wav")}));
    // Deleting the window without closing it must clear the box's pointer to it, while the rows
    // stay with the box.
    delete frame_.data();
    EXPECT_EQ(box_->Window(), nullptr);
    EXPECT_EQ(box_->Items().size(), 1u); // the rows stay with the box
    // With no window, this call is expected to return without error.
    box_->RefreshPlayButtons();          // reaches no window
}

// A busy loop elsewhere (an export, a category move) turns away every close while it pumps:
// a close the user already agreed to must still happen once the loop is over.
TEST_P(ManageWindowTest, AnAgreedCloseThatMeetsABusyLoopStillClosesTheWindow) {
    // The first pass closes the window, so the second pass opens a new one before its close.
    for (bool ownLoop : {false, true}) {
        SCOPED_TRACE(ownLoop ? "after the window's own loop" : "after the box agreed");
        if (!frame_) {
            ASSERT_NO_FATAL_FAILURE(OpenWindow());
        }
        if (ownLoop) {
            // The close is requested inside the window's own modal state and held until
            // EndModalState.
            frame_->BeginModalState();
            frame_->close();
            frame_->EndModalState();
        } else {
            frame_->close();
        }
        ASSERT_TRUE(frame_->isVisible()); // the close is on its way
        // This pumps the way a busy loop elsewhere does. The agreed close must then complete once
        // the loop is over.
        AppUtil::PumpMessages(nullptr);
        ASSERT_TRUE(PumpUntil([&] { return frame_.isNull() || !frame_->isVisible(); }));
        // Deferred deletes are sent so that the window is gone before the box is reset for the
        // next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        box_.reset();
    }
}

TEST_P(ManageWindowTest, ACloseDuringTheWindowsOwnLoopWaitsForItsEnd) {
    frame_->BeginModalState();
    frame_->close();
    // While the modal state lasts, the close is only recorded. The window stays visible until
    // EndModalState, after which it is deleted.
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(frame_->IsCloseRequested());
    frame_->EndModalState();
    EXPECT_TRUE(WaitUntil([&] { return frame_.isNull(); }));
}

TEST_P(ManageWindowTest, TheFileListShowsAudioFilesWithMarksAndSorts) {
    // Only small is dropped and updated, so in the listing it alone carries the catalogued mark.
    const std::string small = Sound("list/b-small.wav", "-r 8000 -c 1 -b 16", 1);
    const std::string big = Sound("list/a-big.WAV", "-r 8000 -c 1 -b 16", 3);
    const std::string aiff = Sound("list/c-mid.aiff", "-r 8000 -c 1 -b 16", 2);
    TextFile("list/notes.txt", "not listed");
    ASSERT_TRUE(Drop({small}));
    box_->BeginUpdate();
    ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));

    CatalogFileListCtrl& list = frame_->FileListView().List();
    list.ShowFolder(folder_.Path("sounds/list"));
    // Three rows: the .txt file is left out and the upper-case .WAV is kept.
    ASSERT_EQ(list.rowCount(), 3);
    auto names = [&] {
        std::vector<std::string> shown;
        for (int r = 0; r < list.rowCount(); ++r)
            shown.push_back(list.ItemText(r));
        return shown;
    };
    // Before any sort the rows run a-big, b-small, c-mid.
    EXPECT_THAT(names(), ElementsAre("a-big.WAV", "b-small.wav", "c-mid.aiff"));
    EXPECT_EQ(list.item(1, 0)->data(CFileListCtrl::kIconRole).toInt(), 0); // catalogued
    // Row 0 is a-big, not catalogued, with icon 2. Row 1 is b-small, catalogued, with icon 0.
    EXPECT_EQ(list.item(0, 0)->data(CFileListCtrl::kIconRole).toInt(), 2);
    EXPECT_EQ(list.item(0, 5)->text(), "0:03.0");
    EXPECT_EQ(list.horizontalHeaderItem(4)->text(), "Sample Rate");

    // The first click on a column sorts ascending, a second click on the same column sorts
    // descending, and a click on another column starts ascending again.
    list.SortByColumn(1); // size, ascending
    EXPECT_THAT(names(), ElementsAre("b-small.wav", "c-mid.aiff", "a-big.WAV"));
    EXPECT_FALSE(list.Descending());
    list.SortByColumn(1); // again: descending
    EXPECT_THAT(names(), ElementsAre("a-big.WAV", "c-mid.aiff", "b-small.wav"));
    EXPECT_TRUE(list.Descending());
    list.SortByColumn(5); // another column starts ascending
    EXPECT_THAT(names(), ElementsAre("b-small.wav", "c-mid.aiff", "a-big.WAV"));
    // After the sort by column 5, b-small is in row 0 and its catalogued icon has moved with it.
    EXPECT_EQ(list.item(0, 0)->data(CFileListCtrl::kIconRole).toInt(), 0); // marks follow

    // Double click adds a file once.
    View().ClearTable();
    list.ActivateRow(2);
    // Activating a-big's row twice lists it only once.
    list.ActivateRow(2);
    EXPECT_THAT(Paths(), ElementsAre(big));
}

TEST_P(ManageWindowTest, DraggingFromThePanesAddsRowsOnlyOverTheTable) {
    const std::string a = Sound("drag/a.wav");
    const std::string b = Sound("drag/b.wav");
    const std::string c = Sound("drag/c.wav");
    Sound("drag/sub/d.wav");
    // The window is made large enough for the table's viewport to give a drop point inside the
    // window.
    frame_->resize(900, 600);
    QApplication::processEvents();
    CatalogFileListCtrl& list = frame_->FileListView().List();
    list.ShowFolder(folder_.Path("sounds/drag"));
    ASSERT_EQ(list.rowCount(), 3);
    ASSERT_TRUE(Drop({b}));
    list.selectAll();
    QWidget* rows = Table().viewport();
    const QPoint overTable = rows->mapToGlobal(rows->rect().center());
    const QPoint elsewhere = frame_->mapToGlobal(QPoint(-50, -50));

    list.Drag().Begin(&list, QPixmap(), elsewhere);
    // A drag that ends outside the table is refused and adds no rows.
    EXPECT_FALSE(list.Drag().End(elsewhere));
    EXPECT_EQ(Rows(), 1);
    list.Drag().Begin(&list, QPixmap(), overTable);
    ASSERT_TRUE(list.Drag().End(overTable));
    // b is already listed, so only a and c are appended after it, in the list's order. The sub
    // folder's d.wav is not among the listed files.
    list.DropSelectedFiles();
    EXPECT_THAT(Paths(), ElementsAre(b, a, c));
    EXPECT_EQ(Table().GetTopIndex(), 0);

    // A folder from the tree is scanned.
    View().ClearTable();
    // A folder dropped from the tree is scanned once, which brings in the d.wav that the file list
    // did not show.
    frame_->TreeView().Tree().DropFolder(folder_.Path("sounds/drag/sub/"));
    EXPECT_EQ(scans_, 1);
    EXPECT_THAT(Paths(), ElementsAre(folder_.Path("sounds/drag/sub/d.wav")));
}

TEST_P(ManageWindowTest, TheRememberedFolderRoundTrips) {
    struct Case {
        const char* selected;
        const char* stored;
    };
    // A path ending in "/" is kept, a file path gives its folder with a trailing "/", "/" stays
    // "/", and "/file" is kept whole.
    for (const Case& c : {Case{"/home/user/sounds/", "/home/user/sounds/"},
                          Case{"/home/user/sounds/kick.wav", "/home/user/sounds/"},
                          Case{"/", "/"}, Case{"/file", "/file"}})
        EXPECT_EQ(CatalogFileTreeView::FolderToRemember(c.selected), c.stored) << c.selected;

    const std::string folder = folder_.Path("sounds/kept") + "/";
    Sound("kept/x.wav");
    // Selecting the folder in the tree is what gets saved under kPathKey when the window closes.
    ASSERT_NE(frame_->TreeView().Tree().SelectPath(folder, true), nullptr);
    CloseWindow();
    EXPECT_EQ(GetSettingText(CatalogFileTreeView::kPathKey), folder);
    box_.reset();
    OpenWindow();
    EXPECT_EQ(frame_->TreeView().Tree().GetSelectedPath(), folder);
    // The reopened window selects the saved folder again, and its file list shows the one sound
    // placed there.
    EXPECT_EQ(frame_->FileListView().List().rowCount(), 1);
}

TEST_P(ManageWindowTest, ProgressShowsInTheStatusBarAndGoes) {
    // The bar and its text are created on the first call with progress on, with the bar to the
    // right of the text. A later call only changes the value.
    frame_->ShowProgress(true, "Updating 1 of 3 (add)", 40);
    ASSERT_NE(frame_->Progress(), nullptr);
    EXPECT_EQ(frame_->Progress()->value(), 40);
    EXPECT_EQ(frame_->ProgressText()->text(), "Updating 1 of 3 (add)");
    EXPECT_GT(frame_->Progress()->x(), frame_->ProgressText()->x());
    frame_->ShowProgress(true, "Updating 1 of 3 (add)", 70);
    EXPECT_EQ(frame_->Progress()->value(), 70);
    // Turning progress off removes both widgets, so both accessors then return null.
    frame_->ShowProgress(false, {}, 0);
    EXPECT_EQ(frame_->Progress(), nullptr);
    EXPECT_EQ(frame_->ProgressText(), nullptr);
}

INSTANTIATE_ON_SQLITE(ManageWindowTest);

} // namespace
