/*
 * Builds the two upper panes of the catalog window: a folder tree and a list of the chosen
 * folder's audio files, from either of which the user drags onto the update table. Selecting a
 * folder in CatalogFileTreeCtrl calls ShowFolder on the linked CatalogFileListCtrl, which keeps
 * one SoundFileListObj record per table row with the file's format properties and a catalog mark.
 * Each control owns a PaneDrag: a left press records where it started, a move past the platform's
 * drag distance starts the drag, and the release asks PaneDrag::End whether the pointer is over
 * the update table's rows before files are added or a folder is scanned there. The tree watches
 * the folders it shows open with a QFileSystemWatcher and adds or drops sub-folder items as the
 * disk changes.
 */
#include "windows/manage/manage_file_panes.h"

#include "app/controls/file_system_items.h"
#include "app/settings.h"
#include "collection/audio_file_util.h"
#include "collection/catalog_db.h"
#include "windows/manage/manage_window.h"
#include "windows/manage/manage_list_ctrl.h"
#include "windows/manage/manage_list_view.h"
#include "windows/manage/manage_pictures.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <unordered_set>

namespace {

// One column of the file list: its header text and width, the alignment used for header and cells,
// the property its cells show, and the key handed to the records' sort.
struct FileColumn {
    const char* title;
    int width;
    Qt::Alignment align;
    int fieldKind;   // SoundFileObj::FieldText kind, -1 for the name
    int sortColumn;  // SoundFileListObj sort column
};

// Row order is column order: index 0 is the name column, whose cells come from the base list and
// are never filled from fieldKind.
const FileColumn kFileColumns[] = {
    {"File Name", 200, Qt::AlignLeft, -1, 1},
    {"File Size", 75, Qt::AlignRight, kFieldSize, 5},
    {"Channels", 75, Qt::AlignHCenter, kFieldChannels, 6},
    {"Compression", 120, Qt::AlignLeft, kFieldCompression, 7},
    {"Sample Rate", 90, Qt::AlignRight, kFieldSampleRate, 8},
    {"Duration", 75, Qt::AlignRight, kFieldDuration, 9},
};
// Must match the entries of kFileColumns; the constructor and every row loop index the table up to
// it.
constexpr int kFileColumnCount = 6;
// The picture's hot spot.
constexpr QPoint kHotSpot(12, 12);

// The part after the last '/': "/snd/kick.wav" gives "kick.wav", a path without '/' comes back
// whole, and one ending in '/' gives an empty name.
std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// PaneDrag

PaneDrag::~PaneDrag() {
    delete image_;
}

// Starts a drag from source. Any old picture is deleted first; the QPointer goes null when its
// label is destroyed, so a null image leaves no label for Move. The new label is a transparent,
// frameless tool-tip window that lets mouse events through, placed so the pointer sits kHotSpot
// inside its top-left corner.
void PaneDrag::Begin(QWidget* source, const QPixmap& image, QPoint global) {
    source_ = source;
    active_ = true;
    delete image_;
    if (!image.isNull()) {
        image_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        image_->setPixmap(image);
        image_->resize(image.size());
        image_->setWindowOpacity(0.7);
        image_->move(global - kHotSpot);
        image_->show();
    }
    source->update();
}

void PaneDrag::Move(QPoint global) {
    if (!active_)
        return;
    if (image_ != nullptr)
        image_->move(global - kHotSpot);
    // The cursor tells where a release would land: an arrow over the source pane or any of its
    // children, a copy cursor over the update table's rows, a forbidden sign anywhere else.
    QWidget* over = QApplication::widgetAt(global);
    const bool overSource = over != nullptr && (over == source_ || source_->isAncestorOf(over));
    source_->setCursor(overSource                ? Qt::ArrowCursor
                       : IsOverUpdateTable(global) ? Qt::DragCopyCursor
                                                   : Qt::ForbiddenCursor);
}

// Ends a drag only once: later calls, and calls without a Begin, return false. The picture is
// deleted and the source's own cursor restored before the target is tested.
bool PaneDrag::End(QPoint global) {
    if (!active_)
        return false;
    active_ = false;
    delete image_;
    if (source_ != nullptr)
        source_->unsetCursor();
    return IsOverUpdateTable(global);
}

// Tests the table's viewport rather than the whole table, so its header and scroll bars are no
// target, and a hidden table never is.
bool PaneDrag::IsOverUpdateTable(QPoint global) const {
    QWidget* rows = frame_.ListView().Table().viewport();
    return rows->isVisible() && rows->rect().contains(rows->mapFromGlobal(global));
}

// CatalogFileListCtrl

CatalogFileListCtrl::CatalogFileListCtrl(CatalogFrm& frame, QWidget* parent)
    : CFileListCtrl(parent), frame_(frame), inMark_(ManagePictures::MarkImage(0)),
      outMark_(ManagePictures::MarkImage(2)), drag_(frame) {
    // Header items take each column's title and alignment; the data rows are only created by
    // AddFileItem.
    setColumnCount(kFileColumnCount);
    for (int c = 0; c < kFileColumnCount; ++c) {
        auto* head = new QTableWidgetItem(QString::fromUtf8(kFileColumns[c].title));
        head->setTextAlignment(kFileColumns[c].align | Qt::AlignVCenter);
        setHorizontalHeaderItem(c, head);
        setColumnWidth(c, kFileColumns[c].width);
    }
    // Every file a dropped folder would catalogue, and no other.
    SetFilePatterns(AudioFileUtil::SupportedFilePatterns());
    SetUseSystemIcons(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->setDefaultSectionSize(20);
}

// Empties the records before the base clears its rows, keeping both the same length, and forgets
// the sort so the next header click on any column sorts ascending.
void CatalogFileListCtrl::Clear() {
    records_.Clear();
    sortColumn_ = -1;
    descending_ = false;
    SetSortColumn(-1, true, false);
    CFileListCtrl::Clear();
}

// The mark of one file: with no catalog open it counts as not catalogued, and an Unknown lookup
// gives kNoMark, which MarkIcon turns into the default-constructed noMark_ icon.
int CatalogFileListCtrl::GetIconIndex(const std::string& path) {
    if (theCatalogDb == nullptr)
        return kOutMark;
    switch (theCatalogDb->FindFile(path)) {
    case CatalogLookup::Found:
        return kInMark;
    case CatalogLookup::NotFound:
        return kOutMark;
    case CatalogLookup::Unknown:
        break;
    }
    // The catalog could not tell: no mark rather than a false "not in MyTambrel".
    return kNoMark;
}

// Called by the base once per listed file. The record is added before the base adds the row, so
// record i belongs to table row i and the new row is the last one.
void CatalogFileListCtrl::AddFileItem(const std::string& name, int icon) {
    SoundFileObj file;
    SoundVariantObj variant;
    const std::string path = CurrentFolder() + name;
    if (AudioFileUtil::ReadFileInfo(path, file)) {
        variant.duration = file.duration;
        variant.sampleRate = file.sampleRate;
    }
    // A file that cannot be read is listed all the same, with what could be read.
    file.path = path;
    records_.Add(file, variant, 0, 0, 0, 0);
    CFileListCtrl::AddFileItem(name, icon);
    const int row = rowCount() - 1;
    // The base's first cell gets the mark icon picked by icon; columns 1 onward are new read-only
    // cells with the property text.
    if (QTableWidgetItem* first = item(row, 0))
        first->setIcon(MarkIcon(icon));
    for (int c = 1; c < kFileColumnCount; ++c) {
        auto* cell = new QTableWidgetItem(QString::fromStdString(file.FieldText(kFileColumns[c].fieldKind)));
        cell->setTextAlignment(kFileColumns[c].align | Qt::AlignVCenter);
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        setItem(row, c, cell);
    }
}

void CatalogFileListCtrl::ShowFolder(const std::string& path) {
    FillFromFolder(path);
}

// Rewrites every row in place from records_ after a sort, up to the shorter of records and rows,
// looking each mark up again; painting is held off until all rows are written.
void CatalogFileListCtrl::FillRows() {
    setUpdatesEnabled(false);
    for (int row = 0; row < records_.Count() && row < rowCount(); ++row) {
        const SoundFileObj& file = records_.Entry(row).file;
        QTableWidgetItem* first = item(row, 0);
        if (first != nullptr) {
            const int icon = GetIconIndex(file.path);
            first->setText(QString::fromStdString(FileName(file.path)));
            first->setData(kIconRole, icon);
            first->setIcon(MarkIcon(icon));
        }
        for (int c = 1; c < kFileColumnCount; ++c)
            if (QTableWidgetItem* cell = item(row, c))
                cell->setText(QString::fromStdString(file.FieldText(kFileColumns[c].fieldKind)));
    }
    setUpdatesEnabled(true);
}

// Sorts the records, then rewrites the rows rather than rebuilding them. Clicking column 2 sorts
// it ascending, clicking it again descending, a third time ascending; clicking column 3 next sorts
// that one ascending. An empty list or a column outside the table changes nothing.
void CatalogFileListCtrl::SortByColumn(int column) {
    if (records_.Count() == 0 || column < 0 || column >= kFileColumnCount)
        return;
    descending_ = column == sortColumn_ && !descending_;
    sortColumn_ = column;
    const int key = kFileColumns[column].sortColumn;
    records_.Sort(key, key, descending_);
    // The scroll position survives the rewrite, while the selection is dropped because the
    // selected rows now hold other files.
    const int scrolled = verticalScrollBar()->value();
    clearSelection();
    FillRows();
    verticalScrollBar()->setValue(scrolled);
    // The header is given the sorted column together with the negation of descending_.
    SetSortColumn(column, !descending_, true);
}

void CatalogFileListCtrl::HeaderItemClick(int column) {
    SortByColumn(column);
}

// The path behind a row, or an empty string for a row with no record.
std::string CatalogFileListCtrl::RowPath(int row) const {
    if (row < 0 || row >= records_.Count())
        return {};
    return records_.Entry(row).file.path;
}

// Adds the row's file to the update table unless it is already listed there or the row has no
// path.
void CatalogFileListCtrl::ActivateRow(int row) {
    const std::string path = RowPath(row);
    CatalogListView& view = frame_.ListView();
    if (!path.empty() && !view.IsFileListed(path))
        view.AddFileRow(path, true);
}

// Handled here whatever the column clicked.
bool CatalogFileListCtrl::OnCellDblClick(int, int row, bool, bool) {
    ActivateRow(row);
    return true;
}

// Walks the table rows through Qt's selection model and skips files the update table already
// lists, so dropping the same selection twice adds nothing new.
void CatalogFileListCtrl::DropSelectedFiles() {
    CatalogListView& view = frame_.ListView();
    for (int row = 0; row < rowCount(); ++row) {
        if (!selectionModel()->isRowSelected(row, QModelIndex()))
            continue;
        const std::string path = RowPath(row);
        if (!path.empty() && !view.IsFileListed(path))
            view.AddFileRow(path, true);
    }
}

void CatalogFileListCtrl::SelectAllItems() {
    selectAll();
}

// Only rows whose path is among paths are touched; duplicates in paths are merged first so no row
// is refreshed twice.
void CatalogFileListCtrl::RefreshRows(const std::vector<std::string>& paths) {
    if (paths.empty() || records_.Count() == 0)
        return;
    // The rows are found through the list's index by path: a change costs its own rows, not a
    // pass over the folder's.
    std::vector<int> rows;
    for (const std::string& path : std::unordered_set<std::string>(paths.begin(), paths.end())) {
        const std::vector<int> at = records_.IndicesOfPath(path);
        rows.insert(rows.end(), at.begin(), at.end());
    }
    // Sorted so the first index past the table's rows can end the loop: every later one is past
    // them too.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        if (row >= rowCount())
            break;
        SoundFileListEntry& entry = records_.Entry(row);
        QTableWidgetItem* first = item(row, 0);
        if (first == nullptr)
            continue;
        const int icon = GetIconIndex(entry.file.path);
        first->setData(kIconRole, icon);
        first->setIcon(MarkIcon(icon));
        // A change announced for the file may have rewritten it (an editor's Save): its
        // properties are read again, as listing the folder reads them.
        SoundFileObj file;
        // A failed read leaves the old properties in the record; only the mark is updated then.
        if (AudioFileUtil::ReadFileInfo(entry.file.path, file)) {
            file.path = entry.file.path;
            entry.variant.duration = file.duration;
            entry.variant.sampleRate = file.sampleRate;
            entry.file = file;
        }
        for (int c = 1; c < kFileColumnCount; ++c)
            if (QTableWidgetItem* cell = item(row, c))
                cell->setText(
                    QString::fromStdString(entry.file.FieldText(kFileColumns[c].fieldKind)));
    }
}

// Ctrl+A selects every file and Enter adds files to the update table; other keys, and Enter with
// neither a selection nor a current row, go to the base.
bool CatalogFileListCtrl::PreTranslateMessage(QKeyEvent* e) {
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier)) {
        SelectAllItems();
        return true;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter takes the whole selection, as a drag of it does; without one, the current file.
        if (selectionModel()->hasSelection())
            DropSelectedFiles();
        else if (currentRow() >= 0)
            ActivateRow(currentRow());
        else
            return CFileListCtrl::PreTranslateMessage(e);
        return true;
    }
    return CFileListCtrl::PreTranslateMessage(e);
}

