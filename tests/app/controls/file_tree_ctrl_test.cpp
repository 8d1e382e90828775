/*
 * Tests of the file tree control, run against a temporary folder tree and a fake mount table
 * written inside it, so the drives, a CD drive and the network shares are all set by the test.
 * Each test builds a tree, sets its root folder, patterns or hidden drive types, calls Refresh,
 * then expands items and walks paths, checking the children read from disk, the expand buttons,
 * the item paths and the selections. The mount table path and the network share provider are
 * global to the process, so TearDown puts both back after every test.
 */
#include "app/controls/file_tree_ctrl.h"

#include "app/controls/file_system_items.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Creates or overwrites the file with one byte; the stream is a temporary, so it is flushed and
// closed at the end of the statement.
void Touch(const fs::path& p) {
    std::ofstream(p) << "x";
}

// Column 0 texts of the item's direct children in their shown order, which is what the
// listing-order checks compare.
std::vector<std::string> Texts(QTreeWidgetItem* item) {
    std::vector<std::string> texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts.push_back(item->child(i)->text(0).toStdString());
    return texts;
}

std::vector<std::string> TopTexts(QTreeWidget& tree) {
    std::vector<std::string> texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts.push_back(tree.topLevelItem(i)->text(0).toStdString());
    return texts;
}

// An item shows a button when its policy always shows one, or when the policy shows it only with
// children and it has some. So a collapsed folder with no children yet still has a button, while
// an empty folder that was read does not.
bool HasButton(QTreeWidgetItem* item) {
    return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator ||
           (item->childIndicatorPolicy() == QTreeWidgetItem::DontShowIndicatorWhenChildless &&
            item->childCount() > 0);
}

// Records the path of each notified selection change, so a test can tell a notified selection from
// a quiet one made by SelectPath, which leaves the vector empty.
class RecordingTree : public CFileTreeCtrl {
public:
    std::vector<std::string> selections;
    void OnSelectionChanged(QTreeWidgetItem*, const std::string& path) override {
        selections.push_back(path);
    }
};

// Marks the folder named mark with state image 4.
class StateTree : public CFileTreeCtrl {
public:
    std::string mark = "pub";
    // State image 4 for a record named mark and -1 for every other; a test changes mark and then
    // calls UpdateItemState to see the new answer.
    int GetItemStateImage(const FileTreeItemRecord& record) override {
        return record.name == mark ? 4 : -1;
    }
};

// Each test gets a folder tree of its own and a mount table naming it.
class FileTreeCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        // net/music is the mount point that the fake table names as a cifs share, and song.wav
        // gives that share something to list.
        fs::create_directories(root_ / "net" / "music");
        Touch(root_ / "net" / "music" / "song.wav");
        WriteMounts("");
    }
    void TearDown() override {
        // Both settings outlive the test, so resetting them keeps one test's fake mounts and
        // shares from reaching the next.
        SetMountTablePath("/proc/self/mounts");
        theNetworkShares.SetProvider(nullptr);
        theNetworkShares.Refresh();
    }
    void WriteMounts(const std::string& extra) {
        // Lines in the /proc/self/mounts format: device, mount point, type, options and two
        // numbers. The table holds the root file system, proc, a CD drive at root_/cdrom (which
        // does not exist until a test makes it), a cifs share mounted on net/music, and any extra
        // lines.
        std::ofstream(root_ / "mounts")
            << "/dev/sda1 / ext4 rw 0 0\n"
            << "proc /proc proc rw 0 0\n"
            << "/dev/sr0 " << (root_ / "cdrom").string() << " iso9660 ro 0 0\n"
            << "//srv/music " << (root_ / "net" / "music").string() << " cifs rw 0 0\n"
            << extra;
        SetMountTablePath((root_ / "mounts").string());
    }
    QTemporaryDir dir_;
    fs::path root_;
};

} // namespace

