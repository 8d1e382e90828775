/*
 * Tests the category tree view against the real controller and a SQLite catalog that belongs to
 * the test, working through the recording host and main list from the fixture. The tests drive the
 * tree in two ways: by direct calls (RunCommand, RenameNode, ShowContextMenu, CategoryDragData),
 * and by mouse, key, wheel and drag events sent to its window or viewport. They then read back
 * four things: the tree's text through Tree(), the host's recorded calls, the main list's rows,
 * and where Filed() says each sound is catalogued. Several tests make the catalog refuse writes,
 * using an SQL trigger or FailingCalls, and expect nothing to change and a single message to reach
 * the catalog message hook. Every parameterised test runs once per engine in the instantiation
 * lists at the end, which here hold only SQLite.
 */
#include "windows/category/category_tree_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "collection/search_criteria.h"
#include "tests/collection/db/failing_calls.h"
#include "tests/windows/category/category_tree_fixture.h"
#include "tests/windows/results/results_test_support.h"
#include "tests/support_qt/wait_until.h"
#include "windows/results/sound_drag.h"
#include "windows/results/table_and_cards.h"

namespace {

using Path = LocalFilesView::Path;

// Takes the names by value and returns them sorted by std::sort on std::string, which is plain
// byte order, so "Animals" sorts before "animals" and both before "b.wav". It is used where the
// list's row order follows the query and only which files are listed matters.
std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The rows of a result list as a drag carries them.
std::unique_ptr<QMimeData> RowsData(const std::vector<std::pair<std::string, int>>& rows) {
    // Each (name, rate) pair becomes one dragged row, so a file named twice at two rates gives two
    // rows that share one fileId; DroppedRowsAreFiledOncePerFile relies on exactly that.
    std::vector<SoundDragRow> dragged;
    for (const auto& [name, rate] : rows) {
        SoundFileObj file;
        // This uses EXPECT, not ASSERT, because gtest's ASSERT macros can only return from void
        // functions and this one returns the data. A name that is not catalogued under "/sounds/"
        // therefore fails the test but still adds a row built from a default SoundFileObj.
        EXPECT_TRUE(theCatalogDb->GetFileByPath("/sounds/" + name, file)) << name;
        dragged.push_back({file.fileId, file.path, rate, 44100});
    }
    // The rows are packed as a SoundDragBlock of rows and turned into QMimeData, the form that
    // DragOver and Drop take from the fixture.
    return SoundDragBlock::Rows(dragged).ToMimeData();
}

// Each pair is a label and the name LabelName must give back. " (n)" is cut only when a blank
// stands before the last opening parenthesis. So "Drums (acoustic) (12)" keeps its inner
// parentheses, while "Tight(3)" and "(3)" come back whole. A label with no count is unchanged.
TEST(LocalFilesViewLabelTest, NamesAreCutBeforeTheBlankOfTheLastParenthesis) {
    const std::pair<const char*, const char*> cases[] = {
        {"Animals (3)", "Animals"},
        {"Drums (acoustic) (12)", "Drums (acoustic)"},
        {"Station/Terminal (0)", "Station/Terminal"},
        {"MyTambrel (100000)", "MyTambrel"},
        {"No count", "No count"},
        {"Tight(3)", "Tight(3)"},
        {"(3)", "(3)"},
        {"Größe (2)", "Größe"},
    };
    // The label goes through QString::fromUtf8 so that "Größe" reaches LabelName as its letters
    // rather than as raw bytes, which checks that the cut works on characters.
    for (const auto& [label, name] : cases)
        EXPECT_EQ(LocalFilesView::LabelName(QString::fromUtf8(label)), name) << label;
}

// The sample mixes three things on purpose. Two category spellings differ only by letter case, a
// file has two pitches, and the same Animals/Dog path exists in two classes. Together these let
// rename, remove and move tests prove that only the exact node is touched.
class LocalFilesViewTest : public CategoryTreeTest {
protected:
    // Effects: Animals (Dog), animals, Birds (Owl); Instruments: Brass (Tuba); Other:
    // Animals (Dog). a.wav is catalogued at two pitches, f.wav is an AIFF file.
    void AddSample() {
        // a.wav has two pitch variants but is one record. The tree counts files, not variants: Dog
        // shows (2) for a.wav and b.wav, and the root shows 7 for seven files.
        Add("a.wav", 1, "Animals", "Dog", 2);
        Add("b.wav", 1, "Animals", "Dog");
        Add("c.wav", 1, "Animals", "");
        // d.wav differs from c.wav only in the case of its category, so it gets its own "animals"
        // node. kSampleTree lists that node between "Animals" and "Birds".
        Add("d.wav", 1, "animals", "");
        Add("e.wav", 3, "Animals", "Dog");
        // f.aif is filed at the non-default format that this helper's last argument sets.
        // UserSelectionShowsTheCategoryAndCodeSelectionDoesNot then shows that a class lists it
        // together with the default-format files.
        Add("f.aif", 1, "Birds", "Owl", 1, 3);
        Add("g.wav", 2, "Brass", "Tuba");
    }
    void StartWithSample() {
        // Only catalogues the files. Tests that must look at the tree before Start has expanded it
        // call AddSample and then Startup themselves.
        AddSample();
        Start();
    }

    // This is the tree Start leaves for the sample. Worked counts: Effects 5 is a, b, c, d and f;
    // Animals 3 is a, b and c; the root's 7 is 5 + 1 + 1 across the classes. No line carries "*"
    // because nothing has been created through the tree.
    static constexpr const char* kSampleTree = "MyTambrel (7)\n"
                                               "-Effects (5)\n"
                                               "--Animals (3)\n"
                                               "---Dog (2)\n"
                                               "--animals (1)\n"
                                               "--Birds (1)\n"
                                               "---Owl (1)\n"
                                               "-Instruments (1)\n"
                                               "--Brass (1)\n"
                                               "---Tuba (1)\n"
                                               "-Other (1)\n"
                                               "--Animals (1)\n"
                                               "---Dog (1)\n";
};

TEST_P(LocalFilesViewTest, LabelsCountTheFilesAndFollowEveryCatalogChange) {
    AddSample();
    // Startup runs before Start. So the first two expectations see the tree as the controller's
    // start-up fills it, with the root open and the classes closed. Start then expands everything.
    controller_->Startup();
    // Filled, the tree shows the classes and nothing deeper.
    EXPECT_TRUE(view_->RootItem()->isExpanded());
    EXPECT_FALSE(Item(1)->isExpanded());
    Start();
    EXPECT_EQ(Tree(), kSampleTree);
    // The root's path is class 0 with empty names, and a class item's path keeps its class number
    // with both names empty. This is the same shape of Path that FindItem and the Case tables use.
    EXPECT_EQ(LocalFilesView::ItemPath(view_->RootItem()), (Path{0, "", ""}));
    EXPECT_EQ(LocalFilesView::ItemPath(Item(1)), (Path{1, "", ""}));
    EXPECT_EQ(LocalFilesView::ItemPath(Item(3, "Animals", "Dog")), (Path{3, "Animals", "Dog"}));
    EXPECT_EQ(LocalFilesView::ItemPath(Item(1, "animals")), (Path{1, "animals", ""}));

    // What an index run does: files come and go through the controller.
    Add("h.wav", 3, "foley", "Steps");
    // These new paths are added in class 3, and f.aif is removed. The tree shows both changes only
    // after ApplyCatalogChanges. Worked counts: Effects drops 5 to 4, Birds and Owl vanish at 0,
    // Other rises 1 to 3, and the root becomes 7 + 2 − 1 = 8.
    Add("i.wav", 3, "Bells", "");
    SoundFileObj owl;
    ASSERT_TRUE(catalog_->GetFileByPath("/sounds/f.aif", owl));
    controller_->RemoveCatalogFile(owl);
    controller_->ApplyCatalogChanges();
    // The new categories take sorted places under Other, so "Bells" comes before "foley" and both
    // follow the existing "Animals" node.
    EXPECT_EQ(Tree(), "MyTambrel (8)\n"
                      "-Effects (4)\n"
                      "--Animals (3)\n"
                      "---Dog (2)\n"
                      "--animals (1)\n"
                      "-Instruments (1)\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (3)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n"
                      "--Bells (1)\n"
                      "--foley (1)\n"
                      "---Steps (1)\n");
}

TEST_P(LocalFilesViewTest, APaneBesideItCutsNoLabelShort) {
    AddSample();
    // Twelve files share a category holding a slash and a sub-category holding a blank, so
    // Drums/Percussion gets a two-digit count. This makes a wider label to fit beside the narrow
    // pane.
    for (int i = 0; i < 12; ++i)
        Add("snare" + std::to_string(i) + ".wav", 2, "Drums/Percussion", "Snare Drum");
    Start();
    // The main window's panes: the tree beside the results, the tree asked to be narrow.
    QSplitter splitter;
    // Children cannot collapse, so a 60-pixel request cannot shrink the tree to nothing. Without
    // this the width check below would have no viewport to measure.
    splitter.setChildrenCollapsible(false);
    splitter.addWidget(view_.get());
    splitter.addWidget(new QWidget);
    splitter.resize(700, 400);
    splitter.setSizes({60, 640});
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    QCoreApplication::processEvents();
    QTreeWidgetItem* drums = Item(2, "Drums/Percussion");
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->text(0), "Drums/Percussion (12)");
    splitter.grab().save("/tmp/looks_category_tree.png");
    // The viewport's width is the visible space that every label's end must fall within.
    const int shown = view_->viewport()->width();
    for (QTreeWidgetItemIterator it(view_.get()); *it; ++it) {
        QTreeWidgetItem* item = *it;
        SCOPED_TRACE(item->text(0).toStdString());
        const QRect rect = view_->visualItemRect(item);
        // The label starts after the item's icon.
        const int icon = item->icon(0).isNull() ? 0 : view_->iconSize().width() + 4;
        EXPECT_LE(rect.left() + icon + view_->fontMetrics().horizontalAdvance(item->text(0)),
                  shown);
    }
    // A QSplitter deletes its child widgets when it is destroyed at the end of this test. Taking
    // the view out first leaves view_'s unique_ptr as the only owner, so the view is not deleted
    // twice.
    view_->setParent(nullptr); // the test owns it
}