// Only a left press can start a drag; its position is where the drag distance is measured from.
void CatalogFileListCtrl::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    pressAt_ = e->position().toPoint();
    CFileListCtrl::mousePressEvent(e);
}

// While a drag is active, moves only steer it and never reach the base, so the selection does not
// follow the pointer. A drag starts when the left button is held, the pointer is startDragDistance
// or more from the press in Manhattan length, and at least one row is selected.
void CatalogFileListCtrl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    if (drag_.IsActive()) {
        drag_.Move(global);
        return;
    }
    if (pressed_ && (e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance() &&
        !selectionModel()->selectedRows().isEmpty()) {
        drag_.Begin(this, CreateDragImage(nullptr), global);
        return;
    }
    CFileListCtrl::mouseMoveEvent(e);
}

// A left release ends an active drag and is consumed; the files are added only when the drag ended
// over the update table.
void CatalogFileListCtrl::mouseReleaseEvent(QMouseEvent* e) {
    pressed_ = false;
    if (e->button() == Qt::LeftButton && drag_.IsActive()) {
        if (drag_.End(e->globalPosition().toPoint()))
            DropSelectedFiles();
        return;
    }
    CFileListCtrl::mouseReleaseEvent(e);
}

// CatalogFileTreeCtrl

CatalogFileTreeCtrl::CatalogFileTreeCtrl(CatalogFrm& frame, QWidget* parent)
    : CFileTreeCtrl(parent), frame_(frame), watcher_(new QFileSystemWatcher(this)), drag_(frame) {
    // Files are not shown in the tree: the list pane shows them.
    SetShowFiles(false);
    setRootIsDecorated(true);
    // After the base control has filled (or emptied) the item.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Watch(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { Watch(item, false); });
    // A change to a watched folder reaches FollowFolder under the name the watcher holds it by.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { FollowFolder(folder.toStdString()); });
}