TEST_F(FileTreeCtrlTest, RootFolderTreeListsFoldersThenPatternFilesWithoutHiddenOnes) {
    fs::create_directory(root_ / "lib");
    fs::create_directory(root_ / "z");
    Touch(root_ / "z" / "in.wav");
    // A mix of pattern cases, a text file and a dot file, so the check below shows that the
    // patterns ignore case, the order ignores case, and hidden and unmatched files are left out.
    for (const char* name : {"b.WAV", "A.wav", "c.aif", "d.txt", ".hidden.wav"})
        Touch(root_ / "lib" / name);
    RecordingTree tree;
    tree.SetRootFolder((root_ / "lib").string());
    tree.SetFilePatterns("*.wav;*.aif");
    tree.Refresh();
    EXPECT_EQ(TopTexts(tree), (std::vector<std::string>{"A.wav", "b.WAV", "c.aif"}));
    EXPECT_EQ(tree.GetItemPath(tree.topLevelItem(0)), (root_ / "lib" / "A.wav").string());

    // With root_ as the root only folders are listed: the mounts file matches no pattern.
    tree.SetRootFolder(root_.string());
    tree.Refresh();
    EXPECT_EQ(TopTexts(tree), (std::vector<std::string>{"lib", "net", "z"}));
    QTreeWidgetItem* z = tree.topLevelItem(2);
    // Folder paths end in "/", file paths do not.
    EXPECT_EQ(tree.GetItemPath(z), (root_ / "z").string() + "/");
    EXPECT_TRUE(HasButton(z));
    EXPECT_EQ(z->childCount(), 0); // filled only when expanded

    // z holds only a file, so once files are hidden it has nothing to show and loses its button
    // without a Refresh.
    tree.SetShowFiles(false);
    EXPECT_FALSE(HasButton(tree.topLevelItem(2)));
}

TEST_F(FileTreeCtrlTest, ExpandingReadsTheDiskAndCollapsingForgetsTheChildren) {
    fs::create_directories(root_ / "a" / "b");
    Touch(root_ / "a" / "one.wav");
    RecordingTree tree;
    tree.SetRootFolder(root_.string());
    tree.Refresh();
    QTreeWidgetItem* a = tree.FindChild(nullptr, "a");
    ASSERT_NE(a, nullptr);
    // Expanding reads the folder from disk and lists folders before files; b is empty, so it gets
    // no button.
    a->setExpanded(true);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"b", "one.wav"}));
    EXPECT_FALSE(HasButton(a->child(0)));
    EXPECT_TRUE(tree.HasChildNamed(a, "one.wav"));

    // Collapsing drops the children but keeps the button, so the next expansion reads the disk
    // again and finds two.wav.
    a->setExpanded(false);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_TRUE(HasButton(a));
    Touch(root_ / "a" / "two.wav");
    a->setExpanded(true);
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"b", "one.wav", "two.wav"}));

    // An expand button whose folder has emptied loses its button.
    a->setExpanded(false);
    fs::remove_all(root_ / "a" / "b");
    fs::remove(root_ / "a" / "one.wav");
    fs::remove(root_ / "a" / "two.wav");
    a->setExpanded(true);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_FALSE(HasButton(a));
}

TEST_F(FileTreeCtrlTest, LinkLoopsUnreadableAndBrokenEntriesStayHarmless) {
    fs::create_directory(root_ / "top");
    // again is a folder link back to top, self links to itself and dangling.wav points at nothing.
    // Only again and locked are listed below; the self link and the dangling link are not.
    fs::create_directory_symlink(root_ / "top", root_ / "top" / "again");
    fs::create_symlink(root_ / "top" / "self", root_ / "top" / "self");
    fs::create_symlink(root_ / "nothing", root_ / "top" / "dangling.wav");
    fs::create_directory(root_ / "top" / "locked");
    Touch(root_ / "top" / "locked" / "x.wav");
    fs::permissions(root_ / "top" / "locked", fs::perms::none);
    // A user who can still read a folder with no permissions (for example root) makes the locked
    // checks meaningless, so they run only when the lock really holds.
    const bool lockWorks = access((root_ / "top" / "locked").c_str(), R_OK) != 0;

    RecordingTree tree;
    tree.SetRootFolder((root_ / "top").string());
    tree.Refresh();
    EXPECT_EQ(TopTexts(tree), (std::vector<std::string>{"again", "locked"}));
    // Every level of the loop is one more expansion, never an endless fill.
    QTreeWidgetItem* item = tree.topLevelItem(0);
    // again points back to top, so each level lists the same two entries and only grows when it is
    // expanded.
    for (int depth = 0; depth < 4; ++depth) {
        item->setExpanded(true);
        ASSERT_EQ(Texts(item), (std::vector<std::string>{"again", "locked"}));
        item = item->child(0);
    }
    QTreeWidgetItem* locked = tree.topLevelItem(1);
    if (lockWorks) {
        EXPECT_FALSE(HasButton(locked));
    }
    locked->setExpanded(true);
    if (lockWorks) {
        EXPECT_EQ(locked->childCount(), 0);
    }
    // Gives the permissions back so that QTemporaryDir can delete the folder.
    fs::permissions(root_ / "top" / "locked", fs::perms::owner_all);
}