// A category larger than one read of rows lists each of its files once, in the order the
// query gives them, and is drawn once its first rows are in and again at the end.
TEST_P(LocalFilesViewTest, ALargeCategoryListsEveryFileInQueryOrder) {
    // Worked split of the 260 files. Multiples of 7 (38 files) go to Birds/Owl. Multiples of 5
    // that are not multiples of 7 (44 files) go to Animals/Dog at three pitches. The other 178
    // alternate between the two spellings by parity, and the multiples of 3 among them (59 files)
    // go to class 2. That leaves 44 + 119 = 163 class-1 files under either spelling.
    for (int n = 0; n < 260; ++n) {
        const std::string name = "n" + std::to_string(n) + ".wav";
        if (n % 7 == 0)
            Add(name, 1, "Birds", "Owl");
        else if (n % 5 == 0)
            Add(name, 1, "Animals", "Dog", 3);
        else
            Add(name, n % 3 == 0 ? 2 : 1, n % 2 ? "Animals" : "animals", "");
    }
    Start();
    RecordingList& list = *factory_.list;

    // The rows as the query gives them, read one hit at a time.
    SearchCriteria criteria;
    // Setting the class field's minimum and maximum to the same value limits the query to class 1.
    criteria.intMin[SearchCriteria::kClassField] = criteria.intMax[SearchCriteria::kClassField] = 1;
    criteria.ownPitchOnly = 1;
    criteria.SetKeywords("Animals");
    // The keyword is matched against the category text only, so files named or described "Animals"
    // elsewhere do not count.
    criteria.textFieldMask = SearchCriteria::kCategoryText;
    int hits = 0;
    std::unique_ptr<DB_query_result> result = catalog_->RunQuery(criteria, hits);
    ASSERT_NE(result, nullptr);
    std::vector<std::string> expected;
    for (int i = 0; i < hits; ++i) {
        SoundFileObj file;
        SoundVariantObj variant;
        int score = 0;
        // Rows are fetched one index at a time, as the controller's own listing of a category
        // does. The expected order is therefore the query's order, not a sorted one.
        ASSERT_TRUE(catalog_->FetchRow(*result, i, file, variant, score));
        // Only class-1 rows under either spelling of Animals are kept, whatever else the keyword
        // search returns. This matches the case-blind comparison the category view makes.
        if (file.soundClass == 1 && (file.category == "Animals" || file.category == "animals"))
            expected.push_back(file.path.substr(file.path.find_last_of('/') + 1));
    }
    // With the 163 matching files worked out above, this guards that the category is larger than
    // one read of rows.
    ASSERT_GT(expected.size(), 150u);

    const int all = static_cast<int>(expected.size());
    // The same category is shown twice. With redraw the list must refresh during the read and at
    // its end; without redraw it must not refresh at all. Names must still match in both passes,
    // so each ShowCategory replaces the rows rather than adding to them.
    for (bool redraw : {true, false}) {
        SCOPED_TRACE(redraw ? "redraw" : "no redraw");
        list.refreshedRows.clear();
        controller_->ShowCategory(1, "Animals", "", redraw);
        EXPECT_EQ(list.Names(), expected);
        for (int row = 0; row < list.rows.Count(); ++row)
            EXPECT_EQ(list.rows.Entry(row).variant.sampleRate, 44100) << row;
        if (!redraw) {
            EXPECT_TRUE(list.refreshedRows.empty());
            continue;
        }
        // Drawn with its first rows, before the rest is read, and once more when complete.
        ASSERT_GE(list.refreshedRows.size(), 2u);
        // The first refresh must come after at least one row but before the last one. That is the
        // only way to prove the list was drawn part-way through the read.
        EXPECT_GE(list.refreshedRows.front(), 1);
        EXPECT_LT(list.refreshedRows.front(), all);
        // The last refresh sees every expected row, so the final drawing is complete.
        EXPECT_EQ(list.refreshedRows.back(), all);
    }
}