namespace {

// Strips trailing slashes to the form stored in and compared against the watcher's list, keeping a
// lone root: "/a/b/" becomes "/a/b", "/" stays "/".
QString WatchedName(const std::string& folder) {
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return QString::fromStdString(name);
}

} // namespace

QStringList CatalogFileTreeCtrl::WatchedFolders() const {
    return watcher_->directories();
}

// Only folder items are watched, those with a path ending in '/'. Expanding adds the folder if the
// item is still open, not yet watched and still a folder on disk.
void CatalogFileTreeCtrl::Watch(QTreeWidgetItem* item, bool watch) {
    const std::string path = GetItemPath(item);
    if (path.empty() || path.back() != '/')
        return;
    const QString name = WatchedName(path);
    const QStringList watched = watcher_->directories();
    if (watch) {
        if (item->isExpanded() && !watched.contains(name) && IsFolder(path))
            watcher_->addPath(name);
        return;
    }
    // Closing an item drops its open sub-folders' items too.
    const QString below = QString::fromStdString(path);
    // Collapsing "/a/" stops watching "/a" and "/a/b", but not "/ab", since the prefix tested
    // keeps its slash.
    for (const QString& folder : watched)
        if (folder == name || folder.startsWith(below))
            watcher_->removePath(folder);
}

