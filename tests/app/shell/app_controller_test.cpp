// The controller: the main list kept in step with catalog edits, previews, the boxes and the
// close-down.
#include "app/app_controller.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <fstream>
#include <functional>
#include <utility>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_util.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "collection/catalog_db.h"
#include "collection/sound_category_tree.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/app/shell/controller_fixtures.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "tests/audio/engine/hand_clock_fixture.h"
#include "tests/collection/db/failing_calls.h"
#include "tests/support/sox_files.h"

namespace {

using testing::ElementsAre;

TEST_F(ControllerTest, CatalogChangesUpdateRemoveOrAppendRowsOfTheShownSelection) {
    // Whether the file under test already has a row in the main list before the change arrives.
    enum Listed { kNotListed, kListed };
    // The effect expected on the list once the queued change is applied.
    enum Expect { kNothing, kRemoved, kUpdated, kAppended };
    struct Case {
        const char* name;
        // A shownClass of -1 means nothing is shown, while 0 is the root, which covers every
        // class.
        int shownClass;
        const char* shownCategory;
        const char* shownSub;
        Listed listed;
        // present puts 1 or 0 into the queued entry; 0 marks a file gone from the catalog.
        bool present;
        int cls;
        const char* category;
        const char* sub;
        Expect expect;
    };
    // Matching ignores case for the category and sub-category but not for the path. An empty
    // category or sub-category in the shown selection takes in any value.
    const Case cases[] = {
        {"nothing shown: a listed row goes", -1, "", "", kListed, true, 1, "Animals", "", kRemoved},
        {"nothing shown: nothing is appended", -1, "", "", kNotListed, true, 1, "Animals", "",
         kNothing},
        {"the root shows every class: appended", 0, "", "", kNotListed, true, 2, "Animals", "",
         kAppended},
        {"the root shows every class: updated", 0, "", "", kListed, true, 3, "Other", "", kUpdated},
        {"same category: updated", 1, "Animals", "", kListed, true, 1, "Animals", "Dogs", kUpdated},
        {"category differing in case only: updated", 1, "Animals", "", kListed, true, 1, "animals",
         "", kUpdated},
        {"re-filed elsewhere: removed", 1, "Animals", "", kListed, true, 1, "Vehicles", "",
         kRemoved},
        {"removed from the catalog: removed", 1, "Animals", "", kListed, false, 1, "Animals", "",
         kRemoved},
        {"filed here: appended", 1, "Animals", "", kNotListed, true, 1, "Animals", "Cats",
         kAppended},
        {"filed here in other case: appended", 1, "Animals", "Dogs", kNotListed, true, 1, "ANIMALS",
         "dogs", kAppended},
        {"removed and not listed: nothing", 1, "Animals", "", kNotListed, false, 1, "Animals", "",
         kNothing},
        {"other sub-category: nothing", 1, "Animals", "Dogs", kNotListed, true, 1, "Animals",
         "Cats", kNothing},
        {"other class: nothing", 1, "Animals", "", kNotListed, true, 2, "Animals", "", kNothing},
        {"whole class shown: appended", 1, "", "", kNotListed, true, 1, "Anything", "", kAppended},
        {"whole class shown, other class: removed", 1, "", "", kListed, true, 3, "Anything", "",
         kRemoved},
    };
    // The fake list records each insertion, removal and refresh, so the case can check which one
    // happened.
    FakeResultsList& list = MainList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are then set by hand below, so each case starts from the same known list.
        controller.ShowCategory(c.shownClass, c.shownCategory, c.shownSub, false);
        // Clears what the previous case and this ShowCategory recorded.
        list.inserted.clear();
        list.removed.clear();
        list.refreshes.clear();
        // Two rows before the one under test, so a removal has an index to report.
        list.rows.Add(Record(1, "/s/first.wav", c.shownClass, c.shownCategory), {}, 0, 0, 0, 0);
        list.rows.Add(Record(2, "/s/second.wav", c.shownClass, c.shownCategory), {}, 0, 0, 0, 0);
        if (c.listed == kListed)
            list.rows.Add(Record(7, "/s/test.WAV", c.shownClass, c.shownCategory), {}, 0, 0, 0, 0);
        // A file whose path differs in case only is another file: its row is left alone.
        list.rows.Add(Record(8, "/s/Test.wav", c.shownClass, c.shownCategory), {}, 0, 0, 0, 0);
        const int before = list.rows.Count();
        // The catalog gave the file a new id when it was stored again.
        SoundFileObj changed = Record(9, "/s/test.WAV", c.cls, c.category, c.sub);
        changed.description = "changed";
        controller.ChangeQueue().Add(changed, {}, 0, 0, c.present ? 1 : 0, 0);

        controller.ApplyCatalogChanges();

        // The queue is drained whatever the outcome.
        EXPECT_EQ(controller.ChangeQueue().Count(), 0);
        switch (c.expect) {
        case kNothing:
            EXPECT_EQ(list.rows.Count(), before);
            // An unchanged list gets no refresh.
            EXPECT_TRUE(list.refreshes.empty());
            break;
        case kRemoved:
            EXPECT_EQ(list.rows.Count(), before - 1);
            // A removal refreshes from the removed row's index, 2.
            EXPECT_THAT(list.refreshes, ElementsAre(2));
            break;
        case kUpdated:
            EXPECT_EQ(list.rows.Count(), before);
            // Only the row at index 2 takes the change. Index 3, whose path differs only in case,
            // keeps its empty description.
            EXPECT_EQ(list.rows.Entry(2).file.description, "changed");
            EXPECT_EQ(list.rows.Entry(3).file.description, "");
            EXPECT_EQ(list.rows.Entry(3).file.path, "/s/Test.wav");
            // An update or append records -1 rather than a row index.
            EXPECT_THAT(list.refreshes, ElementsAre(-1));
            break;
        case kAppended:
            EXPECT_EQ(list.rows.Count(), before + 1);
            // The appended row keeps the path exactly as queued.
            EXPECT_THAT(list.inserted, ElementsAre("/s/test.WAV"));
            EXPECT_THAT(list.refreshes, ElementsAre(-1));
            break;
        }
        list.rows.Clear();
    }
}