TEST_F(FileTreeCtrlTest, SelectingAVanishedFolderDropsItAndKeepsTheSelection) {
    fs::create_directory(root_ / "keep");
    fs::create_directory(root_ / "gone");
    Touch(root_ / "gone" / "a.wav");
    RecordingTree tree;
    tree.SetRootFolder(root_.string());
    tree.Refresh();
    QTreeWidgetItem* keep = tree.FindChild(nullptr, "keep");
    tree.setCurrentItem(keep);
    // A selection made through the widget notifies once, with the folder's trailing slash.
    EXPECT_EQ(tree.selections, (std::vector<std::string>{(root_ / "keep").string() + "/"}));
    fs::remove_all(root_ / "gone");
    // Selecting a folder that is gone removes its item, leaves the current item on keep and
    // notifies nothing.
    tree.setCurrentItem(tree.FindChild(nullptr, "gone"));
    EXPECT_EQ(tree.FindChild(nullptr, "gone"), nullptr);
    EXPECT_EQ(tree.currentItem(), keep);
    EXPECT_EQ(tree.GetSelectedPath(), (root_ / "keep").string() + "/");
    EXPECT_EQ(tree.selections.size(), 1u);

    // Expanding a vanished folder drops it too, once every handler of the expansion is done
    // with the item.
    fs::create_directory(root_ / "later");
    Touch(root_ / "later" / "b.wav");
    tree.Refresh();
    fs::remove_all(root_ / "later");
    tree.FindChild(nullptr, "later")->setExpanded(true);
    // The vanished item is removed later, not inside the expansion, so the event loop has to run
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.FindChild(nullptr, "later"), nullptr);
}

// A walk that meets a folder gone from the disk drops it and ends at the last part it found.
TEST_F(FileTreeCtrlTest, SelectPathThroughAFolderThatVanishedEndsAtItsParent) {
    fs::create_directories(root_ / "a" / "gone" / "inner");
    fs::create_directories(root_ / "a" / "kept");
    RecordingTree tree;
    // With no root folder and no network, walks start from the Computer item.
    tree.SetShowNetwork(false);
    tree.Refresh();
    const std::string inner = (root_ / "a" / "gone" / "inner").string();
    // The first walk creates the items for a, gone and inner while the folders still exist.
    ASSERT_NE(tree.SelectPath(inner, false), nullptr);
    QTreeWidgetItem* kept = tree.SelectPath((root_ / "a" / "kept").string(), false);
    ASSERT_NE(kept, nullptr);
    QTreeWidgetItem* a = kept->parent();
    fs::remove_all(root_ / "a" / "gone");

    // With gone deleted, the walk stops at a and removes gone from a's children, so a shows only
    // kept.
    EXPECT_EQ(tree.SelectPath(inner, true), a);
    EXPECT_EQ(tree.GetSelectedPath(), (root_ / "a").string() + "/");
    EXPECT_EQ(Texts(a), std::vector<std::string>{"kept"});
    EXPECT_TRUE(tree.selections.empty()); // selected quietly, as every walk selects
}