void CatalogFileTreeCtrl::FollowFolder(const std::string& folder) {
    // The watcher gives a name without the trailing slash; WithSlash turns it into the form the
    // tree's item paths use.
    const std::string path = WithSlash(folder);
    QTreeWidgetItem* item = FindItemForPath(path);
    std::vector<FoundEntry> entries;
    if (item == nullptr || !item->isExpanded() || !ListFolder(path, entries)) {
        // Closed meanwhile (with an open parent), or gone: its items say nothing any more.
        watcher_->removePath(QString::fromStdString(folder));
        return;
    }
    std::vector<std::string> names;
    // Only entries IncludeFolder accepts count as sub-folders.
    for (const FoundEntry& entry : entries)
        if (IncludeFolder(entry))
            names.push_back(entry.name);
    auto nameOf = [this](QTreeWidgetItem* child) {
        const FileTreeItemRecord* record = Record(child);
        return record != nullptr ? record->name : std::string();
    };
    // Backwards, so dropping a child does not shift the children still to be checked; a dropped
    // child's folder is no longer watched.
    for (int i = item->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = item->child(i);
        if (std::find(names.begin(), names.end(), nameOf(child)) == names.end()) {
            watcher_->removePath(WatchedName(GetItemPath(child)));
            DropItem(child);
        }
    }
    // The children left stand in the order the folder was listed in when opened; a new
    // sub-folder takes its place in that order.
    SortIgnoringCase(names);
    // Merges the sorted names into the children: with children Alpha, Delta and names Alpha, Beta,
    // Delta, position 0 matches, Beta is inserted at position 1, and Delta, now at 2, matches.
    for (int at = 0; at < static_cast<int>(names.size()); ++at) {
        const std::string& name = names[at];
        if (at < item->childCount() && nameOf(item->child(at)) == name)
            continue;
        auto record = std::make_unique<FileTreeItemRecord>();
        record->path = path + name + "/";
        record->name = name;
        record->stateImage = GetItemStateImage(*record);
        const std::string childPath = record->path;
        QTreeWidgetItem* added = InsertItem(item, std::move(record), false, GetIconIndex(childPath),
                                            GetOpenIconIndex(childPath), true);
        // The new item is taken out and put back at position at, whatever position InsertItem gave
        // it.
        item->removeChild(added);
        item->insertChild(at, added);
    }
    // The expand arrow is shown only while the item has children.
    item->setChildIndicatorPolicy(item->childCount() > 0
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// A file path the catalog reports as Found gets state image 4; folders and every other path take
// the base's image.
int CatalogFileTreeCtrl::GetItemStateImage(const FileTreeItemRecord& record) {
    if (!record.path.empty() && record.path.back() != '/' && theCatalogDb != nullptr &&
        theCatalogDb->FindFile(record.path) == CatalogLookup::Found)
        return 4;
    return CFileTreeCtrl::GetItemStateImage(record);
}

// Keeps the file list on the tree's folder: no selected item empties the list, an item with a path
// shows its folder.
void CatalogFileTreeCtrl::OnSelectionChanged(QTreeWidgetItem* item, const std::string& path) {
    if (fileList_ == nullptr)
        return;
    if (item == nullptr)
        fileList_->Clear(); // the folder it showed is gone, and no other is chosen
    else if (!path.empty())
        fileList_->ShowFolder(path);
}

// Only a folder path, one ending in '/', is handed to the update table to scan.
void CatalogFileTreeCtrl::DropFolder(const std::string& path) {
    if (!path.empty() && path.back() == '/')
        frame_.ListView().AddScannedFolders({path});
}

// Ctrl+A in the tree selects every file of the list and moves focus there, so later keys act on
// the files.
void CatalogFileTreeCtrl::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_A && (e->modifiers() & Qt::ControlModifier) && fileList_ != nullptr) {
        fileList_->setFocus(Qt::OtherFocusReason);
        fileList_->SelectAllItems();
        return;
    }
    CFileTreeCtrl::keyPressEvent(e);
}