TEST_P(LocalFilesViewTest, UserSelectionShowsTheCategoryAndCodeSelectionDoesNot) {
    StartWithSample();
    RecordingList& list = *factory_.list;

    // A click is a user selection: it reaches the host as "1/Animals/" and leaves the item both
    // selected and highlighted.
    Click(Item(1, "Animals"));
    EXPECT_EQ(host_->shown, std::vector<std::string>{"1/Animals/"});
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Animals"));
    EXPECT_EQ(view_->DropHighlight(), Item(1, "Animals"));
    // The category query itself compares names without case.
    EXPECT_EQ(Sorted(list.Names()), (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav"}));

    // Start expanded the whole tree, so Down from Animals lands on its Dog child rather than on
    // the next category.
    QTest::keyClick(view_.get(), Qt::Key_Down);
    EXPECT_EQ(host_->shown.back(), "1/Animals/Dog");
    EXPECT_EQ(Sorted(list.Names()), (std::vector<std::string>{"a.wav", "b.wav"}));

    // A class shows every file of it, whatever its format; the root shows them all.
    Click(Item(1));
    EXPECT_EQ(Sorted(list.Names()),
              (std::vector<std::string>{"a.wav", "b.wav", "c.wav", "d.wav", "f.aif"}));
    Click(view_->RootItem());
    EXPECT_EQ(host_->shown.back(), "0//");
    // The root lists every file once. a.wav's two pitches still give one row, which is why there
    // are seven rows for seven files.
    EXPECT_EQ(list.Names().size(), 7u);

    // A selection made by code runs nothing and does not stay.
    const std::size_t shownBefore = host_->shown.size();
    // setCurrentItem from code moves Qt's current item, but the tree neither keeps it as the
    // selection nor asks the host to show it.
    view_->setCurrentItem(Item(2, "Brass"));
    EXPECT_EQ(view_->SelectedItem(), nullptr);
    EXPECT_EQ(host_->shown.size(), shownBefore);
}

TEST_P(LocalFilesViewTest, ClearSelectionIfAffectedClearsOnlyTheItemsOfThePath) {
    StartWithSample();
    struct Case {
        Path selected;
        Path changed;
        bool cleared;
    };
    // A selection is cleared when the changed path lies at or under it: the root covers
    // everything, a class covers its categories, and a category covers its sub-categories. It is
    // not cleared when the change is at the parent, in another class, at a sibling, or under the
    // other letter case.
    const Case cases[] = {
        {{0, "", ""}, {2, "Brass", "Tuba"}, true},
        {{1, "", ""}, {1, "Birds", "Owl"}, true},
        {{1, "Animals", ""}, {1, "Animals", "Dog"}, true},
        {{1, "Animals", "Dog"}, {1, "Animals", "Dog"}, true},
        {{1, "Animals", "Dog"}, {1, "Animals", ""}, false},
        {{1, "Animals", "Dog"}, {3, "Animals", "Dog"}, false},
        {{1, "Birds", ""}, {1, "Animals", "Dog"}, false},
        {{1, "animals", ""}, {1, "Animals", ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.category + "/" + c.selected.subCategory + " on " +
                     c.changed.category + "/" + c.changed.subCategory);
        // The root cannot be found by path, so it is taken from RootItem. Every other selection is
        // looked up with FindItem.
        QTreeWidgetItem* item =
            c.selected.cls == 0 ? view_->RootItem() : view_->FindItem(c.selected);
        ASSERT_NE(item, nullptr);
        // Each case clicks again, because the previous case may have cleared the selection, and
        // the assertion that follows needs it in place.
        Click(item);
        ASSERT_EQ(view_->SelectedItem(), item);
        view_->ClearSelectionIfAffected(c.changed.cls, c.changed.category, c.changed.subCategory);
        EXPECT_EQ(view_->SelectedItem(), c.cleared ? nullptr : item);
    }
}

TEST_P(LocalFilesViewTest, EachLevelHasItsMenuAndRemoveAsksForFilledNodes) {
    AddSample();
    Start();
    // The asker answers "Puppy" without showing a dialog, so the create below adds an empty
    // created sub-category. Its menu is then checked against the catalogued Dog's.
    view_->SetNameAsker([](QWidget*, bool, std::string& name) {
        name = "Puppy";
        return true;
    });
    view_->RunCommand(LocalFilesView::kCreateSubCategory, Item(1, "Animals"));
    struct Case {
        QTreeWidgetItem* item;
        const char* menu;
        const char* entries; // text=id, "-" for a separator
        bool removeEnabled;
    };
    // The root gets no menu. A class offers only Open and Create category. Categories and
    // sub-categories share Open and Search, then a separator, then their own create, rename and
    // remove entries. Each entry is written text=objectName, so the table also checks the object
    // names that the keyboard tests pick by.
    const Case cases[] = {
        {view_->RootItem(), nullptr, "", false},
        {Item(1), "302", "Open=32857|Create category=32851", false},
        {Item(1, "Animals"), "300",
         "Open=32857|Search...=32859|-|Create sub-category=32860|Rename category=32856|"
         "Remove category=32852",
         true},
        {Item(1, "Animals", "Dog"), "301",
         "Open=32857|Search...=32859|-|Rename sub-category=32856|Remove sub-category=32861",
         true},
        {Item(1, "Animals", "Puppy"), "301",
         "Open=32857|Search...=32859|-|Rename sub-category=32856|Remove sub-category=32861",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->text(0).toStdString());
        // ShowContextMenu returns a QPointer, which is null when the item gets no menu. The
        // QPointer also becomes null if the menu is deleted while the test still holds it.
        QPointer<QMenu> menu = view_->ShowContextMenu(c.item, view_->mapToGlobal(QPoint(5, 5)));
        if (!c.menu) {
            EXPECT_TRUE(menu.isNull());
            continue;
        }
        ASSERT_FALSE(menu.isNull());
        EXPECT_EQ(menu->objectName().toStdString(), c.menu);
        std::string entries;
        for (QAction* action : menu->actions()) {
            if (!entries.empty())
                entries += "|";
            entries += action->isSeparator()
                           ? std::string("-")
                           : action->text().toStdString() + "=" + action->objectName().toStdString();
            // The two remove entries are the only ones whose enabled state is checked. Here they
            // are enabled on every item that has them, created empty items included.
            if (action->objectName() == "32852" || action->objectName() == "32861") {
                EXPECT_EQ(action->isEnabled(), c.removeEnabled);
            }
        }
        EXPECT_EQ(entries, c.menu ? c.entries : "");
        // Each menu is closed before the next case, so each case reads only the menu it opened.
        menu->close();
    }
}

TEST_P(LocalFilesViewTest, RightClickHighlightsTheItemUntilItsMenuCloses) {
    StartWithSample();
    Click(Item(1, "Animals"));
    QTreeWidgetItem* dog = Item(3, "Animals", "Dog");
    const QPoint at = Centre(dog);
    // The right-button press moves the drop highlight to Dog but leaves the selection on Animals.
    QTest::mousePress(view_->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(view_->DropHighlight(), dog);
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Animals")); // the right button selects nothing
    // The context-menu event is sent by hand, so the menu opens while the right button is still
    // down, just as it would when the press starts it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view_->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view_->viewport(), &event);
    QPointer<QMenu> menu = view_->findChild<QMenu*>();
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(menu->objectName(), "301");
    QTest::mouseRelease(view_->viewport(), Qt::RightButton, {}, at);
    // Search runs on the menu's item, not on the selected one.
    menu->hide();
    EXPECT_EQ(view_->DropHighlight(), Item(1, "Animals"));
    menu->findChild<QAction*>("32859")->trigger();
    EXPECT_EQ(host_->searches, std::vector<std::string>{"Dog"});
    menu->close();
}

TEST_P(LocalFilesViewTest, OpenSelectsAndSearchTakesTheNarrowestName) {
    StartWithSample();
    // Open on an item behaves like a user selection: it shows the category, selects and highlights
    // the item, and leaves the view not busy once the list is filled.
    view_->RunCommand(LocalFilesView::kOpen, Item(1, "Birds"));
    EXPECT_EQ(host_->shown, std::vector<std::string>{"1/Birds/"});
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Birds"));
    EXPECT_EQ(view_->DropHighlight(), Item(1, "Birds"));
    EXPECT_FALSE(view_->IsBusy());
    EXPECT_EQ(factory_.list->Names(), std::vector<std::string>{"f.aif"});

    view_->RunCommand(LocalFilesView::kSearch, Item(1, "Birds"));
    // Search passes the item's own, narrowest name: the category name on a category, and only the
    // sub-category name on a sub-category.
    view_->RunCommand(LocalFilesView::kSearch, Item(1, "Birds", "Owl"));
    EXPECT_EQ(host_->searches, (std::vector<std::string>{"Birds", "Owl"}));
}

TEST_P(LocalFilesViewTest, CreateRefusesTakenNamesAndKeepsNewItemsWhileEmpty) {
    StartWithSample();
    std::vector<bool> askedForSub;
    std::string answer;
    // The asker records whether it was asked for a sub-category and answers whatever answer holds
    // at that moment, so the loops below can vary the name for each call.
    view_->SetNameAsker([&](QWidget*, bool sub, std::string& name) {
        askedForSub.push_back(sub);
        name = answer;
        return true;
    });
    QTreeWidgetItem* animals = Item(1, "Animals");
    // Taken names, in any letter case, and the empty name (which names the parent).
    for (const char* taken : {"Dog", "dog", ""}) {
        answer = taken;
        view_->RunCommand(LocalFilesView::kCreateSubCategory, animals);
    }
    answer = "animals";
    view_->RunCommand(LocalFilesView::kCreateCategory, Item(1));
    // Each refused name gives one exclamation box quoting the name as typed. The tree stays
    // exactly the sample, so a refusal creates nothing.
    ASSERT_EQ(seams_.boxes.size(), 4u);
    EXPECT_EQ(seams_.boxes[0].text, "'Dog' already exists");
    EXPECT_EQ(seams_.boxes[1].text, "'dog' already exists");
    EXPECT_EQ(seams_.boxes[2].text, "'' already exists");
    EXPECT_EQ(seams_.boxes[3].text, "'animals' already exists");
    EXPECT_EQ(seams_.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(Tree(), kSampleTree);

    // Animals is collapsed first, so the expectation that it is expanded afterwards proves the
    // create opened it.
    animals->setExpanded(false);
    for (const char* name : {"Puppy", "cat"}) {
        answer = name;
        view_->RunCommand(LocalFilesView::kCreateSubCategory, animals);
    }
    answer = "Zebra";
    view_->RunCommand(LocalFilesView::kCreateCategory, Item(1));
    // The answers in call order: three sub-category creates refused, one category create refused,
    // then two sub-categories and one category accepted.
    EXPECT_EQ(askedForSub, (std::vector<bool>{true, true, true, false, true, true, false}));
    EXPECT_TRUE(animals->isExpanded());
    EXPECT_TRUE(host_->updated.empty()); // the catalog learns of them once files are filed

    // Relabelling the category keeps its new, empty sub-categories; an ordinary item that
    // falls to 0 goes.
    Add("h.wav", 1, "Animals", "Dog");
    SoundFileObj owl;
    ASSERT_TRUE(catalog_->GetFileByPath("/sounds/f.aif", owl));
    controller_->RemoveCatalogFile(owl);
    EXPECT_EQ(Tree(), "MyTambrel (7)\n"
                      "-Effects (5)\n"
                      "--Animals (4)\n"
                      "---cat (0)*\n"
                      "---Dog (3)\n"
                      "---Puppy (0)*\n"
                      "--animals (1)\n"
                      "--Zebra (0)*\n"
                      "-Instruments (1)\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (1)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n");
}

TEST_P(LocalFilesViewTest, RenameRefilesExactlyTheFilesOfTheNode) {
    StartWithSample();
    // Dog is selected first, so the shown path is Animals/Dog and must follow the category's new
    // name.
    Click(Item(1, "Animals", "Dog"));
    // Only class-1 files under exactly "Animals" are re-filed. d.wav under "animals" and e.wav in
    // class 3 stay as they were, as the Filed checks below show.
    view_->RenameNode(Item(1, "Animals"), "Beasts");
    // a.wav, listed at two pitches, is one record and re-filed once.
    EXPECT_EQ(Sorted(host_->updated), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
    EXPECT_EQ(Filed("a.wav"), "1/Beasts/Dog");
    EXPECT_EQ(Filed("b.wav"), "1/Beasts/Dog");
    EXPECT_EQ(Filed("c.wav"), "1/Beasts/");
    EXPECT_EQ(Filed("d.wav"), "1/animals/");   // another name, by letter case
    EXPECT_EQ(Filed("e.wav"), "3/Animals/Dog"); // another class
    // Beasts takes its sorted place after "animals", and the counts are unchanged because no file
    // left Effects.
    EXPECT_EQ(Tree(), "MyTambrel (7)\n"
                      "-Effects (5)\n"
                      "--animals (1)\n"
                      "--Beasts (3)\n"
                      "---Dog (2)\n"
                      "--Birds (1)\n"
                      "---Owl (1)\n"
                      "-Instruments (1)\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (1)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n");
    // The shown sub-category follows its category's new name.
    EXPECT_EQ(controller_->ShownCategory(), "Beasts");
    EXPECT_EQ(controller_->ShownSubCategory(), "Dog");
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Beasts", "Dog"));
    EXPECT_EQ(Sorted(factory_.list->Names()), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_FALSE(view_->IsBusy());

    // Renaming the sub-category re-files only Beasts/Dog. Class 3's Animals/Dog keeps its name,
    // and the old item is replaced by "Hound (2)".
    view_->RenameNode(Item(1, "Beasts", "Dog"), "Hound");
    EXPECT_EQ(Filed("a.wav"), "1/Beasts/Hound");
    EXPECT_EQ(Filed("e.wav"), "3/Animals/Dog");
    EXPECT_EQ(Item(1, "Beasts", "Dog"), nullptr);
    EXPECT_EQ(Item(1, "Beasts", "Hound")->text(0), "Hound (2)");
}

TEST_P(LocalFilesViewTest, RenameOfAnEmptyItemOnlyRelabelsAndTakenNamesAreRefused) {
    StartWithSample();
    view_->SetNameAsker([](QWidget*, bool, std::string& name) {
        name = "Puppy";
        return true;
    });
    view_->RunCommand(LocalFilesView::kCreateSubCategory, Item(1, "Animals"));
    // The created item holds no files, so the rename only relabels it: nothing reaches the host's
    // updates, and the item keeps its created data value of 1.
    view_->RenameNode(Item(1, "Animals", "Puppy"), "Cub");
    EXPECT_EQ(Item(1, "Animals", "Cub")->text(0), "Cub (0)");
    EXPECT_EQ(LocalFilesView::ItemData(Item(1, "Animals", "Cub")), 1);
    EXPECT_TRUE(host_->updated.empty());

    // An empty item cannot take a sibling's name, in any letter case.
    view_->RenameNode(Item(1, "Animals", "Cub"), "DOG");
    ASSERT_EQ(seams_.boxes.size(), 1u);
    EXPECT_EQ(seams_.boxes[0].text, "'DOG' already exists");
    EXPECT_EQ(Item(1, "Animals", "Cub")->text(0), "Cub (0)");
    EXPECT_EQ(Item(1, "Animals", "Dog")->text(0), "Dog (2)");
    EXPECT_TRUE(host_->updated.empty());
}

// A node holding files renamed to a sibling's name joins that sibling: its files are filed
// under the sibling's own spelling, and the one item left counts them all.
TEST_P(LocalFilesViewTest, RenamingANodeWithFilesToASiblingsNameMergesThem) {
    AddSample();
    // h.wav gives the Puppy sub-category one file, so renaming it is a merge of files rather than
    // a label change.
    Add("h.wav", 1, "Animals", "Puppy");
    Add("i.wav", 1, "Birds", "");
    Start();
    Click(Item(1, "Birds"));

    // Puppy renamed to "DOG" joins the existing Dog. h.wav is filed under the sibling's spelling
    // "Dog", Dog counts 2 + 1 = 3, and no box is shown.
    view_->RenameNode(Item(1, "Animals", "Puppy"), "DOG");
    EXPECT_TRUE(seams_.boxes.empty());
    EXPECT_EQ(Filed("h.wav"), "1/Animals/Dog");
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", "Dog"), 3);
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", "Puppy"), 0);

    // The shown category merges into Animals: the list follows it there.
    view_->RenameNode(Item(1, "Birds"), "Animals");
    EXPECT_TRUE(seams_.boxes.empty());
    EXPECT_EQ(Filed("f.aif"), "1/Animals/Owl");
    EXPECT_EQ(Filed("i.wav"), "1/Animals/");
    EXPECT_EQ(Filed("d.wav"), "1/animals/"); // the other spelling is another node
    EXPECT_EQ(Filed("e.wav"), "3/Animals/Dog");
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", {}), 6);
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Birds", {}), 0);
    EXPECT_EQ(Tree(), "MyTambrel (9)\n"
                      "-Effects (7)\n"
                      "--Animals (6)\n"
                      "---Dog (3)\n"
                      "---Owl (1)\n"
                      "--animals (1)\n"
                      "-Instruments (1)\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (1)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n");
    EXPECT_EQ(controller_->ShownCategory(), "Animals");
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Animals"));
    // The list holds what opening the merged category lists, not only the files that moved.
    const std::vector<std::string> listed = Sorted(factory_.list->Names());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "c.wav"), 1);
    controller_->ShowCategory(1, "Animals", {}, true);
    EXPECT_EQ(listed, Sorted(factory_.list->Names()));
}

TEST_P(LocalFilesViewTest, LabelEditingStartsWithoutTheCountAndRenames) {
    StartWithSample();
    // Neither the root nor a class can be edited in place; a sub-category can.
    EXPECT_FALSE(view_->RootItem()->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(Item(1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(Item(1, "Birds", "Owl")->flags() & Qt::ItemIsEditable);

    // The editor opens on "Birds" without " (1)", so the count never becomes part of the typed
    // name.
    view_->editItem(Item(1, "Birds"), 0);
    QLineEdit* editor = view_->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Birds");
    editor->setText("Fowl");
    QTest::keyClick(editor, Qt::Key_Return);
    // The rename happens after the editor closes, so the test waits for the catalog to show Fowl
    // rather than checking at once.
    EXPECT_TRUE(WaitUntil([&] { return Filed("f.aif") == std::string("1/Fowl/Owl"); }));
    EXPECT_EQ(Item(1, "Fowl")->text(0), "Fowl (1)");
    EXPECT_EQ(Item(1, "Birds"), nullptr);

    // An empty label changes nothing.
    view_->editItem(Item(1, "Fowl"), 0);
    editor = view_->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // A label of blanks only is taken as empty and changes nothing, so the item keeps its name and
    // count.
    editor->setText("  ");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Item(1, "Fowl")->text(0), "Fowl (1)");
}

TEST_P(LocalFilesViewTest, RemoveAsksWithTheCountAndUnfilesOnYes) {
    AddSample();
    Add("h.wav", 1, "Birds", "Owl");
    Add("i.wav", 1, "Birds", "Owl");
    Start();
    // Answering No leaves every file filed, and only the one box is recorded.
    seams_.boxAnswer = MessageAnswer::No;
    view_->RunCommand(LocalFilesView::kRemoveSubCategory, Item(1, "Birds", "Owl"));
    ASSERT_EQ(seams_.boxes.size(), 1u);
    // The question names the sub-category and its file count (three files here) and defaults to
    // No.
    EXPECT_EQ(seams_.boxes[0].text, "Sub-category Owl contains 3 files.\nIs it OK to remove it?");
    EXPECT_EQ(seams_.boxes[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(seams_.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(seams_.boxes[0].defaultButton, MessageAnswer::No);
    EXPECT_EQ(Filed("h.wav"), "1/Birds/Owl");
    EXPECT_TRUE(host_->updated.empty());

    seams_.boxAnswer = MessageAnswer::Yes;
    // With Yes, the Owl files keep their category and lose only the sub-category. Birds now counts
    // all three directly.
    view_->RunCommand(LocalFilesView::kRemoveSubCategory, Item(1, "Birds", "Owl"));
    for (const char* name : {"f.aif", "h.wav", "i.wav"})
        EXPECT_EQ(Filed(name), "1/Birds/") << name;
    EXPECT_EQ(Item(1, "Birds", "Owl"), nullptr);
    EXPECT_EQ(Item(1, "Birds")->text(0), "Birds (3)");

    // boxAnswer is still Yes, so removing Animals unfiles a.wav, b.wav and c.wav down to their
    // class. box 2 is this third question, after the No and Yes about Owl.
    view_->RunCommand(LocalFilesView::kRemoveCategory, Item(1, "Animals"));
    ASSERT_EQ(seams_.boxes.size(), 3u);
    EXPECT_EQ(seams_.boxes[2].text,
              "Category Animals contains 3 files.\nRemove it along with its sub-categories?");
    EXPECT_EQ(seams_.boxes[2].defaultButton, MessageAnswer::No);
    EXPECT_EQ(Filed("a.wav"), "1//");
    EXPECT_EQ(Filed("c.wav"), "1//");
    EXPECT_EQ(Filed("d.wav"), "1/animals/");
    EXPECT_EQ(Filed("e.wav"), "3/Animals/Dog");
    // With "Animals" gone, FindItem returns the "animals" item for that name too. Effects stays at
    // 7 because unfiled files keep their class.
    EXPECT_EQ(Item(1, "Animals"), Item(1, "animals")); // only the other spelling is left
    EXPECT_EQ(Item(1)->text(0), "Effects (7)");
}

// The question as the user meets it: the item's menu by a right click, "Remove category" by
// a click, then Enter on the real box.
TEST_P(LocalFilesViewTest, EnterOnTheRemoveQuestionKeepsTheFilesFiled) {
    StartWithSample();
    QWindow* window = view_->windowHandle();
    // The point is mapped into the view's own coordinates because the click goes to the top-level
    // window, not to the viewport.
    const QPoint at = view_->viewport()->mapTo(view_.get(), Centre(Item(1, "Animals")));
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QPointer<QMenu> menu = view_->findChild<QMenu*>();
    ASSERT_FALSE(menu.isNull());
    QAction* remove = menu->findChild<QAction*>("32852");
    ASSERT_NE(remove, nullptr);
    // The menu must be exposed before the click on its entry, or the click would land on a window
    // that is not yet shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));

    // With no seams installed the tree shows Qt's own QMessageBox. The fake seams returned here
    // are put back at 1179 so the rest of the fixture still records boxes.
    UiSeams* fake = InstallUiSeams(nullptr); // Qt's own box
    QString asked;
    // A zero-time timer fires inside the modal loop that the box's exec starts once the menu click
    // reaches Remove category. It reads the question and presses Return on the box's window.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        asked = box->text();
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                      menu->actionGeometry(remove).center());
    InstallUiSeams(fake);
    EXPECT_EQ(asked, "Category Animals contains 3 files.\nRemove it along with its sub-categories?");
    // A modal widget still open at this point is closed, so the following checks and later tests
    // do not run beneath it.
    if (QWidget* stray = QApplication::activeModalWidget())
        stray->close();
    // Return took the box's default answer, which keeps the files filed: nothing was written and
    // the tree is still the sample.
    EXPECT_EQ(Filed("a.wav"), "1/Animals/Dog");
    EXPECT_EQ(Filed("c.wav"), "1/Animals/");
    EXPECT_TRUE(host_->updated.empty());
    EXPECT_EQ(Tree(), kSampleTree);
}

TEST_P(LocalFilesViewTest, RemovingAnEmptyItemAsksNothing) {
    StartWithSample();
    view_->SetNameAsker([](QWidget*, bool, std::string& name) {
        name = "Zebra";
        return true;
    });
    view_->RunCommand(LocalFilesView::kCreateCategory, Item(1));
    // Zebra holds no files, so removing it asks nothing and simply takes the item away.
    view_->RunCommand(LocalFilesView::kRemoveCategory, Item(1, "Zebra"));
    EXPECT_TRUE(seams_.boxes.empty());
    EXPECT_EQ(Tree(), kSampleTree);
}

TEST_P(LocalFilesViewTest, CanMoveCategoryByLevels) {
    StartWithSample();
    struct Case {
        Path source;
        Path target;
        bool allowed;
    };
    const Case cases[] = {
        {{1, "Animals", "Dog"}, {1, "Birds", ""}, true},     // sub-category to a category
        {{1, "Animals", "Dog"}, {1, "Animals", ""}, false},  // to its own category
        {{1, "Animals", "Dog"}, {1, "", ""}, true},          // to a class
        {{1, "Animals", "Dog"}, {2, "", ""}, true},          // to another class
        {{1, "Animals", "Dog"}, {1, "Animals", "Dog"}, false}, // onto itself
        {{1, "Animals", "Dog"}, {1, "Birds", "Owl"}, false}, // onto a sub-category
        {{1, "Animals", "Dog"}, {0, "", ""}, false},         // onto the root
        {{1, "Birds", ""}, {2, "", ""}, true},               // category to another class
        {{1, "Birds", ""}, {1, "", ""}, false},              // to its own class
        {{1, "Birds", ""}, {2, "Brass", ""}, false},         // has sub-categories
        {{1, "animals", ""}, {1, "Birds", ""}, true},        // has none
        {{1, "animals", ""}, {1, "animals", ""}, false},     // onto itself
        {{1, "Animals", ""}, {3, "", ""}, true},             // with sub-categories to a class
        {{2, "Brass", "Tuba"}, {3, "Animals", ""}, true},
        {{1, "", ""}, {2, "", ""}, false},                   // classes never move
        {{0, "", ""}, {1, "", ""}, false},                   // nor does the root
    };
    for (const Case& c : cases) {
        // Path 0 stands for the root, which FindItem cannot return, so the root is taken from
        // RootItem for the last case.
        const QTreeWidgetItem* source =
            c.source.cls == 0 ? view_->RootItem() : view_->FindItem(c.source);
        const QTreeWidgetItem* target =
            c.target.cls == 0 ? view_->RootItem() : view_->FindItem(c.target);
        ASSERT_TRUE(source && target);
        EXPECT_EQ(LocalFilesView::CanMoveCategory(source, target), c.allowed)
            << source->text(0).toStdString() << " onto " << target->text(0).toStdString();
    }
}

TEST_P(LocalFilesViewTest, DroppedRowsAreFiledOncePerFile) {
    StartWithSample();
    // a.wav comes at both its pitches.
    const auto rows = RowsData({{"a.wav", 44100}, {"a.wav", 88200}, {"c.wav", 44100}, {"d.wav", 44100}});
    // Rows dragged over a sub-category are accepted as a copy, and the item is highlighted as the
    // drop target.
    EXPECT_EQ(DragOver(Item(1, "Birds", "Owl"), *rows), Qt::CopyAction);
    EXPECT_EQ(view_->DropHighlight(), Item(1, "Birds", "Owl"));
    Drop(Item(1, "Birds", "Owl"), *rows);
    // The highlight is cleared once the drop is done.
    EXPECT_EQ(view_->DropHighlight(), nullptr);
    // The host gets one update, with one name per file in drop order.
    EXPECT_EQ(host_->updated, (std::vector<std::string>{"a.wav", "c.wav", "d.wav"}));
    EXPECT_EQ(Filed("a.wav"), "1/Birds/Owl");
    EXPECT_EQ(Filed("c.wav"), "1/Birds/Owl");
    EXPECT_EQ(Filed("d.wav"), "1/Birds/Owl");
    EXPECT_EQ(Filed("b.wav"), "1/Animals/Dog");
    // The drop brings the main frame forward once.
    EXPECT_EQ(host_->activations, 1);
    EXPECT_FALSE(view_->IsBusy());
    // IsBusy and IsKeeping are both false once the drop is over.
    EXPECT_FALSE(view_->IsKeeping());
    // The items the rows left empty are gone once the drop is over.
    EXPECT_EQ(Tree(), "MyTambrel (7)\n"
                      "-Effects (5)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n"
                      "--Birds (4)\n"
                      "---Owl (4)\n"
                      "-Instruments (1)\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (1)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n");

    // Onto a class: the rows keep only the class.
    const auto tuba = RowsData({{"g.wav", 44100}});
    // Rows dropped on a class keep only the class. Brass, emptied of g.wav, disappears.
    Drop(Item(3), *tuba);
    EXPECT_EQ(Filed("g.wav"), "3//");
    EXPECT_EQ(Item(2, "Brass"), nullptr);
}

TEST_P(LocalFilesViewTest, RowsDroppedOnTheRootAndForeignDataChangeNothing) {
    StartWithSample();
    const auto rows = RowsData({{"a.wav", 44100}});
    // Rows over the root are still accepted as a copy so the drag cursor does not change, but the
    // root is never highlighted, and dropping there files nothing.
    EXPECT_EQ(DragOver(view_->RootItem(), *rows), Qt::CopyAction);
    EXPECT_EQ(view_->DropHighlight(), nullptr);
    Drop(view_->RootItem(), *rows);
    EXPECT_TRUE(host_->updated.empty());
    EXPECT_EQ(Filed("a.wav"), "1/Animals/Dog");

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/sounds/a.wav")});
    // Plain file URLs carry no sound rows, so they are ignored.
    EXPECT_EQ(DragOver(Item(1, "Birds"), files), Qt::IgnoreAction);
    // A payload damaged on its way is no payload.
    QMimeData damaged;
    // Data under the right MIME type that does not decode is ignored as well, and leaves no
    // highlight behind.
    damaged.setData(SoundDragBlock::MimeType(), QByteArray("nonsense"));
    EXPECT_EQ(DragOver(Item(1, "Birds"), damaged), Qt::IgnoreAction);
    EXPECT_EQ(view_->DropHighlight(), nullptr);
    EXPECT_EQ(Tree(), kSampleTree);
}

TEST_P(LocalFilesViewTest, ADraggedItemCarriesItsPath) {
    StartWithSample();
    // The dragged category carries its class as superCategory, plus the category and sub-category
    // names. That is enough for a drop to find the node again.
    const std::unique_ptr<QMimeData> data = view_->CategoryDragData(Item(3, "Animals", "Dog"));
    const std::optional<SoundDragBlock> block = SoundDragBlock::FromMimeData(data.get());
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->kind, SoundDragBlock::kCategory);
    EXPECT_EQ(block->superCategory, 3);
    EXPECT_EQ(block->category, "Animals");
    EXPECT_EQ(block->subcategory, "Dog");
}

TEST_P(LocalFilesViewTest, ADragStartsOnlyWhenThePressedMouseLeavesTheTree) {
    StartWithSample();
    std::vector<SoundDragBlock> dragged;
    // The drag runner stands in for starting a real drag: it decodes the data and records it. The
    // test can then count drags without the platform's drag loop.
    view_->SetDragRunner([&](std::unique_ptr<QMimeData> data) {
        if (auto block = SoundDragBlock::FromMimeData(data.get()))
            dragged.push_back(*block);
    });
    QTreeWidgetItem* dog = Item(1, "Animals", "Dog");
    const QPoint at = Centre(dog);
    // The left-button press alone selects Dog and starts nothing.
    QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view_->SelectedItem(), dog);
    // Moving over other items with the button down neither drags nor selects them.
    QMouseEvent inside(QEvent::MouseMove, QPointF(Centre(Item(1, "Birds"))),
                       view_->viewport()->mapToGlobal(QPointF(Centre(Item(1, "Birds")))),
                       Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view_->viewport(), &inside);
    EXPECT_TRUE(dragged.empty());
    EXPECT_EQ(view_->SelectedItem(), dog);
    // A point five pixels past the viewport's right edge, on the same row, counts as leaving the
    // tree.
    const QPointF outside(view_->viewport()->width() + 5, at.y());
    QMouseEvent leave(QEvent::MouseMove, outside, view_->viewport()->mapToGlobal(outside),
                      Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view_->viewport(), &leave);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0], SoundDragBlock::Category(1, "Animals", "Dog"));
    QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, at);
    // The host shows only the path chosen by the press. The move over Birds and the drag added
    // nothing.
    EXPECT_EQ(host_->shown, std::vector<std::string>{"1/Animals/Dog"});
}

TEST_P(LocalFilesViewTest, ASubCategoryMovesWithItsFilesAndTheShownPathFollows) {
    StartWithSample();
    Click(Item(1, "Animals", "Dog"));
    const auto dog = view_->CategoryDragData(Item(1, "Animals", "Dog"));

    // Not onto its own category: accepted by the drag, but no highlight and no change.
    EXPECT_EQ(DragOver(Item(1, "Animals"), *dog), Qt::CopyAction);
    EXPECT_EQ(view_->DropHighlight(), nullptr);
    Drop(Item(1, "Animals"), *dog);
    EXPECT_TRUE(host_->updated.empty());

    EXPECT_EQ(DragOver(Item(1, "Birds"), *dog), Qt::CopyAction);
    EXPECT_EQ(view_->DropHighlight(), Item(1, "Birds"));
    Drop(Item(1, "Birds"), *dog);
    EXPECT_EQ(Sorted(host_->updated), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(Filed("a.wav"), "1/Birds/Dog");
    EXPECT_EQ(Filed("b.wav"), "1/Birds/Dog");
    EXPECT_EQ(Filed("e.wav"), "3/Animals/Dog");
    // Progress is reported as one status text per file, then cleared with an empty text.
    EXPECT_EQ(host_->statusTexts,
              (std::vector<std::string>{"Updating file 1 of 2", "Updating file 2 of 2", ""}));
    // The busy tips are compared exactly as the host recorded them: the first id, then 0, then 0
    // with restore.
    EXPECT_EQ(host_->busyTips, (std::vector<std::string>{"167", "0", "0 restore"}));
    // Worked counts: Animals keeps only c.wav (1), while Birds holds f plus the moved a and b (3).
    // Dog takes its sorted place before Owl.
    EXPECT_EQ(Tree(), "MyTambrel (7)\n"
                      "-Effects (5)\n"
                      "--Animals (1)\n"
                      "--animals (1)\n"
                      "--Birds (3)\n"
                      "---Dog (2)\n"
                      "---Owl (1)\n"
                      "-Instruments (1)\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (1)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n");
    EXPECT_EQ(LocalFilesView::ItemData(Item(1, "Animals")), 0); // its old data is back
    // The shown path follows the moved node to Birds/Dog, and the list still holds the same two
    // files.
    EXPECT_EQ(controller_->ShownCategory(), "Birds");
    EXPECT_EQ(controller_->ShownSubCategory(), "Dog");
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Birds", "Dog"));
    EXPECT_EQ(Sorted(factory_.list->Names()), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_FALSE(view_->IsBusy());
}

// The hooks below are lambdas with no captures, so they reach this vector by name. Each test
// clears it before counting messages.
std::vector<std::string> refusals; // what the catalog told, by its message hook

// A move the catalog refuses, wholly or for some files, keeps the list on the stored
// sub-category: its selection, its node and the files still filed there.
TEST_P(LocalFilesViewTest, AMoveTheCatalogRefusesKeepsTheListWhereTheFilesAre) {
    StartWithSample();
    SetCatalogMessageHook([](const char* text) { refusals.push_back(text); });
    struct Case {
        const char* refused; // the files whose writes fail
        const char* a;       // where a.wav is filed afterwards
        const char* left;    // the old node's label
        std::vector<std::string> listed;
    };
    // In the second case only b.wav's write fails, yet a.wav stays filed under Animals/Dog as
    // well.
    const Case cases[] = {
        {"'/sounds/a.wav', '/sounds/b.wav'", "1/Animals/Dog", "Dog (2)", {"a.wav", "b.wav"}},
        // The files move together or not at all.
        {"'/sounds/b.wav'", "1/Animals/Dog", "Dog (2)", {"a.wav", "b.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        refusals.clear();
        // The trigger makes the catalog refuse inserts of the named files only, using an SQLite
        // RAISE(ABORT) with an I/O message.
        Exec(std::string("CREATE TRIGGER refuse BEFORE INSERT ON AUDIO_FILE WHEN NEW.FILE_NAME "
                         "IN (") +
             c.refused + ") BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        // A real click selects Dog, so the shown path is Animals/Dog before the move is tried.
        QTest::mouseClick(view_->windowHandle(), Qt::LeftButton, {},
                          view_->viewport()->mapTo(view_.get(), Centre(Item(1, "Animals", "Dog"))));
        ASSERT_EQ(host_->shown.back(), "1/Animals/Dog");
        Drop(Item(1, "Birds"), *view_->CategoryDragData(Item(1, "Animals", "Dog")));
        // The trigger is dropped straight after the drop, so the checks below and the next case
        // write to the catalog freely.
        Exec("DROP TRIGGER refuse");

        ASSERT_EQ(refusals.size(), 1u);
        // The single message ends by saying nothing was changed. The node, its count, the
        // selection, the shown path and the listed files all stay at Animals/Dog.
        EXPECT_NE(refusals[0].find("Nothing was changed in MyTambrel."), std::string::npos)
            << refusals[0];
        EXPECT_EQ(Filed("a.wav"), c.a);
        EXPECT_EQ(Filed("b.wav"), "1/Animals/Dog");
        ASSERT_NE(Item(1, "Animals", "Dog"), nullptr);
        EXPECT_EQ(Item(1, "Animals", "Dog")->text(0), c.left);
        EXPECT_EQ(view_->SelectedItem(), Item(1, "Animals", "Dog"));
        EXPECT_EQ(controller_->ShownCategory(), "Animals");
        EXPECT_EQ(controller_->ShownSubCategory(), "Dog");
        EXPECT_EQ(Sorted(factory_.list->Names()), c.listed);
        EXPECT_FALSE(view_->IsBusy());
    }
}

TEST_P(LocalFilesViewTest, ACategoryWithSubCategoriesMovesOnlyToAClassAndBringsTheEmptyOnes) {
    StartWithSample();
    view_->SetNameAsker([](QWidget*, bool, std::string& name) {
        name = "Puppy";
        return true;
    });
    // An empty created Puppy is added under Animals, to check that it travels with its category.
    view_->RunCommand(LocalFilesView::kCreateSubCategory, Item(1, "Animals"));
    const auto animals = view_->CategoryDragData(Item(1, "Animals"));

    // A category with sub-categories can only go to a class. Over another category it is accepted
    // as a copy but not highlighted, and the drop writes nothing.
    EXPECT_EQ(DragOver(Item(1, "animals"), *animals), Qt::CopyAction);
    EXPECT_EQ(view_->DropHighlight(), nullptr);
    Drop(Item(1, "animals"), *animals);
    EXPECT_TRUE(host_->updated.empty());

    // Moved to class 2, the files keep their category and sub-categories. Worked counts:
    // Instruments 1 + 3 = 4, Effects 5 − 3 = 2. Puppy comes along at (0)*.
    Drop(Item(2), *animals);
    EXPECT_EQ(Filed("a.wav"), "2/Animals/Dog"); // files keep their sub-categories
    EXPECT_EQ(Filed("c.wav"), "2/Animals/");
    EXPECT_EQ(Filed("d.wav"), "1/animals/");
    EXPECT_EQ(Tree(), "MyTambrel (7)\n"
                      "-Effects (2)\n"
                      "--animals (1)\n"
                      "--Birds (1)\n"
                      "---Owl (1)\n"
                      "-Instruments (4)\n"
                      "--Animals (3)\n"
                      "---Dog (2)\n"
                      "---Puppy (0)*\n"
                      "--Brass (1)\n"
                      "---Tuba (1)\n"
                      "-Other (1)\n"
                      "--Animals (1)\n"
                      "---Dog (1)\n");
    // The class that received the category is expanded, so the moved node is visible there.
    EXPECT_TRUE(Item(2)->isExpanded());
}

TEST_P(LocalFilesViewTest, AnEmptyCreatedItemMovesAsALabel) {
    StartWithSample();
    view_->SetNameAsker([](QWidget*, bool, std::string& name) {
        name = "Kitten";
        return true;
    });
    view_->RunCommand(LocalFilesView::kCreateSubCategory, Item(1, "Animals"));
    // An empty created sub-category moves by label only. The catalog is not asked to update any
    // file.
    Drop(Item(1, "Birds"), *view_->CategoryDragData(Item(1, "Animals", "Kitten")));
    EXPECT_TRUE(host_->updated.empty());
    EXPECT_EQ(Item(1, "Animals", "Kitten"), nullptr);
    ASSERT_NE(Item(1, "Birds", "Kitten"), nullptr);
    EXPECT_EQ(Item(1, "Birds", "Kitten")->text(0), "Kitten (0)");
    // The moved item keeps its created data value, and it sorts as the first child of Birds
    // because "Kitten" precedes "Owl".
    EXPECT_EQ(LocalFilesView::ItemData(Item(1, "Birds", "Kitten")), 1);
    EXPECT_EQ(Item(1, "Birds")->child(0), Item(1, "Birds", "Kitten")); // in sorted place
}

// Records the events handed on to the main list's presentation.
class RecordingPresentation : public QWidget {
public:
    // Each forwarded event is recorded in arrival order, keys by their key sequence text.
    std::vector<std::string> seen;

protected:
    // The event's key combination, turned into a QKeySequence, gives texts such as "Ctrl+A" and
    // "PgDown" that the test compares against.
    void keyPressEvent(QKeyEvent* event) override {
        seen.push_back("key " + QKeySequence(event->keyCombination()).toString().toStdString());
    }
    void wheelEvent(QWheelEvent*) override { seen.push_back("wheel"); }
};

TEST_P(LocalFilesViewTest, SelectAllPageKeysAndTheWheelGoToTheMainList) {
    StartWithSample();
    RecordingPresentation presentation;
    // The tree hands certain keys and the wheel to whatever ResultsPresentation returns. Here that
    // is this recorder.
    host_->presentation = &presentation;
    Click(Item(1, "Animals"));
    QTest::keyClick(view_.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view_.get(), Qt::Key_PageDown);
    QTest::keyClick(view_.get(), Qt::Key_PageUp);
    // Ctrl+Shift+A and Down are missing from what the recorder saw. The tree keeps them, and Down
    // moves its selection from Animals to Dog.
    QTest::keyClick(view_.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(view_.get(), Qt::Key_Down);
    const QPoint at = Centre(Item(1, "Birds"));
    // Turned over Birds, the wheel goes to the presentation, so the tree neither scrolls nor
    // selects.
    QWheelEvent wheel(at, view_->viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_->viewport(), &wheel);
    EXPECT_EQ(presentation.seen,
              (std::vector<std::string>{"key Ctrl+A", "key PgDown", "key PgUp", "wheel"}));
    // The tree kept the other keys.
    EXPECT_EQ(view_->SelectedItem(), Item(1, "Animals", "Dog"));
}

// The main list as the main window shows it beside the tree: a real table and real cards
// over forty rows. The wheel turned over the tree scrolls whichever shows.
TEST_P(LocalFilesViewTest, TheWheelOverTheTreeScrollsTheMainTableAndCards) {
    StartWithSample();
    ProfileFolder profile;
    RecordingListServices listServices;
    RecordingTabularServices tableServices;
    std::unique_ptr<ResultsListObj> list; // outlives its window
    auto window = std::make_unique<ResultsWnd>(nullptr, &tableServices);
    ResultsWnd& results = *window;
    results.resize(600, 300);
    list = std::make_unique<ResultsListObj>(&results, ResultsListObj::kMyTambrel, &listServices);
    results.Attach(list.get(), 0);
    // Forty rows are more than a 300-pixel window shows, so each presentation has a vertical
    // scroll range. The assertion at 1534 requires that range.
    for (int n = 1; n <= 40; ++n)
        list->InsertRow(HitFile(n, "/snd/" + std::to_string(n) + ".wav"),
                        HitVariant(n, 44100, 2000, 10), 0, 0, true, false);
    list->Refresh(-1);
    results.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&results));

    for (const bool tabular : {true, false}) {
        SCOPED_TRACE(tabular ? "table" : "cards");
        if (tabular)
            results.ShowTabular();
        else
            results.ShowStacked();
        QCoreApplication::processEvents();
        // Each pass points the host at whichever presentation, table or cards, the results window
        // currently shows.
        host_->presentation = results.ActivePresentation();
        auto* area = qobject_cast<QAbstractScrollArea*>(host_->presentation);
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const int before = bar->value();
        const QPoint at = view_->viewport()->mapTo(view_.get(), Centre(Item(1, "Birds")));
        // A delta of −120 is one wheel notch towards the end of the list.
        QWheelEvent wheel(QPointF(at), QPointF(view_->mapToGlobal(at)), {}, {0, -120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        // The wheel is sent to the tree's top-level window, so Qt routes it to the widget under
        // the point as it would a real wheel.
        QCoreApplication::sendEvent(view_->windowHandle(), &wheel);
        EXPECT_GT(bar->value(), before);
    }
    // The host's pointer is reset before the results window goes out of scope, so it does not
    // outlive the presentation it points to.
    host_->presentation = nullptr;
    // The tree itself did not move.
    EXPECT_EQ(view_->verticalScrollBar()->value(), 0);
}

// The in-place rename as the user makes it: a click on the item, F2, the new name typed and
// Return. Cut half-way by the catalog, it changes nothing: neither the catalog nor the tree's
// labels and counts, and one message says so. Let through, the same rename goes in whole.
TEST_P(LocalFilesViewTest, ARenameCutHalfWayChangesNothingAndTheSameRenameThenGoesIn) {
    StartWithSample();
    SetCatalogMessageHook([](const char* text) { refusals.push_back(text); });
    refusals.clear();
    QWindow* window = view_->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {},
                      view_->viewport()->mapTo(view_.get(), Centre(Item(1, "Animals"))));
    ASSERT_EQ(view_->SelectedItem(), Item(1, "Animals"));
    // Each rename is made as a user would make it: F2 opens the editor, Ctrl+A selects the old
    // name so typing replaces it, and Return commits.
    auto renameTo = [&](const char* name) {
        QTest::keyClick(window, Qt::Key_F2);
        QLineEdit* editor = view_->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->hasFocus());
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char* c = name; *c != '\0'; ++c)
            QTest::keyClick(window, *c);
        EXPECT_EQ(editor->text().toStdString(), name);
        QTest::keyClick(window, Qt::Key_Return);
        // The rename runs once the editor has closed.
        EXPECT_TRUE(WaitUntil([&] { return view_->viewport()->findChild<QLineEdit*>() == nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(view_->IsBusy());
    };
    // The catalog is read before the failed attempt, so the attempt can be compared with it in
    // full afterwards.
    const std::string catalog = Snapshot();
    {
        // The failure applies only inside this block. The second attempt at 1589 runs after it has
        // gone and meets a catalog that accepts writes.
        FailingCalls failing;
        failing.FailOnce("INSERT INTO AUDIO_FILE", 2); // after the first file's rows
        renameTo("Beasts");
        // Exactly one call failed: the rename reached its second file's insert before being cut.
        EXPECT_EQ(failing.Failed(), 1);
    }
    // The catalog, the tree text and both category counts match their state before the attempt.
    // One message says nothing was changed.
    EXPECT_EQ(Snapshot(), catalog);
    EXPECT_EQ(Tree(), kSampleTree);
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", {}), 3);
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Beasts", {}), 0);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0],
              std::string(FailingCalls::kRefused) + "\n\nNothing was changed in MyTambrel.");
    EXPECT_EQ(controller_->ShownCategory(), "Animals");

    // The same rename now goes through in full and adds no message. All three files are filed
    // under Beasts.
    renameTo("Beasts");
    EXPECT_EQ(refusals.size(), 1u);
    for (const char* name : {"a.wav", "b.wav"})
        EXPECT_EQ(Filed(name), "1/Beasts/Dog") << name;
    EXPECT_EQ(Filed("c.wav"), "1/Beasts/");
    EXPECT_EQ(Item(1, "Animals")->text(0), "animals (1)"); // only the other spelling is left
    ASSERT_NE(Item(1, "Beasts"), nullptr);
    EXPECT_EQ(Item(1, "Beasts")->text(0), "Beasts (3)");
    EXPECT_EQ(Item(1, "Beasts", "Dog")->text(0), "Dog (2)");
    EXPECT_EQ(controller_->ShownCategory(), "Beasts");
}

// Every change of several files the tree makes (a node removed, a node moved by a drop, rows
// dropped on a node) is one change: cut between two files' writes, or at its commit, it leaves
// the catalog, the counts and the tree as they were, with one message saying so.
TEST_P(LocalFilesViewTest, EveryChangeOfSeveralFilesIsWholeOrNothing) {
    StartWithSample();
    SetCatalogMessageHook([](const char* text) { refusals.push_back(text); });
    // Yes answers the remove questions, so the two remove cases reach the catalog rather than
    // stopping at the box.
    seams_.boxAnswer = MessageAnswer::Yes;
    // Three different files are dropped, so the insert cut at the second file falls inside the
    // change.
    const auto rows = RowsData({{"a.wav", 44100}, {"b.wav", 44100}, {"c.wav", 44100}});
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"remove a sub-category",
         [&] { view_->RunCommand(LocalFilesView::kRemoveSubCategory, Item(1, "Animals", "Dog")); }},
        {"remove a category",
         [&] { view_->RunCommand(LocalFilesView::kRemoveCategory, Item(1, "Animals")); }},
        {"move a sub-category",
         [&] { Drop(Item(1, "Birds"), *view_->CategoryDragData(Item(1, "Animals", "Dog"))); }},
        {"move a category to a class",
         [&] { Drop(Item(2), *view_->CategoryDragData(Item(1, "Animals"))); }},
        {"drop rows", [&] { Drop(Item(1, "Birds", "Owl"), *rows); }},
    };
    // One snapshot serves every case. Each case must leave the catalog, the tree and the Dog count
    // exactly as they started, so the cases can run one after another on the same state.
    const std::string catalog = Snapshot();
    for (const Case& c : cases) {
        // Each change is cut twice: once at the second file's insert, and once at its commit after
        // all the writes.
        for (const char* cut : {"INSERT INTO AUDIO_FILE", "COMMIT"}) {
            SCOPED_TRACE(std::string(c.what) + ", cut at " + cut);
            refusals.clear();
            {
                FailingCalls failing;
                // The second file's first row, or the change's commit after its writes.
                if (std::string(cut) == "COMMIT")
                    failing.FailOnce(cut, 1, FailingCalls::kRefused, "INSERT INTO");
                else
                    failing.FailOnce(cut, 2);
                c.act();
                // Each run must hit the failure exactly once. A change that never reached the cut
                // point would otherwise pass the checks below without having been tested.
                EXPECT_EQ(failing.Failed(), 1);
            }
            EXPECT_EQ(Snapshot(), catalog);
            EXPECT_EQ(Tree(), kSampleTree);
            // The Dog count stays 2, so the in-memory counts were not changed ahead of the
            // catalog.
            EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Animals", "Dog"), 2);
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_EQ(refusals[0], std::string(FailingCalls::kRefused) +
                                       "\n\nNothing was changed in MyTambrel.");
            EXPECT_FALSE(view_->IsBusy());
        }
    }
}

// The suite runs once per listed engine, here only SQLite, and EngineName names each run.
INSTANTIATE_TEST_SUITE_P(Catalog, LocalFilesViewTest, testing::Values(Engine::SQLite), EngineName);

} // namespace
