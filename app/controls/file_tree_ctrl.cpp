/*
 * Shows the file system as a lazily filled tree. Refresh rebuilds the top level (a root folder's
 * contents, or Computer or drive items plus a Network item), each expansion lists that folder's
 * subfolders and matching files, and each collapse deletes the children again, so the next
 * expansion reads the disk afresh. Every item made here owns a record with its path, name, state
 * image and optional network resource; icon indices and the shared flag sit in item data roles,
 * and ComposeIcon paints them into one icon. Walk finds or selects a path part by part, items
 * whose path vanished are dropped when expanded or selected, and quiet_ keeps OnSelectionChanged
 * from hearing changes the tree makes itself.
 */
#include "app/controls/file_tree_ctrl.h"

#include "app/controls/file_system_items.h"
#include "app/resources.h"
#include "app/wait_cursor.h"

#include <QMouseEvent>
#include <QPainter>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPersistentModelIndex>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The item owns its record: deleting the item frees it.
class FileTreeItem : public QTreeWidgetItem {
public:
    // Record() finds the record by dynamic_cast, so only items made as FileTreeItem carry one; any
    // other item yields null there.
    explicit FileTreeItem(std::unique_ptr<FileTreeItemRecord> r) : record(std::move(r)) {}
    std::unique_ptr<FileTreeItemRecord> record;
};

// Per-item data kept in column 0: the system icon index, the selected-state icon index and the
// shared flag. ComposeIcon reads all three to rebuild the icon.
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kSelectedIconRole = Qt::UserRole + 2;
constexpr int kSharedRole = Qt::UserRole + 3;

// Strips every trailing slash but keeps a lone "/": "/mnt//" becomes "/mnt", while "/" stays "/".
std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Empty pieces are skipped, so "/a//b/" gives {"a", "b"}, and "" or "/" gives no parts at all.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// True when path begins with the folder's WithSlash form, or when both WithSlash forms are equal,
// so the folder itself also counts.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    const std::string f = WithSlash(folder);
    return path.rfind(f, 0) == 0 || WithSlash(path) == f;
}

} // namespace

// When the state image strip loads, the icon size widens to 34, leaving the 18-pixel state slot of
// ComposeIcon before the 16-pixel icon; without it icons stay 16 wide.
CFileTreeCtrl::CFileTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, ToQColor(0x600000));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(pal);
    stateImages_ = ResourceBitmap(169);
    if (!stateImages_.isNull())
        stateImages_.setMask(stateImages_.createMaskFromColor(QColor(255, 0, 255)));
    setIconSize(QSize(stateImages_.isNull() ? 16 : 34, 16));
    // The share list is read before any item is inserted, since inserting asks IsShared when
    // markShared_ is set.
    theNetworkShares.Refresh();
    connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeCtrl::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeCtrl::OnItemCollapsed);
    connect(this, &QTreeWidget::currentItemChanged, this, &CFileTreeCtrl::OnCurrentItemChanged);
}

// quiet_ and blocked signals keep clear() from reaching the selection and collapse handlers of a
// tree being torn down.
CFileTreeCtrl::~CFileTreeCtrl() {
    quiet_ = true;
    blockSignals(true);
    clear();
}

FileTreeItemRecord* CFileTreeCtrl::Record(QTreeWidgetItem* item) const {
    auto* f = dynamic_cast<FileTreeItem*>(item);
    return f ? f->record.get() : nullptr;
}

std::string CFileTreeCtrl::GetItemPath(QTreeWidgetItem* item) {
    FileTreeItemRecord* r = Record(item);
    return r ? r->path : std::string();
}

QTreeWidgetItem* CFileTreeCtrl::FindItemForPath(const std::string& path) {
    // Only the item of path itself: an ancestor reached by a partial walk is not it.
    QTreeWidgetItem* item = Walk(path, false, false);
    const std::string found = GetItemPath(item);
    return item && (found == path || found == WithSlash(path)) ? item : nullptr;
}

