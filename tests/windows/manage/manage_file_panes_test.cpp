// The Manage window's folder tree and file list as a user meets them: folders reached by their
// exact names, and folders that vanish from the disk while the tree shows them.
#include "tests/windows/manage/manage_fixture.h"

#include "app/controls/mount_table.h"
#include "app/settings.h"

#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class ManageFilePanes : public ManageWindowTest {
protected:
    // The computer has one volume, the test's sounds folder: the rows of the tree stay where
    // they are while other programs make and remove folders in the temporary folder.
    void SetUp() override {
        ManageWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string table = folder_.Path("mounts");
        std::ofstream(table) << "/dev/sdz1 " << folder_.Path("sounds") << " ext4 rw 0 0\n";
        SetMountTablePath(table);
        WriteProfileString(CatalogFileTreeView::kPathKey, folder_.Path("sounds/"));
        Reopen();
    }
    void TearDown() override {
        ManageWindowTest::TearDown();
        SetMountTablePath("/proc/self/mounts");
    }
    CatalogFileTreeCtrl& Tree() { return frame_->TreeView().Tree(); }
    CatalogFileListCtrl& List() { return frame_->FileListView().List(); }
    std::vector<std::string> Listed() {
        std::vector<std::string> paths;
        for (int row = 0; row < List().rowCount(); ++row)
            paths.push_back(List().RowPath(row));
        return paths;
    }
    std::vector<std::string> Children(QTreeWidgetItem* item) {
        std::vector<std::string> names;
        for (int i = 0; i < item->childCount(); ++i)
            names.push_back(item->child(i)->text(0).toStdString());
        return names;
    }
    // A press and release at the item's place, as the window system delivers them, with the
    // pixel of movement a hand makes between the two. Nothing else is handled first: a folder
    // gone from the disk is still in the tree when the press comes.
    void ClickItem(QTreeWidgetItem* item) {
        Tree().doItemsLayout(); // items just opened are laid out where they show
        Tree().scrollToItem(item, QAbstractItemView::PositionAtCenter); // wholly in view
        const QPoint center = Tree().visualItemRect(item).center();
        ASSERT_EQ(Tree().itemAt(center), item);
        const QPoint at = Tree().viewport()->mapTo(frame_.data(), center);
        QTest::mousePress(frame_->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(frame_->windowHandle(), at + QPoint(1, 1));
        QTest::mouseRelease(frame_->windowHandle(), Qt::LeftButton, {}, at + QPoint(1, 1));
        QCoreApplication::processEvents();
    }
    // Closes the window (which remembers the selected folder) and opens it again.
    void Reopen() {
        CloseWindow();
        box_.reset();
        OpenWindow();
    }
};

// "dup" and "Dup" side by side: each is reached by its own name, whether the tree walks to
// it or the window opens on it.
TEST_P(ManageFilePanes, FoldersWhoseNamesDifferOnlyByCaseListTheirOwnFiles) {
    const std::string lower = Sound("dup/low.wav");
    const std::string upper = Sound("Dup/up.wav");
    struct Case {
        const char* folder;
        std::string file;
    };
    for (const Case& c : {Case{"dup", lower}, Case{"Dup", upper}, Case{"dup", lower}}) {
        SCOPED_TRACE(c.folder);
        const std::string folder = folder_.Path(std::string("sounds/") + c.folder) + "/";
        QTreeWidgetItem* sounds = Tree().SelectPath(folder_.Path("sounds/"), true);
        ASSERT_NE(sounds, nullptr);
        QTreeWidgetItem* item = Tree().FindChild(sounds, c.folder);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Tree().GetItemPath(item), folder);
        EXPECT_EQ(Tree().FindItemForPath(folder), item);
        // Chosen with the mouse, the folder's own files show.
        ASSERT_NO_FATAL_FAILURE(ClickItem(item));
        EXPECT_EQ(Tree().GetSelectedPath(), folder);
        EXPECT_EQ(Listed(), std::vector<std::string>{c.file});

        // The window remembers the folder and opens on it again.
        Reopen();
        EXPECT_EQ(GetSettingText(CatalogFileTreeView::kPathKey), folder);
        EXPECT_EQ(Tree().GetSelectedPath(), folder);
        EXPECT_EQ(Listed(), std::vector<std::string>{c.file});
    }
}