void CatalogFileTreeCtrl::mousePressEvent(QMouseEvent* e) {
    // The press may drop the item under it (its folder vanished): only one still there is
    // dragged.
    const QPersistentModelIndex at = indexAt(e->position().toPoint());
    pressAt_ = e->position().toPoint();
    CFileTreeCtrl::mousePressEvent(e);
    // Set only after the base has run, from the persistent index, and only for a left press.
    pressed_ = e->button() == Qt::LeftButton && at.isValid() ? itemFromIndex(at) : nullptr;
}

// As in the list, moves only steer an active drag. A drag starts from the pressed item once the
// pointer is startDragDistance away; its path is kept now and its picture is its row grabbed from
// the viewport.
void CatalogFileTreeCtrl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    if (drag_.IsActive()) {
        drag_.Move(global);
        return;
    }
    if (pressed_ != nullptr && (e->buttons() & Qt::LeftButton) &&
        (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        draggedPath_ = GetItemPath(pressed_);
        const QRect r = visualItemRect(pressed_);
        drag_.Begin(this, viewport()->grab(r), global);
        return;
    }
    CFileTreeCtrl::mouseMoveEvent(e);
}

// The path is copied and cleared before End so none is left behind whatever End returns; the
// folder is scanned only when the drag ended over the update table.
void CatalogFileTreeCtrl::mouseReleaseEvent(QMouseEvent* e) {
    pressed_ = nullptr;
    if (e->button() == Qt::LeftButton && drag_.IsActive()) {
        const std::string path = draggedPath_;
        draggedPath_.clear();
        if (drag_.End(e->globalPosition().toPoint()))
            DropFolder(path);
        return;
    }
    CFileTreeCtrl::mouseReleaseEvent(e);
}