// stat follows symlinks, so a link counts as what it points to; a broken link or an empty path is
// neither a file nor a folder.
bool CFileTreeCtrl::IsFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool CFileTreeCtrl::IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The longest matching mount point wins: for "/mnt/usb/a" with volumes "/" and "/mnt/usb", the
// second is chosen. The pointer is into volumes_ and lasts until that is read again.
const MountEntry* CFileTreeCtrl::VolumeOf(const std::string& path) const {
    const MountEntry* best = nullptr;
    for (const MountEntry& v : volumes_)
        if (StartsWithFolder(path, v.mountPoint) &&
            (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = &v;
    return best;
}

// Only "/" itself or a slash-terminated mount point of a browsable volume counts: "/mnt/usb/" is a
// drive root, "/mnt/usb" is not.
bool CFileTreeCtrl::IsDriveRoot(const std::string& path) {
    if (path == "/")
        return true;
    if (path.size() < 2 || path.back() != '/')
        return false;
    const std::string p = WithoutSlash(path);
    return std::any_of(volumes_.begin(), volumes_.end(),
                       [&](const MountEntry& v) { return v.mountPoint == p; });
}

bool CFileTreeCtrl::IsCompressed(const std::string& path) {
    if (path.empty() || IsDriveRoot(path))
        return false;
    // The mount table is read lazily on first use here; Refresh and AddDrives read it again.
    if (mounts_.empty())
        mounts_ = ReadMountTable();
    // The deepest mount holding the path decides; only block-device file systems carry the
    // flag, and everything else (network, FUSE, proc, devices) may block or has side effects.
    const MountEntry* mount = nullptr;
    // With >=, a later entry for the same mount point replaces an earlier one, so the last listed
    // mount over a point decides.
    for (const MountEntry& m : mounts_)
        if (StartsWithFolder(path, m.mountPoint) &&
            (!mount || m.mountPoint.size() >= mount->mountPoint.size()))
            mount = &m;
    if (!mount || mount->source.rfind("/dev/", 0) != 0 || IsNetworkFileSystem(mount->type))
        return false;
    // lstat here and O_NOFOLLOW below keep symlinks out, and only regular files and directories
    // are ever opened, so FIFOs and device nodes are never touched.
    struct stat before;
    if (lstat(path.c_str(), &before) != 0 || !(S_ISREG(before.st_mode) || S_ISDIR(before.st_mode)))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The entry may have been replaced between the two calls.
    struct stat after;
    int flags = 0;
    const bool compressed = fstat(fd, &after) == 0 && after.st_dev == before.st_dev &&
                            after.st_ino == before.st_ino &&
                            ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_COMPR_FL) != 0;
    ::close(fd);
    return compressed;
}

// An item without a record counts as enabled.
bool CFileTreeCtrl::IsItemEnabled(QTreeWidgetItem* item) {
    FileTreeItemRecord* r = Record(item);
    return r ? IsItemEnabled(*r) : true;
}

bool CFileTreeCtrl::IsShared(const std::string& path) {
    return theNetworkShares.IsShared(path);
}

// Rebuilds the whole tree, which asks the icon indices of every item again.
void CFileTreeCtrl::SetSystemImageList() {
    Refresh();
}

// A null parent means the top level of the tree, in this and ChildCount.
QTreeWidgetItem* CFileTreeCtrl::ChildAt(QTreeWidgetItem* parent, int index) {
    return parent ? parent->child(index) : topLevelItem(index);
}

int CFileTreeCtrl::ChildCount(QTreeWidgetItem* parent) {
    return parent ? parent->childCount() : topLevelItemCount();
}

// Rebuilds from scratch: the selected path and whether its item was open are saved, mounts and
// shares read again, the tree cleared quietly, and the selection restored by walking to the saved
// path. If that path is gone, the walk stops at the deepest part it still finds.
void CFileTreeCtrl::Refresh() {
    WaitCursor wait;
    setUpdatesEnabled(false);
    theNetworkShares.Refresh();
    mounts_ = ReadMountTable();
    volumes_ = BrowsableVolumes(mounts_);
    const std::string selected = GetSelectedPath();
    QTreeWidgetItem* current = currentItem();
    const bool wasExpanded = current && current->isExpanded();
    const bool oldQuiet = quiet_;
    quiet_ = true;
    clear();
    // clear() deleted these items, so the pointers are reset before anything compares against
    // them.
    myComputerItem_ = networkItem_ = rootFolderItem_ = nullptr;
    quiet_ = oldQuiet;
    // With a root folder set, only that folder is shown: its contents, or the folder itself as one
    // item when showRootItem_.
    if (!rootFolder_.empty()) {
        Populate(WithSlash(rootFolder_), nullptr, false);
    } else {
        if (showMyComputer_) {
            auto rec = std::make_unique<FileTreeItemRecord>();
            rec->name = "Computer";
            // The Computer item has no path and always gets a button (askChildren false); its
            // drives are added when it is first expanded.
            myComputerItem_ = InsertItem(nullptr, std::move(rec), false, -1, -1, false);
            myComputerItem_->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
            ComposeIcon(myComputerItem_);
        } else {
            AddDrives(nullptr);
        }
        if (showNetwork_) {
            auto rec = std::make_unique<FileTreeItemRecord>();
            rec->name = "Network";
            networkItem_ = InsertItem(nullptr, std::move(rec), false, -1, -1, false);
            networkItem_->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
            ComposeIcon(networkItem_);
        }
    }
    if (!selected.empty())
        SelectPath(selected, wasExpanded);
    setUpdatesEnabled(true);
}

void CFileTreeCtrl::UpdateItemState(QTreeWidgetItem* item) {
    if (FileTreeItemRecord* r = Record(item)) {
        // The state image is asked again and the icon repainted with it.
        r->stateImage = GetItemStateImage(*r);
        ComposeIcon(item);
        update(indexFromItem(item));
    }
}

// The Network item uses image 2; network resources map by display type (domain 0, server 3, share
// none, others 1); plain items use the image in their record. -1 means no state image is drawn.
int CFileTreeCtrl::StateImageFor(QTreeWidgetItem* item) {
    FileTreeItemRecord* r = Record(item);
    if (item == networkItem_)
        return 2;
    if (!r)
        return -1;
    if (r->resource) {
        switch (r->resource->displayType) {
        case NetResource::kDisplayShare:
            return -1;
        case NetResource::kDisplayDomain:
            return 0;
        case NetResource::kDisplayServer:
            return 3;
        default:
            return 1;
        }
    }
    return r->stateImage;
}

// The item's icon as drawn: the state image (on white) in a slot left of the system icon
// when the tree has state images, and the shared mark over the icon's lower left corner.
void CFileTreeCtrl::ComposeIcon(QTreeWidgetItem* item) {
    const int icon = item->data(0, kIconRole).toInt();
    const int selected = item->data(0, kSelectedIconRole).toInt();
    const bool shared = item->data(0, kSharedRole).toBool();
    const int state = StateImageFor(item);
    // slot is 18 when state images exist: 16 pixels for the image and 2 of gap before the item's
    // icon.
    const int slot = stateImages_.isNull() ? 0 : 18;
    auto compose = [&](const QIcon& base) {
        QPixmap pixmap(slot + 16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // The strip holds 16-pixel images side by side, so its width gives their count; an index
        // outside it draws no state image.
        const int count = stateImages_.isNull() ? 0 : stateImages_.width() / 16;
        if (state >= 0 && state < count) {
            p.fillRect(0, 0, 16, 16, Qt::white);
            p.drawPixmap(0, 0, stateImages_, state * 16, 0, 16, 16);
        }
        base.paint(&p, slot, 0, 16, 16);
        if (shared)
            style()->standardIcon(QStyle::SP_DriveNetIcon).paint(&p, slot, 8, 8, 8);
        return pixmap;
    };
    // Nothing to draw at all: the item keeps having no icon.
    if (item->icon(0).isNull() && icon < 0 && !shared && state < 0)
        return;
    // With no icon index, the icon already set on the item is the base; the selected variant is
    // added only when a selected icon index exists.
    QIcon composed(compose(icon >= 0 ? theSystemImageList.Icon(icon) : item->icon(0)));
    if (selected >= 0)
        composed.addPixmap(compose(theSystemImageList.Icon(selected)), QIcon::Selected);
    item->setIcon(0, composed);
}

// Replaces parent's children with the folder's listing: subfolders first, then files passing
// filePatterns_ and IncludeFile, each group sorted ignoring case. A null parent fills the top
// level, or with showRootItem_ adds the single root item and expands it. redraw suspends painting
// meanwhile.
void CFileTreeCtrl::Populate(const std::string& path, QTreeWidgetItem* parent, bool redraw) {
    WaitCursor wait;
    if (redraw)
        setUpdatesEnabled(false);
    DeleteChildren(parent, false);
    if (showRootItem_ && parent == nullptr) {
        auto rec = std::make_unique<FileTreeItemRecord>();
        rec->path = WithSlash(path);
        // The name is the last path component; for "/" it is empty, so the path itself is shown.
        rec->name = QFileInfo(QString::fromStdString(WithoutSlash(path))).fileName().toStdString();
        if (rec->name.empty())
            rec->name = rec->path;
        rec->stateImage = GetItemStateImage(*rec);
        const bool shared = markShared_ && IsShared(rec->path);
        const std::string p = rec->path;
        rootFolderItem_ =
            InsertItem(nullptr, std::move(rec), shared, GetIconIndex(p), GetOpenIconIndex(p), true);
        rootFolderItem_->setExpanded(true);
    } else {
        const std::string folder = WithSlash(path);
        std::vector<FoundEntry> entries;
        ListFolder(folder, entries);
        std::vector<std::string> folders, files;
        for (const FoundEntry& e : entries)
            if (IncludeFolder(e))
                folders.push_back(e.name);
        files = FilesMatching(entries, filePatterns_,
                              [this](const FoundEntry& e) { return IncludeFile(e); });
        SortIgnoringCase(folders);
        SortIgnoringCase(files);
        auto add = [&](const std::string& name, bool isFolder) {
            auto rec = std::make_unique<FileTreeItemRecord>();
            // Folder paths end in '/', file paths do not; HasChildren and IsDriveRoot tell them
            // apart by that.
            rec->path = folder + name + (isFolder ? "/" : "");
            rec->name = name;
            rec->stateImage = GetItemStateImage(*rec);
            const bool shared = markShared_ && IsShared(rec->path);
            const std::string p = rec->path;
            InsertItem(parent, std::move(rec), shared, GetIconIndex(p), GetOpenIconIndex(p), true);
        };
        for (const std::string& name : folders)
            add(name, true);
        for (const std::string& name : files)
            add(name, false);
    }
    if (redraw)
        setUpdatesEnabled(true);
}

// Classified from file system type and mount point, the first match deciding: optical types,
// network types, memory types, then mounts under /media or /run/media as removable, and all else
// as fixed.
int CFileTreeCtrl::DriveType(const MountEntry& v) const {
    if (v.type == "iso9660" || v.type == "udf")
        return kDriveCdRom;
    if (IsNetworkFileSystem(v.type))
        return kDriveRemote;
    if (v.type == "tmpfs" || v.type == "ramfs")
        return kDriveRamDisk;
    if (v.mountPoint.rfind("/media/", 0) == 0 || v.mountPoint.rfind("/run/media/", 0) == 0)
        return kDriveRemovable;
    return kDriveFixed;
}

// Reads the mounts again, then adds one item per browsable volume whose drive type
// hiddenDriveTypes_ does not hide, named by its slash-terminated mount point.
void CFileTreeCtrl::AddDrives(QTreeWidgetItem* parent) {
    mounts_ = ReadMountTable();
    volumes_ = BrowsableVolumes(mounts_);
    for (const MountEntry& v : volumes_) {
        const std::string path = WithSlash(v.mountPoint);
        if (!IsDriveShown(path))
            continue;
        auto rec = std::make_unique<FileTreeItemRecord>();
        rec->path = path;
        rec->name = path;
        rec->stateImage = GetItemStateImage(*rec);
        const bool shared = markShared_ && IsShared(path);
        InsertItem(parent, std::move(rec), shared, GetIconIndex(path), GetOpenIconIndex(path),
                   true);
    }
}

int CFileTreeCtrl::GetItemImage(QTreeWidgetItem* item) {
    return item ? item->data(0, kIconRole).toInt() : -1;
}

int CFileTreeCtrl::GetItemSelectedImage(QTreeWidgetItem* item) {
    return item ? item->data(0, kSelectedIconRole).toInt() : -1;
}

int CFileTreeCtrl::GetIconIndex(const std::string& path) {
    // A network share's mount point is not asked: a server that is gone would hang the
    // window while it merely lists the drives.
    if (IsDriveRoot(path) && IsNetworkPath(path))
        return theSystemImageList.FolderIconIndex(false);
    return theSystemImageList.GetIconIndex(path, false);
}

int CFileTreeCtrl::GetOpenIconIndex(const std::string& path) {
    if (IsDriveRoot(path) && IsNetworkPath(path))
        return theSystemImageList.FolderIconIndex(true);
    return theSystemImageList.GetIconIndex(path, true);
}

// Only folder paths, ending in '/', can have children. Removable drive roots and anything on a
// network file system claim children without reading, so a missing disc or slow server is not
// touched until opened; otherwise the folder is listed, and one subfolder or one file passing the
// filters is enough.
bool CFileTreeCtrl::HasChildren(const std::string& path) {
    if (path.empty() || path.back() != '/')
        return false;
    if (IsRemovable(path) || IsNetworkPath(path))
        return true;
    std::vector<FoundEntry> entries;
    if (!ListFolder(path, entries))
        return false;
    for (const FoundEntry& e : entries)
        if (IncludeFolder(e))
            return true;
    return !FilesMatching(entries, filePatterns_, [this](const FoundEntry& e) {
                return IncludeFile(e);
            }).empty();
}

// Names are compared exactly: "dup" and "Dup" are two folders here. Only the order in which
// children are listed ignores case.
bool CFileTreeCtrl::HasChildNamed(QTreeWidgetItem* item, const std::string& text) {
    for (int i = 0; i < ChildCount(item); ++i)
        if (ChildAt(item, i)->text(0).toStdString() == text)
            return true;
    return false;
}

// Builds an item from record, whose ownership moves to the item, decides its expand button
// (askChildren false always shows one), greys it when disabled or colours it when compressed, and
// appends it under parent or at the top level. The tree owns the returned item.
QTreeWidgetItem* CFileTreeCtrl::InsertItem(QTreeWidgetItem* parent,
                                           std::unique_ptr<FileTreeItemRecord> record, bool shared,
                                           int icon, int selectedIcon, bool askChildren) {
    std::string text = record->name;
    // With shellNamesForDrives_, drive roots show GetShellDisplayName instead: "/" as "File
    // System", others by their last component.
    if (shellNamesForDrives_ && IsDriveRoot(record->path))
        text = GetShellDisplayName(record->path);
    // Every name mode names a file by its name here: there is no hidden extension to drop.
    const bool children = askChildren ? HasChildren(record->path) : true;
    const bool enabled = IsItemEnabled(*record);
    const std::string path = record->path;
    auto* item = new FileTreeItem(std::move(record));
    item->setText(0, QString::fromStdString(text));
    item->setData(0, kIconRole, icon);
    item->setData(0, kSelectedIconRole, selectedIcon);
    item->setData(0, kSharedRole, shared);
    ComposeIcon(item);
    // ShowIndicator gives a button before any child exists; the children are made only when the
    // item is expanded.
    item->setChildIndicatorPolicy(children ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicator);
    if (!enabled)
        item->setForeground(0, ToQColor(0x808080));
    else if (colourCompressed_ && !path.empty() && IsCompressed(path))
        item->setForeground(0, ToQColor(compressedColour_));
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

// Matches the record's name, not the shown text, so a drive item is found by its slash-terminated
// path even when a display name is shown; items without a record never match.
QTreeWidgetItem* CFileTreeCtrl::FindChild(QTreeWidgetItem* item, const std::string& name) {
    for (int i = 0; i < ChildCount(item); ++i) {
        QTreeWidgetItem* child = ChildAt(item, i);
        FileTreeItemRecord* r = Record(child);
        if (r && r->name == name)
            return child;
    }
    return nullptr;
}

// Only drive roots qualify, and only when their volume is removable or optical.
bool CFileTreeCtrl::IsRemovable(const std::string& path) {
    if (!IsDriveRoot(path))
        return false;
    const MountEntry* v = VolumeOf(path);
    return v && (DriveType(*v) == kDriveRemovable || DriveType(*v) == kDriveCdRom);
}

// True for any path on a network file system, not only for the mount point itself.
bool CFileTreeCtrl::IsNetworkPath(const std::string& path) {
    const MountEntry* v = VolumeOf(path);
    return v && IsNetworkFileSystem(v->type);
}

// Hidden files are left out only while kExcludeHidden is set; folders answer to IncludeFolder
// alone, which keeps every directory, hidden or not.
bool CFileTreeCtrl::IncludeFile(const FoundEntry& entry) {
    return showFiles_ && !entry.isDirectory &&
           !((excludedAttributes_ & kExcludeHidden) && entry.hidden);
}

bool CFileTreeCtrl::IncludeFolder(const FoundEntry& entry) {
    return entry.isDirectory;
}

// A path on no known volume is shown; otherwise its drive type's bits must not be set in
// hiddenDriveTypes_.
bool CFileTreeCtrl::IsDriveShown(const std::string& path) {
    const MountEntry* v = VolumeOf(path);
    return !v || (DriveType(*v) & hiddenDriveTypes_) == 0;
}

// The file system id from statvfs serves as the serial; a failed call reports no volume.
bool CFileTreeCtrl::GetVolumeSerial(const std::string& path, long long& serial) {
    struct statvfs st;
    if (statvfs(path.c_str(), &st) != 0)
        return false;
    serial = static_cast<long long>(st.f_fsid);
    return true;
}

// Non-removable paths always pass. For removable drive roots the serial is recorded, -1 when no
// volume answers, and the result tells whether one is present.
bool CFileTreeCtrl::CheckVolume(const std::string& path) {
    if (!IsRemovable(path))
        return true;
    long long serial = -1;
    const bool present = GetVolumeSerial(path, serial);
    volumeSerials_[path] = present ? serial : -1;
    return present;
}

// -1 when the drive was never checked or had no volume when last checked.
long long CFileTreeCtrl::VolumeSerial(const std::string& drive) const {
    auto it = volumeSerials_.find(drive);
    return it == volumeSerials_.end() ? -1 : it->second;
}

bool CFileTreeCtrl::IsMarkedShared(QTreeWidgetItem* item) const {
    return item && item->data(0, kSharedRole).toBool();
}

int CFileTreeCtrl::GetChildCount(QTreeWidgetItem* item) {
    return ChildCount(item);
}

// Removes item's children quietly. keepButton keeps the expand button only if there were children,
// so a collapsed folder can be reopened and filled again; a null item clears the whole tree and
// forgets the special items.
void CFileTreeCtrl::DeleteChildren(QTreeWidgetItem* item, bool keepButton) {
    const bool had = ChildCount(item) > 0;
    const bool oldQuiet = quiet_;
    quiet_ = true;
    if (item) {
        qDeleteAll(item->takeChildren());
        item->setChildIndicatorPolicy(keepButton && had
                                          ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    } else {
        clear();
        myComputerItem_ = networkItem_ = rootFolderItem_ = nullptr;
    }
    quiet_ = oldQuiet;
}

// Lists network mounts from a freshly read table: under the Network item, one server item per
// distinct server; under a server item, one share item per mount from that server, its path being
// the mount point. Any other item gets nothing.
void CFileTreeCtrl::EnumNetwork(QTreeWidgetItem* item) {
    WaitCursor wait;
    std::vector<MountEntry> mounts = BrowsableVolumes(ReadMountTable());
    FileTreeItemRecord* parentRec = Record(item);
    const bool atRoot = item == networkItem_;
    std::vector<std::string> servers;
    for (const MountEntry& m : mounts) {
        if (!IsNetworkFileSystem(m.type))
            continue;
        const std::string server = NetworkServerOf(m.source);
        if (atRoot) {
            // Several mounts from one server make a single server item.
            if (std::find(servers.begin(), servers.end(), server) != servers.end())
                continue;
            servers.push_back(server);
            auto rec = std::make_unique<FileTreeItemRecord>();
            rec->name = server;
            rec->resource = std::make_unique<NetResource>();
            rec->resource->remoteName = "//" + server;
            rec->resource->provider = m.type;
            rec->resource->displayType = NetResource::kDisplayServer;
            rec->resource->usage = NetResource::kUsageContainer;
            QTreeWidgetItem* s = InsertItem(item, std::move(rec), false, -1, -1, false);
            s->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
            ComposeIcon(s);
        } else if (parentRec && parentRec->resource &&
                   parentRec->resource->remoteName == "//" + server) {
            auto rec = std::make_unique<FileTreeItemRecord>();
            rec->path = WithSlash(m.mountPoint);
            std::string remote = m.source;
            // The share name is the source's tail after the last '/' or ':', so
            // "host:/export/data" gives "data"; with neither character, npos plus one wraps to 0
            // and the whole source is kept.
            rec->name = remote.substr(remote.find_last_of("/:") + 1);
            if (rec->name.empty())
                rec->name = rec->path;
            rec->resource = std::make_unique<NetResource>();
            rec->resource->localName = m.mountPoint;
            rec->resource->remoteName = m.source;
            rec->resource->provider = m.type;
            rec->resource->displayType = NetResource::kDisplayShare;
            rec->resource->usage = NetResource::kUsageConnectable;
            const std::string p = rec->path;
            const bool shared = markShared_ && IsShared(p);
            InsertItem(item, std::move(rec), shared, GetIconIndex(p), GetOpenIconIndex(p), true);
        }
    }
}

std::string CFileTreeCtrl::GetShellDisplayName(const std::string& path) {
    if (path == "/")
        return "File System";
    const std::string name =
        QFileInfo(QString::fromStdString(WithoutSlash(path))).fileName().toStdString();
    return name.empty() ? path : name;
}

void CFileTreeCtrl::SetShowFiles(bool show) {
    showFiles_ = show;
    Refresh();
}

// Takes effect at the next listing; the tree is not refreshed here.
void CFileTreeCtrl::SetFilePatterns(const std::string& text) {
    filePatterns_ = SplitPatterns(text);
}

std::string CFileTreeCtrl::GetSelectedPath() {
    return GetItemPath(currentItem());
}

// Deletes item with its subtree while quiet; a parent left with no children loses its button.
void CFileTreeCtrl::LoseItem(QTreeWidgetItem* item) {
    QTreeWidgetItem* parent = item->parent();
    const bool oldQuiet = quiet_;
    quiet_ = true;
    delete item;
    quiet_ = oldQuiet;
    if (parent && parent->childCount() == 0)
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CFileTreeCtrl::OnItemExpanded(QTreeWidgetItem* item) {
    WaitCursor wait;
    const std::string path = GetItemPath(item);
    if (!path.empty() && !CheckVolume(path)) {
        // An empty removable drive: nothing to show.
        const bool blocked = blockSignals(true);
        item->setExpanded(false);
        blockSignals(blocked);
        DeleteChildren(item, true);
        // The button stays, so that the drive can be opened once a volume is in.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return;
    }
    // A path that is not a folder is a special item, filled once when first expanded, a network
    // item filled by EnumNetwork, or something that has vanished.
    FileTreeItemRecord* r = Record(item);
    if (!IsFolder(path)) {
        if (item == myComputerItem_) {
            if (item->childCount() == 0)
                AddDrives(item);
        } else if (item == networkItem_ || (r && r->resource)) {
            if (item->childCount() == 0)
                EnumNetwork(item);
        } else {
            // The folder vanished: it goes with the siblings that vanished too, and a selection
            // inside it goes with it, choosing no other folder. Other handlers of this expansion
            // still hold the item, so it goes once they are done.
            const QPersistentModelIndex index(indexFromItem(item));
            // The persistent index stays valid through other removals before the timer fires, and
            // an item whose path has come back is kept.
            QTimer::singleShot(0, this, [this, index] {
                QTreeWidgetItem* gone = index.isValid() ? itemFromIndex(index) : nullptr;
                if (gone == nullptr || StillThere(gone))
                    return;
                QTreeWidgetItem* parent = gone->parent();
                DropItem(gone);
                DropVanishedChildren(parent);
            });
            return;
        }
    } else if (item->childCount() == 0) {
        // A folder fills when first expanded; collapsing empties it, so each reopening reads the
        // disk again.
        Populate(path, item, true);
    }
    // Nothing was found: the button goes, so the item stops looking expandable.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// Collapsing discards the children so the next expansion lists them anew; share items then show no
// button while childless, other items keep theirs when they had children.
void CFileTreeCtrl::OnItemCollapsed(QTreeWidgetItem* item) {
    FileTreeItemRecord* r = Record(item);
    const bool share = r && r->resource && r->resource->displayType == NetResource::kDisplayShare;
    DeleteChildren(item, !share);
}

void CFileTreeCtrl::OnCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
    if (!current)
        return;
    const std::string path = GetItemPath(current);
    // Selecting a drive root reads its volume serial again, -1 when the volume does not answer.
    if (StillThere(current)) {
        if (IsDriveRoot(path)) {
            long long serial = -1;
            volumeSerials_[path] = GetVolumeSerial(path, serial) ? serial : -1;
        }
        // Changes the tree makes itself under quiet_ are not reported.
        if (!quiet_)
            OnSelectionChanged(current, path);
        return;
    }
    // The path vanished since the item was made: the change is refused. The item goes, and with
    // it the siblings that vanished too; the old selection stays when it still exists, else
    // nothing is selected. No other item takes the vanished one's place.
    QTreeWidgetItem* parent = current->parent();
    QTreeWidgetItem* kept = previous;
    for (QTreeWidgetItem* up = kept; up != nullptr && kept != nullptr; up = up->parent())
        if (up == current)
            kept = nullptr; // it goes with the vanished item
    if (kept != nullptr && !StillThere(kept))
        kept = nullptr;
    // The selection is moved off the doomed item before deleting it and set again afterwards,
    // since deleting can move the current index.
    SelectOnly(kept);
    LoseItem(current);
    DropVanishedChildren(parent);
    SelectOnly(kept);
    // Tells mousePressEvent that this press was refused.
    refusedDuringPress_ = true;
    if (kept == nullptr && !quiet_)
        OnSelectionChanged(nullptr, std::string());
}

// The Network and Computer items and network items other than shares have no disk path and always
// count as present; every other item needs its path to be a known drive root or to stat as a file
// or folder.
bool CFileTreeCtrl::StillThere(QTreeWidgetItem* item) {
    FileTreeItemRecord* r = Record(item);
    const std::string path = GetItemPath(item);
    const bool special =
        item == networkItem_ || item == myComputerItem_ ||
        (r && r->resource && r->resource->displayType != NetResource::kDisplayShare);
    return special || IsDriveRoot(path) || IsFile(path) || IsFolder(path);
}

// Signals are blocked, so no handler runs; null clears both the current item and the selection.
void CFileTreeCtrl::SelectOnly(QTreeWidgetItem* item) {
    const bool blocked = blockSignals(true);
    selectionModel()->setCurrentIndex(item != nullptr ? indexFromItem(item) : QModelIndex(),
                                      QItemSelectionModel::ClearAndSelect);
    blockSignals(blocked);
}

// When the current item is item or lies inside it, the selection is cleared first and the loss
// reported after deletion, unless quiet_.
void CFileTreeCtrl::DropItem(QTreeWidgetItem* item) {
    bool selectedWithin = false;
    for (QTreeWidgetItem* up = currentItem(); up != nullptr; up = up->parent())
        selectedWithin = selectedWithin || up == item;
    if (selectedWithin)
        SelectOnly(nullptr);
    LoseItem(item);
    if (selectedWithin && !quiet_)
        OnSelectionChanged(nullptr, std::string());
}

// Runs backwards so each removal leaves the unvisited indices in place; network items and items
// without a path are never dropped.
void CFileTreeCtrl::DropVanishedChildren(QTreeWidgetItem* parent) {
    for (int i = ChildCount(parent) - 1; i >= 0; --i) {
        QTreeWidgetItem* child = ChildAt(parent, i);
        FileTreeItemRecord* r = Record(child);
        if (r != nullptr && !r->resource && !r->path.empty() && !StillThere(child))
            LoseItem(child);
    }
}

void CFileTreeCtrl::mousePressEvent(QMouseEvent* e) {
    // Both flags start clear on each press; OnCurrentItemChanged sets refusedDuringPress_ when it
    // refuses a vanished item.
    refusedDuringPress_ = false;
    ignoringPress_ = false;
    QTreeWidget::mousePressEvent(e);
    if (refusedDuringPress_) {
        // The press goes on to select whatever now lies under the mouse, and a move with the
        // button held would choose it: the rest of this press is no choice.
        SelectOnly(currentItem());
        ignoringPress_ = true;
    }
}

// Drags with the left button held do nothing for the rest of a refused press.
void CFileTreeCtrl::mouseMoveEvent(QMouseEvent* e) {
    if (ignoringPress_ && (e->buttons() & Qt::LeftButton))
        return;
    QTreeWidget::mouseMoveEvent(e);
}

void CFileTreeCtrl::mouseReleaseEvent(QMouseEvent* e) {
    const bool ignoring = ignoringPress_;
    ignoringPress_ = false;
    QTreeWidget::mouseReleaseEvent(e);
    // Whatever the base release did to the selection is reset to the current item, without
    // signals.
    if (ignoring)
        SelectOnly(currentItem());
}

// Finds the item for inPath, starting at the root folder item or the path's volume item and
// descending one part at a time through children the tree already holds. With select it expands
// along the way, which fills folders, and makes each found part current; expand then also opens
// the last item. Returns the deepest item reached, or null when the path is outside the root
// folder, on no volume, or its drive item is absent.
QTreeWidgetItem* CFileTreeCtrl::Walk(const std::string& inPath, bool expand, bool select) {
    std::string path = inPath;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    QTreeWidgetItem* at = nullptr;
    std::vector<std::string> parts;
    const bool oldQuiet = quiet_;
    quiet_ = true;
    auto open = [&](QTreeWidgetItem* item) {
        // Finding an item only looks at what the tree holds already.
        if (select && !item->isExpanded())
            item->setExpanded(true);
    };
    if (!rootFolder_.empty()) {
        const std::string root = WithoutSlash(rootFolder_);
        if (!StartsWithFolder(path, root)) {
            quiet_ = oldQuiet;
            return nullptr;
        }
        at = rootFolderItem_;
        // With root "/data" and path "/data/a/b", the parts are {"a", "b"}.
        parts = SplitPath(path.substr(std::min(path.size(), root.size())));
    } else {
        const MountEntry* found = VolumeOf(path);
        if (!found) {
            quiet_ = oldQuiet;
            return nullptr;
        }
        // A copy: opening My Computer reads the mount table again.
        const MountEntry volume = *found;
        const MountEntry* v = &volume;
        const std::string drive = WithSlash(v->mountPoint);
        QTreeWidgetItem* start = myComputerItem_;
        if (start)
            open(start);
        // A null start searches the top level, where drives sit when the Computer item is hidden.
        QTreeWidgetItem* driveItem = FindChild(start, drive);
        if (!driveItem && networkItem_ && IsNetworkFileSystem(v->type)) {
            // Through the Network item: its server, then the share.
            open(networkItem_);
            QTreeWidgetItem* server = FindChild(networkItem_, NetworkServerOf(v->source));
            if (server) {
                open(server);
                for (int i = 0; i < server->childCount(); ++i)
                    if (GetItemPath(server->child(i)) == drive)
                        driveItem = server->child(i);
            }
        }
        if (!driveItem) {
            quiet_ = oldQuiet;
            return nullptr;
        }
        at = driveItem;
        if (select)
            setCurrentItem(driveItem);
        // For drive "/mnt/usb/" and path "/mnt/usb/a/b" the parts are {"a", "b"}; for drive "/",
        // WithoutSlash keeps "/", so "/etc/x" gives {"etc", "x"}.
        parts = SplitPath(path.substr(std::min(path.size(), WithoutSlash(drive).size())));
        if (!parts.empty())
            open(driveItem);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        QTreeWidgetItem* next = FindChild(at, parts[i]);
        if (!next)
            break;
        if (select) {
            setCurrentItem(next);
            // A folder gone from the disk is dropped instead of selected: the walk ends at the
            // last part it found.
            if (currentItem() != next)
                break;
        }
        at = next;
        // Middle parts are opened so their children exist for the next FindChild; the last is
        // opened only at the end, and only if expand asks.
        if (i + 1 < parts.size())
            open(at);
    }
    quiet_ = oldQuiet;
    if (at && select) {
        setCurrentItem(at);
        if (expand)
            open(at);
    }
    return at;
}

// Updates are suspended so the walk's expansions and selections appear as one change.
QTreeWidgetItem* CFileTreeCtrl::SelectPath(const std::string& path, bool expand) {
    setUpdatesEnabled(false);
    QTreeWidgetItem* item = Walk(path, expand, true);
    setUpdatesEnabled(true);
    return item;
}