TEST_F(ControllerTest, RefreshStartsAtTheFirstRemovedRowOrOneAboveALaterLowerOne) {
    struct Case {
        const char* name;
        // Worked cases: {3, 1} starts at 0, one above the later lower row 1. {1, 3} stays at 1.
        // {2, 0} goes to 0 and no lower.
        std::vector<int> removed; // row indices at queue time, in queue order
        int start;
    };
    const Case cases[] = {
        {"one row", {2}, 2},
        {"a lower row later", {3, 1}, 0},
        {"a higher row later", {1, 3}, 1},
        {"the first row later", {2, 0}, 0},
    };
    FakeResultsList& list = MainList();
    controller.ShowCategory(1, "Animals", "", false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.rows.Clear();
        list.refreshes.clear();
        std::vector<SoundFileObj> files;
        // Five rows with ids 1 to 5. files[i] is the record shown at row i.
        for (int i = 0; i < 5; ++i) {
            files.push_back(Record(i + 1, "/s/" + std::to_string(i) + ".wav", 1, "Animals"));
            list.rows.Add(files.back(), {}, 0, 0, 0, 0);
        }
        for (int r : c.removed)
            controller.ChangeQueue().Add(files[r], {}, 0, 0, 0, 0);
        // One apply handles every queued removal and records exactly one refresh.
        controller.ApplyCatalogChanges();
        EXPECT_THAT(list.refreshes, ElementsAre(c.start));
    }
}

TEST_F(ControllerTest, PlayedPathsMarkAppendedRows) {
    FakeResultsList& list = MainList();
    controller.ShowCategory(1, "", "", false);
    controller.MarkPlayed("/s/played.wav");
    // Marking the same path twice is harmless.
    controller.MarkPlayed("/s/played.wav");
    EXPECT_TRUE(controller.WasPlayed("/s/played.wav"));
    // A path differing only in case was not played.
    EXPECT_FALSE(controller.WasPlayed("/s/PLAYED.wav")); // exact comparison
    controller.ChangeQueue().Add(Record(1, "/s/played.wav", 1, "A"), {}, 0, 0, 1, 0);
    controller.ChangeQueue().Add(Record(2, "/s/other.wav", 1, "A"), {}, 0, 0, 1, 0);
    controller.ApplyCatalogChanges();
    // One mark per appended row, in queue order: the played file's row is marked, the other is
    // not.
    EXPECT_THAT(list.marks, ElementsAre(true, false));
}