// The views

CatalogFileListView::CatalogFileListView(CatalogFrm& frame, QWidget* parent) : QWidget(parent) {
    // A child that resizeEvent stretches over the whole pane.
    list_ = new CatalogFileListCtrl(frame, this);
}

void CatalogFileListView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    list_->setGeometry(rect());
}

CatalogFileTreeView::CatalogFileTreeView(CatalogFrm& frame, QWidget* parent) : QWidget(parent) {
    tree_ = new CatalogFileTreeCtrl(frame, this);
    tree_->setHeaderHidden(true);
    tree_->setToolTipDuration(0);
}

// Links the list, reloads the tree and selects the folder stored under kPathKey. When the tree
// cannot select it, the list still shows the stored folder text itself.
void CatalogFileTreeView::SetFileList(CatalogFileListCtrl* list) {
    tree_->SetFileList(list);
    tree_->Refresh();
    const std::string folder = GetSettingText(kPathKey);
    const bool found = tree_->SelectPath(folder, true) != nullptr;
    if (list != nullptr)
        list->ShowFolder(found ? tree_->GetSelectedPath() : folder);
}

// The folder part of a path: "/snd/kick.wav" gives "/snd/". A path without '/', one whose only '/'
// is its first character, or one already ending in '/' comes back unchanged.
std::string CatalogFileTreeView::FolderToRemember(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0 || slash == path.size() - 1)
        return path;
    return path.substr(0, slash + 1);
}

// An empty selection stores nothing, so the last stored folder is kept.
void CatalogFileTreeView::SaveFolder() {
    const std::string path = tree_->GetSelectedPath();
    if (!path.empty())
        WriteProfileString(kPathKey, FolderToRemember(path));
}

void CatalogFileTreeView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    tree_->setGeometry(rect());
}