// A folder removed from the disk while the tree shows it, then clicked: its item goes, the
// folder holding it is read again, and no other folder is chosen in its place. The file list
// shows what stays selected, or nothing when the selection went with the folder.
TEST_P(ManageFilePanes, ClickingAFolderThatVanishedChoosesNoOtherFolder) {
    const std::string sounds = folder_.Path("sounds") + "/";
    struct Case {
        const char* name;
        const char* selected; // before the click, under sounds/
        bool openGone;        // the vanished folder shows its sub-folders
        const char* kept;     // selected after the click, under sounds/; null: nothing
    };
    const Case cases[] = {
        {"a sibling was chosen", "keep/", false, "keep/"},
        {"a sibling was chosen, the folder open", "keep/", true, "keep/"},
        {"the folder holding it was chosen", "", true, ""},
        {"its sub-folder was chosen", "gone/inner/", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = Sound("keep/k.wav");
        Sound("gone/g.wav");
        Sound("gone/inner/i.wav");
        Sound("gone/zz/z.wav");
        Sound("later/l.wav");
        Tree().Refresh();
        QTreeWidgetItem* goneItem = Tree().SelectPath(sounds + "gone/", c.openGone);
        ASSERT_NE(goneItem, nullptr);
        QTreeWidgetItem* chosen = Tree().FindItemForPath(sounds + c.selected);
        ASSERT_NE(chosen, nullptr);
        ASSERT_NE(chosen, goneItem);
        ASSERT_NO_FATAL_FAILURE(ClickItem(chosen));
        ASSERT_EQ(Tree().GetSelectedPath(), sounds + c.selected);
        QTreeWidgetItem* parent = goneItem->parent();
        ASSERT_EQ(Children(parent), (std::vector<std::string>{"gone", "keep", "later"}));
        // Gone with it: a sibling the tree still shows.
        fs::remove_all(sounds + "gone");
        fs::remove_all(sounds + "later");
        ASSERT_NO_FATAL_FAILURE(ClickItem(goneItem));

        EXPECT_EQ(Children(parent), std::vector<std::string>{"keep"});
        const std::string selected = c.kept != nullptr ? sounds + c.kept : std::string();
        EXPECT_EQ(Tree().GetSelectedPath(), selected);
        const QList<QTreeWidgetItem*> highlighted = Tree().selectedItems();
        EXPECT_EQ(highlighted.size(), c.kept != nullptr ? 1 : 0);
        if (c.kept != nullptr && !highlighted.empty()) {
            EXPECT_EQ(highlighted.front(), Tree().currentItem());
        }
        std::vector<std::string> files;
        if (c.kept != nullptr && std::string(c.kept) == "keep/")
            files = {kept};
        EXPECT_EQ(Listed(), files);
        // The events the disk sent meanwhile change nothing more.
        QTest::qWait(50);
        EXPECT_EQ(Children(parent), std::vector<std::string>{"keep"});
        EXPECT_EQ(Tree().GetSelectedPath(), selected);
        fs::remove_all(sounds + "keep");
    }
}

// The button that opens a folder gone from the disk: the folder goes, and when it was the one
// chosen, nothing is chosen in its place and its files leave the list.
TEST_P(ManageFilePanes, OpeningAFolderThatVanishedChoosesNoOtherFolder) {
    const std::string sounds = folder_.Path("sounds") + "/";
    struct Case {
        const char* name;
        const char* selected; // before the click, under sounds/
        const char* kept;     // selected after the click, under sounds/; null: nothing
    };
    const Case cases[] = {
        {"the folder itself was chosen", "gone/", nullptr},
        {"a sibling was chosen", "keep/", "keep/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = Sound("keep/k.wav");
        Sound("gone/g.wav");
        Sound("gone/inner/i.wav");
        Sound("later/l.wav");
        Tree().Refresh();
        QTreeWidgetItem* goneItem = Tree().SelectPath(sounds + "gone/", false);
        ASSERT_NE(goneItem, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickItem(Tree().FindItemForPath(sounds + c.selected)));
        ASSERT_EQ(Tree().GetSelectedPath(), sounds + c.selected);
        ASSERT_FALSE(goneItem->isExpanded());
        QTreeWidgetItem* parent = goneItem->parent();
        fs::remove_all(sounds + "gone");
        fs::remove_all(sounds + "later");
        // The open button stands left of the item, in its indentation.
        Tree().scrollToItem(goneItem, QAbstractItemView::PositionAtCenter);
        const QRect rect = Tree().visualItemRect(goneItem);
        const QPoint button(rect.left() - Tree().indentation() / 2, rect.center().y());
        const QPoint at = Tree().viewport()->mapTo(frame_.data(), button);
        QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();

        EXPECT_EQ(Children(parent), std::vector<std::string>{"keep"});
        const std::string selected = c.kept != nullptr ? sounds + c.kept : std::string();
        EXPECT_EQ(Tree().GetSelectedPath(), selected);
        EXPECT_EQ(Tree().selectedItems().size(), c.kept != nullptr ? 1 : 0);
        EXPECT_EQ(Listed(), c.kept != nullptr ? std::vector<std::string>{kept}
                                              : std::vector<std::string>{});
        fs::remove_all(sounds + "keep");
    }
}

// A press on a folder gone from the disk, held and dragged onto the update table, drags
// nothing: its item went with the press.
TEST_P(ManageFilePanes, DraggingAFolderThatVanishedDragsNothing) {
    const std::string sounds = folder_.Path("sounds") + "/";
    Sound("gone/g.wav");
    Sound("keep/k.wav");
    Tree().Refresh();
    QTreeWidgetItem* parent = Tree().SelectPath(sounds, true);
    ASSERT_NE(parent, nullptr);
    QTreeWidgetItem* gone = Tree().FindChild(parent, "gone");
    ASSERT_NE(gone, nullptr);
    Tree().doItemsLayout();
    const QPoint at = Tree().viewport()->mapTo(frame_.data(), Tree().visualItemRect(gone).center());
    QWidget* rows = Table().viewport();
    const QPoint overTable = rows->mapTo(frame_.data(), rows->rect().center());
    fs::remove_all(sounds + "gone");

    QTest::mousePress(frame_->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(frame_->windowHandle(), at + QPoint(0, 30));
    QTest::mouseMove(frame_->windowHandle(), overTable);
    EXPECT_FALSE(Tree().Drag().IsActive());
    QTest::mouseRelease(frame_->windowHandle(), Qt::LeftButton, {}, overTable);
    QCoreApplication::processEvents();
    EXPECT_EQ(scans_, 0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Children(parent), std::vector<std::string>{"keep"});
    EXPECT_EQ(Tree().GetSelectedPath(), sounds);
}

// The chosen folder removed from the disk while its parent shows open: the tree drops it as
// soon as the disk says so, and chooses no neighbour in its place.
TEST_P(ManageFilePanes, AChosenFolderRemovedFromTheDiskLeavesNothingChosen) {
    const std::string sounds = folder_.Path("sounds") + "/";
    Sound("a/a.wav");
    Sound("b/b.wav");
    Sound("c/c.wav");
    Tree().Refresh();
    QTreeWidgetItem* parent = Tree().SelectPath(sounds, true);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(Children(parent), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_NO_FATAL_FAILURE(ClickItem(parent->child(1)));
    ASSERT_EQ(Listed(), std::vector<std::string>{sounds + "b/b.wav"});

    fs::remove_all(sounds + "b");
    ASSERT_TRUE(PumpUntil([&] { return parent->childCount() == 2; }));
    EXPECT_EQ(Children(parent), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Tree().currentItem(), nullptr);
    EXPECT_TRUE(Tree().selectedItems().isEmpty());
    EXPECT_EQ(Listed(), std::vector<std::string>{});
}

// The file list shows every file a dropped folder would catalogue, whatever the case of its
// extension, and nothing else.
TEST_P(ManageFilePanes, TheFileListShowsEveryKindOfFileTheCatalogTakes) {
    const std::string kinds = folder_.Path("sounds/kinds") + "/";
    const std::vector<std::string> audio = {"a.aif",  "b.AIFC", "c.aiff", "d.au",  "e.snd",
                                            "f.wav",  "g.mp3",  "h.MP2",  "i.mpeg"};
    fs::create_directories(kinds);
    for (const std::string& name : audio)
        TextFile("kinds/" + name, "not read by the list");
    for (const char* other : {"notes.txt", "j.flac", "k.mpg", "aifc", "l.wav.bak"})
        TextFile(std::string("kinds/") + other, "x");
    Tree().Refresh();
    QTreeWidgetItem* sounds = Tree().SelectPath(folder_.Path("sounds/"), true);
    ASSERT_NE(sounds, nullptr);
    QTreeWidgetItem* item = Tree().FindChild(sounds, "kinds");
    ASSERT_NE(item, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickItem(item));
    std::vector<std::string> listed = Listed();
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (const std::string& name : audio)
        expected.push_back(kinds + name);
    EXPECT_EQ(listed, expected);
}

INSTANTIATE_ON_SQLITE(ManageFilePanes);

} // namespace