TEST_F(FileTreeCtrlTest, SelectPathWalksFromTheRootFolderOrTheComputer) {
    fs::create_directories(root_ / "a" / "B" / "c");
    RecordingTree tree;
    tree.SetRootFolder(root_.string());
    tree.Refresh();
    const std::string deep = (root_ / "a" / "B" / "c").string();
    // FindItemForPath searches only the items that already exist, and no folder has been expanded
    // yet.
    EXPECT_EQ(tree.FindItemForPath(deep), nullptr); // nothing expanded yet, nothing found
    // A trailing slash is accepted. With the expand flag false, the walk expands every ancestor
    // but not the target itself.
    QTreeWidgetItem* c = tree.SelectPath(deep + "/", false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tree.GetSelectedPath(), deep + "/");
    EXPECT_TRUE(c->parent()->isExpanded());
    EXPECT_FALSE(c->isExpanded());
    EXPECT_TRUE(tree.selections.empty()); // selected quietly
    EXPECT_EQ(tree.FindItemForPath(deep), c);
    // A path outside the root folder cannot be reached, so the walk gives nullptr.
    EXPECT_EQ(tree.SelectPath("/elsewhere/a", false), nullptr);

    // The remembered selection survives a refresh.
    tree.Refresh();
    EXPECT_EQ(tree.GetSelectedPath(), deep + "/");

    RecordingTree whole;
    whole.SetShowNetwork(false);
    whole.Refresh();
    ASSERT_EQ(TopTexts(whole), (std::vector<std::string>{"Computer"}));
    // With the expand flag true the target is expanded too, which fills it with c.
    QTreeWidgetItem* b = whole.SelectPath((root_ / "a" / "B").string(), true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(whole.GetItemPath(b), (root_ / "a" / "B").string() + "/");
    EXPECT_TRUE(b->isExpanded());
    EXPECT_EQ(Texts(b), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(whole.MyComputerItem()->isExpanded());
}

// On this system "dup" and "Dup" are two folders: every walk to a path and every look-up of a
// child by name reaches the one named, while the listing order still ignores case.
TEST_F(FileTreeCtrlTest, FoldersWhoseNamesDifferOnlyByCaseAreTwoFolders) {
    const fs::path lib = root_ / "lib";
    fs::create_directories(lib / "dup" / "lower");
    fs::create_directories(lib / "Dup" / "upper");
    Touch(lib / "dup" / "low.wav");
    Touch(lib / "Dup" / "up.wav");
    struct Folder {
        const char* name;
        std::vector<std::string> children;
        const char* sub;
    };
    const Folder folders[] = {{"dup", {"lower", "low.wav"}, "lower"},
                              {"Dup", {"upper", "up.wav"}, "upper"}};
    struct Tree {
        const char* name;
        bool rootFolder;
    };
    // Each folder is checked in both tree modes: walking from the root folder and walking down
    // from Computer.
    for (const Tree t : {Tree{"root folder", true}, Tree{"computer", false}}) {
        RecordingTree tree;
        tree.SetShowNetwork(false);
        if (t.rootFolder)
            tree.SetRootFolder(root_.string());
        tree.Refresh();
        for (const Folder& f : folders) {
            SCOPED_TRACE(std::string(t.name) + " " + f.name);
            const std::string path = (lib / f.name).string() + "/";
            QTreeWidgetItem* item = tree.SelectPath(path, true);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(tree.GetItemPath(item), path);
            EXPECT_EQ(tree.GetSelectedPath(), path);
            EXPECT_EQ(Texts(item), f.children);
            EXPECT_EQ(tree.FindItemForPath(path), item);
            EXPECT_EQ(tree.FindChild(item->parent(), f.name), item);
            // Both folders stay listed side by side, Dup first, since the order ignores case while
            // the names are kept apart.
            EXPECT_EQ(Texts(item->parent()), (std::vector<std::string>{"Dup", "dup"}));
            EXPECT_TRUE(tree.HasChildNamed(item->parent(), f.name));
            EXPECT_FALSE(tree.HasChildNamed(item->parent(), "DUP"));
            QTreeWidgetItem* sub = tree.SelectPath((lib / f.name / f.sub).string(), false);
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(tree.GetItemPath(sub), (lib / f.name / f.sub).string() + "/");
        }
        // No folder is named DUP, so the walk returns the lib item, the last part it found.
        EXPECT_EQ(tree.SelectPath((lib / "DUP").string(), false),
                  tree.FindItemForPath(lib.string()))
            << "no folder of that name: the walk ends at the last part it found";
    }
}

TEST_F(FileTreeCtrlTest, ComputerListsVolumesAndAnEmptyCdDriveCollapsesAgain) {
    RecordingTree tree;
    tree.Refresh();
    ASSERT_EQ(TopTexts(tree), (std::vector<std::string>{"Computer", "Network"}));
    QTreeWidgetItem* computer = tree.MyComputerItem();
    computer->setExpanded(true);
    // Three drives: the root, the CD and the cifs mount. The proc line is not listed, and hiding
    // the CD and remote types below leaves only the root.
    ASSERT_EQ(computer->childCount(), 3);
    EXPECT_EQ(tree.GetItemPath(computer->child(0)), "/");
    EXPECT_EQ(computer->child(0)->text(0), "File System");
    // Drive children are looked up by their mount point path with a trailing slash.
    QTreeWidgetItem* cd = tree.FindChild(computer, (root_ / "cdrom").string() + "/");
    ASSERT_NE(cd, nullptr);
    EXPECT_TRUE(tree.IsRemovable(tree.GetItemPath(cd)));
    EXPECT_TRUE(HasButton(cd));
    // The CD mount point does not exist yet, so the expansion fails: the item collapses again,
    // gets no children, keeps its button and has no serial.
    cd->setExpanded(true);
    EXPECT_FALSE(cd->isExpanded());
    EXPECT_EQ(cd->childCount(), 0);
    EXPECT_TRUE(HasButton(cd));
    EXPECT_EQ(tree.VolumeSerial(tree.GetItemPath(cd)), -1);

    // With the disc in, the drive opens and its serial is kept.
    fs::create_directory(root_ / "cdrom");
    Touch(root_ / "cdrom" / "track.wav");
    cd->setExpanded(true);
    EXPECT_TRUE(cd->isExpanded());
    EXPECT_EQ(Texts(cd), (std::vector<std::string>{"track.wav"}));
    // Once the folder exists the drive opens and its serial is no longer -1.
    EXPECT_NE(tree.VolumeSerial(tree.GetItemPath(cd)), -1);

    tree.SetHiddenDriveTypes(CFileTreeCtrl::kDriveCdRom | CFileTreeCtrl::kDriveRemote);
    tree.Refresh();
    tree.MyComputerItem()->setExpanded(true);
    EXPECT_EQ(Texts(tree.MyComputerItem()), (std::vector<std::string>{"File System"}));
}

TEST_F(FileTreeCtrlTest, NetworkGroupsMountedSharesByServer) {
    // Adds an nfs4 share from server box beside the cifs share from srv.
    WriteMounts("box:/export " + (root_ / "net" / "nfs").string() + " nfs4 rw 0 0\n");
    fs::create_directory(root_ / "net" / "nfs");
    RecordingTree tree;
    // Remote drives are hidden from Computer, but the Network item still lists them.
    tree.SetHiddenDriveTypes(CFileTreeCtrl::kDriveRemote);
    tree.Refresh();
    QTreeWidgetItem* network = tree.NetworkItem();
    network->setExpanded(true);
    // Servers come in mount-table order (srv, then box), not sorted by name.
    EXPECT_EQ(Texts(network), (std::vector<std::string>{"srv", "box"}));
    QTreeWidgetItem* srv = network->child(0);
    ASSERT_NE(tree.Record(srv)->resource, nullptr);
    EXPECT_EQ(tree.Record(srv)->resource->displayType, NetResource::kDisplayServer);
    // State image 2 for the network, 3 for a server and -1 for a share under it.
    EXPECT_EQ(tree.StateImageFor(network), 2);
    EXPECT_EQ(tree.StateImageFor(srv), 3);
    srv->setExpanded(true);
    ASSERT_EQ(Texts(srv), (std::vector<std::string>{"music"}));
    QTreeWidgetItem* share = srv->child(0);
    EXPECT_EQ(tree.StateImageFor(share), -1);
    EXPECT_EQ(tree.GetItemPath(share), (root_ / "net" / "music").string() + "/");
    EXPECT_TRUE(tree.IsNetworkPath(tree.GetItemPath(share)));
    share->setExpanded(true);
    EXPECT_EQ(Texts(share), (std::vector<std::string>{"song.wav"}));
    share->setExpanded(false);
    EXPECT_FALSE(HasButton(share));

    // A remote path hidden among the drives is reached through its server.
    tree.Refresh();
    // With remote drives hidden, the only way to the song runs through Network and srv, which the
    // grandparent check confirms.
    QTreeWidgetItem* song = tree.SelectPath((root_ / "net" / "music" / "song.wav").string(), false);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->parent()->parent()->text(0), "srv");
}

TEST_F(FileTreeCtrlTest, SharedFoldersAreMarkedWhenMarkingIsOn) {
    fs::create_directory(root_ / "pub");
    fs::create_directory(root_ / "own");
    theNetworkShares.SetProvider([this] {
        // The first share names PUB in capitals, yet pub is marked shared below, so matching a
        // share to a folder ignores case; the second share has type 3 and is not marked.
        return std::vector<NetworkShares::Share>{{(root_ / "PUB").string(), 0},
                                                 {(root_ / "own").string(), 3}};
    });
    StateTree tree;
    tree.SetRootFolder(root_.string());
    tree.Refresh();
    EXPECT_EQ(tree.StateImageFor(tree.FindChild(nullptr, "pub")), 4);
    EXPECT_EQ(tree.StateImageFor(tree.FindChild(nullptr, "own")), -1);
    tree.mark = "own";
    // Asks the override again for this one item, with no Refresh.
    tree.UpdateItemState(tree.FindChild(nullptr, "own"));
    EXPECT_EQ(tree.StateImageFor(tree.FindChild(nullptr, "own")), 4);
    EXPECT_TRUE(tree.IsMarkedShared(tree.FindChild(nullptr, "pub")));
    EXPECT_FALSE(tree.IsMarkedShared(tree.FindChild(nullptr, "own"))); // not a disk share
    // The marking switched off takes effect with the next Refresh.
    tree.SetMarkShared(false);
    tree.Refresh();
    EXPECT_FALSE(tree.IsMarkedShared(tree.FindChild(nullptr, "pub")));
}

// The compressed-colour check opens what it asks about: a FIFO or a device must never be
// opened (that can block, or take a terminal), nor anything on a network mount. The kernel
// reports every open of a watched entry, so the test sees exactly what was opened.
TEST_F(FileTreeCtrlTest, CompressedCheckOpensOnlyRegularFilesAndFoldersOnLocalDisks) {
    const fs::path lib = root_ / "lib";
    fs::create_directories(lib / "folder");
    Touch(lib / "song.wav");
    // The FIFO and the link to it are the cases whose opening could block; the link to a file
    // checks that links are not followed either.
    ASSERT_EQ(mkfifo((lib / "pipe").c_str(), 0600), 0);
    fs::create_symlink(lib / "song.wav", lib / "link.wav");
    fs::create_symlink(lib / "pipe", lib / "pipe-link");
    const fs::path share = root_ / "net" / "music";

    // Non-blocking, so read returns -1 once no events are left, which ends the drain loop below.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, lib.c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watch, share.c_str(), IN_OPEN), 0);
    // Counts the open events read since the last call and empties the queue, so each case sees
    // only its own opens.
    auto opens = [watch] {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                count += (event->mask & IN_OPEN) != 0;
                // Each event is a fixed header followed by len bytes of name, so the next event
                // starts after both.
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    };

    struct Case {
        const char* name;
        std::string path;
        bool opened;
    };
    const Case cases[] = {
        {"regular file", (lib / "song.wav").string(), true},
        {"folder", (lib / "folder").string() + "/", true},
        {"fifo", (lib / "pipe").string(), false},
        {"link to a fifo", (lib / "pipe-link").string(), false},
        {"link to a file", (lib / "link.wav").string(), false},
        {"file on a network mount", (share / "song.wav").string(), false},
        {"network folder", share.string() + "/", false},
    };
    RecordingTree tree;
    tree.Refresh();
    // A tree with no root folder lists Computer and Network without opening anything under the
    // watched folders.
    ASSERT_EQ(opens(), 0) << "nothing under the test folder is listed yet";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(tree.IsCompressed(c.path)); // no test file system compresses
        EXPECT_EQ(opens() > 0, c.opened);
    }
    close(watch);
}

// Listing the drives never waits on a network share: its mount point gets a folder icon
// without being looked at (here it does not even exist).
TEST_F(FileTreeCtrlTest, NetworkDrivesAreListedWithoutTouchingTheShare) {
    // An nfs mount whose mount point does not exist, so any access to the share would fail.
    const fs::path gone = root_ / "net" / "gone";
    WriteMounts("box:/export " + gone.string() + " nfs4 rw 0 0\n");
    RecordingTree tree;
    tree.Refresh();
    QTreeWidgetItem* computer = tree.MyComputerItem();
    computer->setExpanded(true);
    QTreeWidgetItem* share = tree.FindChild(computer, gone.string() + "/");
    ASSERT_NE(share, nullptr);
    EXPECT_FALSE(fs::exists(gone));
    // Image indices are chosen from the mount entry alone and are still valid, even though the
    // path is missing.
    EXPECT_GE(tree.GetItemImage(share), 0);
    EXPECT_GE(tree.GetItemSelectedImage(share), 0);
    EXPECT_TRUE(HasButton(share)); // the share is opened only when the user asks
}