TEST_F(ControllerTest, QueryCloseAsksEveryBoxOnceInOrderAndStopsAtTheFirstRefusal) {
    struct Case {
        const char* name;
        // A 1-based index into the factory's editor boxes.
        int refusingEditor; // 0: none
        bool closes;
        // With every box agreeing, the editors are asked in opening order, then the searches, then
        // the clipboard is freed. A refusal stops the asking at once.
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"all agree",
         0,
         true,
         {"editor1 asked", "editor2 asked", "editor3 asked", "search1 asked", "search2 asked",
          "clipboard freed"}},
        {"the second editor refuses", 2, false, {"editor1 asked", "editor2 asked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own controller, log and factory. theController points at this
        // controller so the boxes reach it, and it is restored at the end of the case.
        ShellLog caseLog;
        FakeFactory caseFactory(caseLog);
        AppController owner;
        theController = &owner;
        owner.SetToolWindowFactory(&caseFactory);
        for (const char* path : {"/a.wav", "/b.wav", "/c.wav"})
            ASSERT_TRUE(owner.OpenFile(path));
        owner.OpenTextSearch("dog");
        owner.OpenSimilarSearch(SoundSignature());
        if (c.refusingEditor != 0)
            caseFactory.editorBoxes[c.refusingEditor - 1]->agrees = false;
        // Drops the open lines so only the close-down is compared.
        caseLog.lines.clear();

        EXPECT_EQ(owner.QueryClose(), c.closes);

        std::vector<std::string> asked;
        // Deletions are left out here; they come later, from posted events.
        for (const auto& line : caseLog.lines)
            if (line.find("deleted") == std::string::npos)
                asked.push_back(line);
        EXPECT_EQ(asked, c.asked);
        // After the second editor refuses, the first is gone and the second and third stay, hence
        // 2. Both searches also stay.
        EXPECT_EQ(owner.EditorBoxes().size(), c.closes ? 0u : 2u);
        EXPECT_EQ(owner.SearchBoxLinks().size(), c.closes ? 0u : 2u);
        // Boxes that agreed are deleted once their handlers have returned.
        EXPECT_EQ(std::count(caseLog.lines.begin(), caseLog.lines.end(), "editor1 deleted"), 0);
        // In both cases the first editor agreed, so its deletion waits for the posted events.
        RunPostedEvents();
        EXPECT_EQ(std::count(caseLog.lines.begin(), caseLog.lines.end(), "editor1 deleted"), 1);
        theController = &controller;
    }
}

TEST_F(ControllerTest, EditorsOpenOnceAndAFailedOpenClosesItsBox) {
    ASSERT_TRUE(controller.OpenFile("/a.wav"));
    ASSERT_TRUE(controller.OpenFile("/a.wav")); // already open: activated
    // From here the factory's boxes fail to open. The box for /b.wav is made, then closed, and its
    // deletion waits for posted events.
    factory.editorsOpen = false;
    EXPECT_FALSE(controller.OpenFile("/b.wav"));
    EXPECT_EQ(controller.EditorBoxes().size(), 1u);
    SoundFileObj remote = Record(3, "http://host/x.wav", 1, "A");
    SoundVariantObj octave;
    octave.sampleRate = 88200;
    factory.editorsOpen = true;
    // Opened the first time, the remote record's box is logged with 12 semitones for the 88200
    // variant.
    EXPECT_TRUE(controller.OpenRecordInEditor(remote, octave, true));
    // The second open activates the same box and sets its semitones again.
    EXPECT_TRUE(controller.OpenRecordInEditor(remote, octave, true));
    RunPostedEvents();
    EXPECT_THAT(log.lines,
                ElementsAre("editor1 open /a.wav", "editor1 activated", "editor2 open /b.wav",
                            "editor3 remote http://host/x.wav 12", "editor3 activated",
                            "editor3 semitones 12", "editor2 deleted"));
}

TEST_F(ControllerTest, ABoxClosingInsideItsOwnHandlerIsDeletedLater) {
    ASSERT_TRUE(controller.OpenFile("/a.wav"));
    FakeEditorBox* box = factory.editorBoxes[0];
    // As a window's own close handler would: the box must outlive the call.
    EXPECT_TRUE(box->Close(true));
    // The box is still usable after closing itself.
    EXPECT_EQ(box->Path(), "/a.wav");
    EXPECT_TRUE(controller.EditorBoxes().empty());
    controller.CloseEditorWindow(box); // not listed any more: ignored
    RunPostedEvents();
    // The box was asked once and deleted only after the posted events ran.
    EXPECT_THAT(log.lines, ElementsAre("editor1 open /a.wav", "editor1 asked", "editor1 deleted"));
}

TEST_F(ControllerTest, WindowsNotBuiltYetSaySoInsteadOfOpening) {
    // No factory is set, so nothing can be built. The global is pointed here and restored
    // afterwards.
    AppController bare;
    theController = &bare;
    bare.OpenTextSearch("x");
    bare.ShowManageWindow(nullptr);
    EXPECT_FALSE(bare.OpenFile("/a.wav"));
    EXPECT_TRUE(bare.SearchBoxLinks().empty());
    // No manage window was made.
    EXPECT_EQ(bare.ManageBox(), nullptr);
    theController = &controller;
}

TEST_F(ControllerTest, RemoteTasksSeeTheOpenWindows) {
    controller.OpenTextSearch("a");
    controller.OpenTextSearch("b");
    // The stand-ins implement none of the remote interfaces.
    EXPECT_TRUE(controller.SearchBoxes().empty());
    EXPECT_TRUE(controller.ResultLists().empty());
    EXPECT_TRUE(controller.Editors().empty());
    // The links themselves are kept, even though none of them implements a remote interface.
    EXPECT_EQ(controller.SearchBoxLinks().size(), 2u);
}

TEST_F(ControllerTest, SettingsComeBackAsTheyWereSaved) {
    controller.CorrectDC = false;
    controller.SaveTambrelFields = false;
    controller.SaveMultiPitch = false;
    controller.SavePath = "/home/u/Klänge/";
    controller.MainTabular = false;
    controller.ShowTips = false;
    // Saved through the stored settings and read back by a second controller. The non-ASCII folder
    // must survive the trip.
    controller.SaveSettings();
    AppController other;
    other.LoadSettings();
    EXPECT_FALSE(other.CorrectDC);
    EXPECT_FALSE(other.SaveTambrelFields);
    EXPECT_FALSE(other.SaveMultiPitch);
    EXPECT_EQ(other.SavePath, "/home/u/Klänge/");
    EXPECT_FALSE(other.MainTabular);
    EXPECT_FALSE(other.ShowTips);
}

TEST_F(ControllerTest, TheSaveAsDialogKeepsItsFolderAndFieldsChoiceInTheController) {
    class Answering : public FakeUiSeams {
    public:
        bool FileDialog(QWidget*, FileDialogRequest& request) override {
            // Records the path the dialog was opened with, then plays a filter change to .wav
            // before answering with a path in another folder.
            proposed = request.path;
            auto* extras = request.extras;
            std::string typed = request.path;
            extras->FilterChanged(3, typed);
            static_cast<void>(extras);
            request.path = "/new/place/Take.wav";
            request.filterIndex = 3;
            return true;
        }
        std::string proposed;
    } seams;
    // The stored setting and the controller disagree, so the proposal shows which of the two it
    // used.
    WriteProfileString("SavePath", "/from/settings/");
    controller.SavePath = "/from/controller/";
    std::string path = "/old/Take.wav";
    int channels = 1, rate = 44100, format = 1, encoding = 1;
    bool fields = true;
    ASSERT_TRUE(AppUtil::AskSaveAsPath(nullptr, path, channels, rate, format, fields, encoding));
    // The proposal takes the controller's in-memory folder with the file's name.
    EXPECT_EQ(seams.proposed, "/from/controller/Take.wav");
    // The folder of the answer becomes the controller's save folder.
    EXPECT_EQ(controller.SavePath, "/new/place/");
    EXPECT_EQ(GetSettingText("SavePath"), "/from/settings/"); // stored at close-down only
}

TEST_F(ControllerTest, TheMainPaneShowsTheListAsStoredAndLetsGoOfItBeforeSaving) {
    FakeResultsPane pane(log);
    controller.MainTabular = true;
    // The stored false overrides the controller's true when Startup runs.
    WriteSettingBool("MainTabular", false);
    controller.SetMainPanes(&tree, &pane);
    controller.Startup(); // reads the stored choice: cards
    controller.ToggleTabular();
    EXPECT_TRUE(controller.MainTabular);
    // Closing stores the toggled choice, checked below, and lets go of the main list.
    EXPECT_TRUE(controller.QueryClose());
    // Score and Pitch hidden (mask 9); the list is let go of before it is deleted.
    EXPECT_THAT(log.lines,
                ElementsAre("attach 9", "cards", "table", "focus", "detach", "clipboard freed"));
    EXPECT_TRUE(GetSettingBool("MainTabular"));
    EXPECT_EQ(controller.MainList(), nullptr);
}

TEST_F(ControllerTest, TheTreeListsTheRootAndEveryClassWithTheirCounts) {
    controller.FillCategoryTree();
    // At least the root and three class nodes.
    ASSERT_GE(tree.nodes.size(), 4u);
    EXPECT_EQ(tree.nodes[0].parent, -1);
    // The root's text starts with the name and an opening parenthesis before its count.
    EXPECT_EQ(tree.nodes[0].text.rfind("MyTambrel (", 0), 0u);
    int classes = 0;
    for (const auto& node : tree.nodes)
        if (node.parent == 0) {
            ++classes;
            // Class nodes come in order 1 to 3, each named by SuperCategoryName and given image
            // class − 1.
            EXPECT_EQ(node.text.rfind(SoundCategoryTree::SuperCategoryName(classes), 0), 0u);
            EXPECT_EQ(node.image, classes - 1);
        }
    EXPECT_EQ(classes, 3);
}

TEST_F(ControllerPreviewTest, AClickSwitchesPreviewsAndASecondClickStops) {
    FakeResultsList& main = *factory.mainList;
    FakeResultsList& local = factory.searchBoxes[0]->local;

    // Each call takes the path, a flag, the row's button and a pitch ratio.
    EXPECT_TRUE(controller.AuditionFile(a, false, &playA, 1.0));
    EXPECT_TRUE(playA.isChecked());
    EXPECT_EQ(controller.AuditionPath(), a);

    EXPECT_TRUE(controller.AuditionFile(b, false, &playB, 1.0));
    // Starting b releases a's button: one preview at a time.
    EXPECT_FALSE(playA.isChecked());
    EXPECT_TRUE(playB.isChecked());
    // Both the main list and the search box's own list hear a start and then a stop for a, in that
    // order.
    EXPECT_THAT(Heard(main, a), ElementsAre(true, false));
    EXPECT_THAT(Heard(local, a), ElementsAre(true, false));
    EXPECT_THAT(Heard(main, b), ElementsAre(true));

    // The same path at another pitch is another preview; the lists hear both ratios, so
    // only the row of the playing pitch is marked.
    EXPECT_TRUE(controller.AuditionFile(b, false, &playB, 2.0));
    EXPECT_TRUE(playB.isChecked());
    EXPECT_DOUBLE_EQ(controller.AuditionRatio(), 2.0);
    EXPECT_TRUE(controller.Player().IsPlaying());
    ASSERT_GE(main.plays.size(), 2u);
    // The second-last record is b at ratio 1.0 released, the last is b at 2.0 pressed.
    const auto& released = main.plays[main.plays.size() - 2];
    const auto& pressed = main.plays.back();
    EXPECT_EQ(released.path, b);
    EXPECT_DOUBLE_EQ(released.ratio, 1.0);
    EXPECT_FALSE(released.playing);
    EXPECT_EQ(pressed.path, b);
    EXPECT_DOUBLE_EQ(pressed.ratio, 2.0);
    EXPECT_TRUE(pressed.playing);

    // Clicking the playing row again stops it.
    EXPECT_TRUE(controller.AuditionFile(b, false, &playB, 2.0));
    EXPECT_FALSE(playB.isChecked());
    EXPECT_FALSE(controller.Player().IsPlaying());
    ASSERT_FALSE(main.plays.empty());
    EXPECT_FALSE(main.plays.back().playing);
}

TEST_F(ControllerPreviewTest, APreviewThatCannotStartLeavesItsButtonReleased) {
    // A file that does not exist cannot start. The call fails and its button stays released.
    EXPECT_FALSE(controller.AuditionFile(folder.Path("missing.wav"), false, &playA, 1.0));
    EXPECT_FALSE(playA.isChecked());
    EXPECT_FALSE(controller.Player().IsPlaying());
}

TEST_P(ControllerCatalogTest, EditsKeepTheCountsAndQueueTheirRecords) {
    // The shared per-category file counts that the edits below have to keep in step.
    SoundCategoryTree& counts = theSoundCategoryTree;
    // Going by these counts, Stored files go to class 1 with sub-category Dogs.
    const int animals = counts.FileCount(1, "Animals", "Dogs");
    const int vehicles = counts.FileCount(1, "Vehicles", "Dogs");
    SoundFileObj file = Stored("dog.wav", "Animals");

    // On failure the catalog's messages are printed.
    ASSERT_TRUE(controller_->AddCatalogFile(file, Normal())) << testing::PrintToString(shown());
    EXPECT_EQ(counts.FileCount(1, "Animals", "Dogs"), animals + 1);
    // Adding the same path again replaces it: the counts do not drift.
    ASSERT_TRUE(controller_->AddCatalogFile(file, Normal()));
    EXPECT_EQ(counts.FileCount(1, "Animals", "Dogs"), animals + 1);

    file.category = "Vehicles";
    ASSERT_TRUE(controller_->UpdateCatalogFile(file, nullptr));
    EXPECT_EQ(counts.FileCount(1, "Animals", "Dogs"), animals);
    EXPECT_EQ(counts.FileCount(1, "Vehicles", "Dogs"), vehicles + 1);
    // The tree relabels the node keyed class/category/sub-category.
    EXPECT_THAT(tree_.relabelled, testing::Contains("1/Vehicles/Dogs"));

    ASSERT_TRUE(controller_->RemoveCatalogFile(file));
    EXPECT_EQ(counts.FileCount(1, "Vehicles", "Dogs"), vehicles);
    EXPECT_FALSE(catalog_->IsInCatalog(file.path));
    // A path the catalog does not hold changes nothing.
    EXPECT_TRUE(controller_->RemoveCatalogFile(file));
    EXPECT_TRUE(controller_->UpdateCatalogFile(file, nullptr));

    SoundFileListObj& queue = controller_->ChangeQueue();
    // Four entries: two adds, the update and the removal. The two no-op calls after the removal
    // queued nothing.
    ASSERT_EQ(queue.Count(), 4);
    // value1 is 1 for a stored file and 0 for a removal. The variant comes from Normal(), at
    // 44100.
    EXPECT_EQ(queue.Entry(0).value1, 1);
    EXPECT_EQ(queue.Entry(0).variant.sampleRate, 44100);
    EXPECT_EQ(queue.Entry(2).file.category, "Vehicles");
    EXPECT_EQ(queue.Entry(3).value1, 0);
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(queue.Count(), 0);
}

TEST_P(ControllerCatalogTest, TheTreeShowsCategoriesAndSubCategoriesThatHoldFiles) {
    SoundFileObj dog = Stored("dog.wav", "Animals");
    SoundFileObj cat = Stored("cat.wav", "Animals");
    cat.subcategory = "Cats";
    ASSERT_TRUE(controller_->AddCatalogFile(dog, Normal()));
    ASSERT_TRUE(controller_->AddCatalogFile(cat, Normal()));
    controller_->FillCategoryTree();
    auto find = [&](const std::string& prefix) {
        // Returns the index of the first node whose text starts with the prefix, or -1.
        for (std::size_t i = 0; i < tree_.nodes.size(); ++i)
            if (tree_.nodes[i].text.rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    const int animals = find("Animals (");
    const int dogs = find("Dogs (");
    const int cats = find("Cats (");
    ASSERT_GE(animals, 0);
    ASSERT_GE(dogs, 0);
    ASSERT_GE(cats, 0);
    // A category's parent is its class node, whose parent is the root at index 0.
    const int effects = tree_.nodes[animals].parent;
    EXPECT_EQ(tree_.nodes[effects].parent, 0);
    EXPECT_EQ(tree_.nodes[dogs].parent, animals);
    EXPECT_EQ(tree_.nodes[cats].parent, animals);
    EXPECT_EQ(tree_.nodes[dogs].image, 0);
    // A category's text is its name followed by its count from the count tree.
    const int count = theSoundCategoryTree.FileCount(1, "Animals", "");
    EXPECT_EQ(tree_.nodes[animals].text, "Animals (" + std::to_string(count) + ")");
    int files = 0, sounds = 0;
    catalog_->GetCounts(files, sounds);
    // The root shows the catalog's own file count.
    EXPECT_EQ(tree_.nodes[0].text, "MyTambrel (" + std::to_string(files) + ")");
    // A category without files is left out.
    const SoundCategoryTree& taxonomy = theSoundCategoryTree;
    int empty = 0;
    // Finds the first class-1 category with no files. The ASSERT makes sure one exists, so the
    // final check tests something.
    while (empty < taxonomy.CategoryCount(1) &&
           taxonomy.FileCount(1, taxonomy.CategoryName(1, empty), "") != 0)
        ++empty;
    ASSERT_LT(empty, taxonomy.CategoryCount(1));
    EXPECT_EQ(find(taxonomy.CategoryName(1, empty) + " ("), -1);
}

// Counts the catalog could not give are not shown as none: the root and the classes go
// without a count, the categories already read keep theirs, and the catalog says why.
TEST_P(ControllerCatalogTest, ATreeFilledWhileTheCatalogCannotCountShowsNoCountRatherThanNone) {
    SoundFileObj dog = Stored("dog.wav", "Animals");
    ASSERT_TRUE(controller_->AddCatalogFile(dog, Normal()));
    shown().clear();
    {
        FailingCalls failing;
        // Only the first matching statement fails: the root's count.
        failing.FailOnce("SELECT COUNT(*) FROM AUDIO_FILE");
        controller_->FillCategoryTree();
    }
    EXPECT_EQ(shown(), std::vector<std::string>{FailingCalls::kRefused});
    ASSERT_GE(tree_.nodes.size(), 4u);
    // No parentheses on the root: no count rather than zero.
    EXPECT_EQ(tree_.nodes[0].text, "MyTambrel");
    std::vector<std::string> classes;
    bool animals = false;
    for (const auto& node : tree_.nodes) {
        if (node.parent == 0)
            classes.push_back(node.text);
        animals = animals || node.text.rfind("Animals (", 0) == 0;
    }
    // The class names stand bare, without counts.
    EXPECT_EQ(classes, (std::vector<std::string>{"Effects", "Instruments", "Other"}));
    // Animals still shows a count.
    EXPECT_TRUE(animals);

    // Counted again, it shows the counts.
    controller_->FillCategoryTree();
    EXPECT_EQ(tree_.nodes[0].text.rfind("MyTambrel (", 0), 0u);
}

TEST_P(ControllerCatalogTest, AFailedAddChangesNoCountAndQueuesNothing) {
    const int animals = theSoundCategoryTree.FileCount(1, "Animals", "Dogs");
    // A name of more than 300 characters, which the catalog cannot store.
    SoundFileObj file = Stored(std::string(300, 'x') + ".wav", "Animals");
    EXPECT_FALSE(controller_->AddCatalogFile(file, Normal()));
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", "Dogs"), animals);
    EXPECT_EQ(controller_->ChangeQueue().Count(), 0);
}

// An edit whose look-up of the stored file fails cannot tell what it would replace: it
// changes nothing and says so, and never counts as done. Counting an add in without counting
// the replaced entry out, or a removal as done, would leave the counts off the catalog.
TEST_P(ControllerCatalogTest, AnEditWhoseLookUpFailsChangesNothingAndIsNotDone) {
    SoundFileObj file = Stored("dog.wav", "Animals");
    ASSERT_TRUE(controller_->AddCatalogFile(file, Normal()));
    const int animals = theSoundCategoryTree.FileCount(1, "Animals", "Dogs");
    // A snapshot of the catalog, so each failed edit can be shown to leave it as it was.
    const std::string before = Snapshot();
    // Drains the entry queued by the first add. The queue check below then counts the failed edits
    // alone.
    controller_->ApplyCatalogChanges();
    shown().clear();
    struct Case {
        const char* what;
        std::function<bool()> edit;
    };
    const Case cases[] = {
        {"add",
         [&] {
             SoundFileObj moved = file;
             moved.category = "Vehicles";
             return controller_->AddCatalogFile(moved, Normal());
         }},
        {"update",
         [&] {
             SoundFileObj moved = file;
             moved.category = "Vehicles";
             return controller_->UpdateCatalogFile(moved, nullptr);
         }},
        {"remove", [&] { return controller_->RemoveCatalogFile(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown().clear();
        {
            FailingCalls failing;
            failing.FailOnce("FROM AUDIO_FILE WHERE FILE_NAME");
            EXPECT_FALSE(c.edit());
            // Exactly one statement failed: the look-up.
            EXPECT_EQ(failing.Failed(), 1);
        }
        EXPECT_EQ(shown(), std::vector<std::string>{FailingCalls::kRefused});
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", "Dogs"), animals);
        // Vehicles was never counted in.
        EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Vehicles", "Dogs"), 0);
        EXPECT_EQ(controller_->ChangeQueue().Count(), 0);
    }
    // Once look-ups work again the removal goes through.
    ASSERT_TRUE(controller_->RemoveCatalogFile(file));
}

// A hit opened from a list while the catalog cannot tell whether it still holds the file
// opens as the entry the list read, at its pitch, not as a file outside MyTambrel (whose
// Save would store the header's empty texts over the entry).
TEST_P(ControllerCatalogTest, AHitOpenedWhileTheCatalogCannotTellOpensAsTheListsEntry) {
    ShellLog log;
    FakeFactory factory(log);
    controller_->SetToolWindowFactory(&factory);
    SoundFileObj listed = Stored("a.wav", "Animals");
    ASSERT_TRUE(controller_->AddCatalogFile(listed, Normal()));
    SoundFileObj outside = Stored("b.wav", "Animals"); // never catalogued: no id
    SoundVariantObj higher = Normal()[0];
    // Against the record's 44100, set below, this variant's 88200 is a ratio of 2, logged as 12
    // semitones.
    higher.sampleRate = 88200;
    struct Case {
        const char* name;
        bool refused;
        const SoundFileObj* record;
        std::string opened;
    };
    const Case cases[] = {
        {"the catalog answers", false, &listed, "record " + listed.path + " 12"},
        {"a listed hit, the look-up refused", true, &listed, "record " + listed.path + " 12"},
        {"a file outside, the look-up refused", true, &outside, "open " + outside.path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        FailingCalls calls;
        // Each look-up by file name is refused for the whole case.
        if (c.refused)
            calls.FailEach("WHERE FILE_NAME");
        SoundFileObj record = *c.record;
        record.sampleRate = 44100;
        EXPECT_TRUE(controller_->OpenRecordInEditor(record, higher, false));
        ASSERT_FALSE(log.lines.empty());
        // Drops the editor prefix up to the first space and compares the rest of the first log
        // line.
        EXPECT_EQ(log.lines[0].substr(log.lines[0].find(' ') + 1), c.opened);
        for (EditorBoxLink* box : controller_->EditorBoxes())
            controller_->CloseEditorWindow(box);
        QCoreApplication::processEvents(); // the closed boxes go before the log they write to
    }
    controller_->SetToolWindowFactory(nullptr);
}

TEST_P(ControllerCatalogTest, ACategoryShowsItsFilesIgnoringCaseAndFollowsReFiling) {
    ShellLog log;
    FakeFactory factory(log);
    controller_->SetToolWindowFactory(&factory);
    // Startup builds the main list through the factory.
    controller_->Startup();
    SoundFileObj a = Stored("a.wav", "Animals");
    SoundFileObj b = Stored("b.wav", "animals");
    SoundFileObj c = Stored("c.wav", "Vehicles");
    SoundFileObj d = Stored("d.wav", "Animals");
    d.soundClass = 2; // same category, other class
    for (SoundFileObj* f : {&a, &b, &c, &d})
        ASSERT_TRUE(controller_->AddCatalogFile(*f, Normal()));
    controller_->MarkPlayed(b.path);
    FakeResultsList& list = *factory.mainList;

    // True refills the list from the catalog: a and b, whose category differs only in case. Not c,
    // and not d, which is in class 2.
    controller_->ShowCategory(1, "Animals", "", true);
    EXPECT_THAT(list.inserted, testing::UnorderedElementsAre(a.path, b.path));
    ASSERT_EQ(list.marks.size(), 2u);
    // Whichever order the rows came in, only b's row is marked as played.
    EXPECT_EQ(list.marks[0], list.inserted[0] == b.path);
    EXPECT_THAT(list.refreshes, ElementsAre(-1));
    EXPECT_EQ(controller_->ShownClass(), 1);
    // The stores before the click reach the list through the refill alone: their delivery
    // afterwards adds no row twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller_->ChangeQueue().Count(), 0);
    EXPECT_EQ(list.rows.Count(), 2);

    // Re-filed elsewhere the row goes; filed back it comes again, at the end.
    b.category = "Vehicles";
    ASSERT_TRUE(controller_->UpdateCatalogFile(b, nullptr));
    controller_->ApplyCatalogChanges();
    ASSERT_EQ(list.rows.Count(), 1);
    b.category = "Animals";
    ASSERT_TRUE(controller_->UpdateCatalogFile(b, nullptr));
    controller_->ApplyCatalogChanges();
    ASSERT_EQ(list.rows.Count(), 2);
    // Filed back, b's row comes again at index 1, the end.
    EXPECT_EQ(list.rows.Entry(1).file.path, b.path);

    list.inserted.clear();
    controller_->ShowCategory(2, "Animals", "", true);
    EXPECT_THAT(list.inserted, ElementsAre(d.path));
    // Closing lets go of the windows while the factory still exists.
    controller_->QueryClose();
}

TEST_P(ControllerCatalogTest, AClickOnTheBusyTipStopsTheCategoryQueryKeepingRowsFound) {
    ShellLog log;
    FakeFactory factory(log);
    controller_->SetToolWindowFactory(&factory);
    // The main frame reaches the controller through the global, which is restored at the end.
    AppController* previous = theController;
    theController = controller_.get();
    CMainFrame frame(&factory);
    frame.show();
    controller_->Startup();
    for (int i = 0; i < 6; ++i) {
        SoundFileObj f = Stored("f" + std::to_string(i) + ".wav", "Animals");
        ASSERT_TRUE(controller_->AddCatalogFile(f, Normal()));
    }
    struct Case {
        const char* name;
        bool click;
        int rows;
    };
    const Case cases[] = {{"left alone: every row", false, 6}, {"clicked: the first row", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shownTip;
        // Timers run inside the query's pump: the click comes after the first row.
        QTimer::singleShot(0, &frame, [&] {
            shownTip = frame.Tip().Text();
            if (c.click && frame.Tip().Window() != nullptr)
                QTest::mouseClick(frame.Tip().Window(), Qt::LeftButton);
        });
        controller_->ShowCategory(1, "Animals", "", true);
        // The busy tip was on screen while the query ran.
        EXPECT_EQ(shownTip, "Performing search, click here to stop...");
        // Left alone the query lists all six files. The click stops it after the first row.
        EXPECT_EQ(factory.mainList->rows.Count(), c.rows);
        // Afterwards the result rows' tips, and the user's ShowTips as it was.
        EXPECT_EQ(frame.Tip().Entries().size(), 4u);
        EXPECT_TRUE(controller_->ShowTips);
    }
    controller_->QueryClose();
    theController = previous;
}

// Every change the catalog stores reaches each open window once, on the next turn of the
// event loop, with nobody asking for it. A window closed by another's handler is skipped, and
// a change stored while a delivery runs comes with the next delivery, never inside this one.
TEST_P(ControllerCatalogTest, EachStoredChangeReachesEveryOpenWindowOnceByItself) {
    ShellLog log;
    FakeFactory factory(log);
    controller_->SetToolWindowFactory(&factory);
    controller_->Startup();
    for (const char* path : {"/e1.wav", "/e2.wav", "/e3.wav"})
        ASSERT_TRUE(controller_->OpenFile(path));
    ASSERT_EQ(factory.editorBoxes.size(), 3u);
    SoundFileObj a = Stored("a.wav", "Animals");
    SoundFileObj b = Stored("b.wav", "Animals");
    // b is stored and delivered beforehand, so its later update counts as a change of its own.
    ASSERT_TRUE(controller_->AddCatalogFile(b, Normal()));
    RunPostedEvents();
    log.lines.clear();

    int depth = 0;
    int deepest = 0;
    bool first = true;
    // Only the first call does anything extra. It closes editor2, stores a change to b and runs
    // the event loop, as a box showing a message would.
    for (FakeEditorBox* box : factory.editorBoxes)
        box->onCatalogChanged = [&] {
            deepest = std::max(deepest, ++depth);
            // std::exchange returns true only once, then leaves first false.
            if (std::exchange(first, false)) {
                controller_->CloseEditorWindow(factory.editorBoxes[1]);
                b.description = "changed while the delivery ran";
                EXPECT_TRUE(controller_->UpdateCatalogFile(b, nullptr));
                // A box's own loop runs here, as a message box's would: the closed window
                // goes, and the new change waits.
                QCoreApplication::processEvents();
            }
            --depth;
        };
    ASSERT_TRUE(controller_->AddCatalogFile(a, Normal()));
    EXPECT_TRUE(log.lines.empty()); // nothing is delivered inside the store
    RunPostedEvents();

    // editor2 is deleted during editor1's loop and hears nothing. The change to b comes only in
    // the next delivery.
    EXPECT_THAT(log.lines, ElementsAre("editor1 heard a.wav", "editor2 deleted",
                                       "editor3 heard a.wav", "editor1 heard b.wav",
                                       "editor3 heard b.wav"));
    // No delivery ever ran inside another.
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(controller_->ChangeQueue().Count(), 0);
    for (EditorBoxLink* box : controller_->EditorBoxes())
        controller_->CloseEditorWindow(box);
    RunPostedEvents(); // the closed boxes go before the log they write to
    controller_->SetToolWindowFactory(nullptr);
}

// A change stored while a delivery waits inside a box's own loop (a message box a window
// shows while it follows) comes once, after that delivery ends. Meanwhile the loop has
// nothing to do: a delivery posting itself again on each of its turns kept it spinning.
TEST_P(ControllerCatalogTest, AChangeStoredWhileADeliveryWaitsLeavesTheBoxsLoopIdle) {
    ShellLog log;
    FakeFactory factory(log);
    controller_->SetToolWindowFactory(&factory);
    controller_->Startup();
    ASSERT_TRUE(controller_->OpenFile("/e1.wav"));
    SoundFileObj a = Stored("a.wav", "Animals");
    SoundFileObj b = Stored("b.wav", "Animals");
    ASSERT_TRUE(controller_->AddCatalogFile(b, Normal()));
    RunPostedEvents();
    log.lines.clear();

    constexpr int kTurns = 20;
    // -1 until the handler first runs. After that it counts the loop turns that found work.
    int busyTurns = -1;
    factory.editorBoxes[0]->onCatalogChanged = [&] {
        if (busyTurns >= 0)
            return;
        busyTurns = 0;
        b.description = "changed while the delivery waits";
        EXPECT_TRUE(controller_->UpdateCatalogFile(b, nullptr));
        for (int turn = 0; turn < kTurns; ++turn)
            if (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents))
                ++busyTurns;
    };
    ASSERT_TRUE(controller_->AddCatalogFile(a, Normal()));
    RunPostedEvents();

    // A delivery reposting itself on each turn would make nearly all 20 turns busy.
    EXPECT_LE(busyTurns, 1) << "of " << kTurns << " turns";
    // b's change arrives once, after a's delivery ends.
    EXPECT_THAT(log.lines, ElementsAre("editor1 heard a.wav", "editor1 heard b.wav"));
    EXPECT_EQ(controller_->ChangeQueue().Count(), 0);
    for (EditorBoxLink* box : controller_->EditorBoxes())
        controller_->CloseEditorWindow(box);
    RunPostedEvents(); // the closed boxes go before the log they write to
    controller_->SetToolWindowFactory(nullptr);
}

INSTANTIATE_ON_SQLITE(ControllerCatalogTest);

} // namespace
