/*
 * Hosts the update table and the Play/Loop strip side by side, with the rows themselves living in
 * the box's item list and the table and strip only keeping counts in step with it. Rows arrive
 * from drops of local files or folders, from a folder scan through the locate dialog, or from a
 * catalog query for a category, and each one ends in AddRow. AddRow appends the item, grows the
 * table, adds a strip row, realigns the strip and refreshes the frame's buttons. Adding and
 * DeleteSelectedRows do nothing while the box runs, and after DetachBox every accessor reports no
 * rows.
 */
#include "windows/manage/manage_list_view.h"

#include "app/wait_cursor.h"

#include "app/app_util.h"
#include "windows/manage/indexer_box.h"
#include "app/locate_dlg.h"
#include "app/ui_seams.h"
#include "collection/audio_file_util.h"
#include "collection/catalog_db.h"
#include "collection/search_criteria.h"
#include "windows/manage/manage_window.h"
#include "windows/manage/manage_list_ctrl.h"
#include "windows/manage/manage_host.h"
#include "windows/results/sound_drag.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <filesystem>
#include <set>

namespace {

// The longest dropped name taken.
constexpr std::size_t kMaxDroppedName = 1023;

// The runner is a function-local static, built on first use; by default it shows the dialog
// modally, and its result is compared with QDialog::Accepted.
CatalogListView::LocateRunner& Runner() {
    static CatalogListView::LocateRunner runner = [](LocateDlg& dialog) { return dialog.exec(); };
    return runner;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns the replaced runner so a caller can restore it; passing an empty runner restores the
// default that calls exec.
CatalogListView::LocateRunner CatalogListView::SetLocateRunner(LocateRunner runner) {
    LocateRunner previous = Runner();
    Runner() = runner ? std::move(runner) : [](LocateDlg& dialog) { return dialog.exec(); };
    return previous;
}

// The columns are inserted before the strip copies the table's default row height, so strip rows
// match table rows from the first row. Drops are switched off on the table and its viewport so
// only this widget takes them.
CatalogListView::CatalogListView(CatalogFrm& frame, IndexerBoxObj& box, QWidget* parent)
    : QWidget(parent), frame_(frame), box_(&box) {
    table_ = new CatalogListCtrl(*this, this);
    strip_ = new CatalogListHeaderCtrl(*this, this);
    table_->InsertColumns();
    strip_->SetRowHeight(table_->verticalHeader()->defaultSectionSize());
    setAcceptDrops(true);
    table_->setAcceptDrops(false);
    table_->viewport()->setAcceptDrops(false);
    // Drops that reach the table's viewport come here.
    LayOut();
}

// An empty path with looping off is passed to stop any audition.
CatalogListView::~CatalogListView() {
    if (ManageHost* host = CurrentManageHost())
        host->AuditionFile({}, false);
}

// A second call returns at once. The base-class DeleteAllRows is called by qualified name, so
// CatalogListCtrl's override is bypassed here.
void CatalogListView::DetachBox() {
    if (box_ == nullptr)
        return;
    table_->Editor().DestroyWindow();
    box_ = nullptr;
    table_->SelectableTableCtrl::DeleteAllRows();
    strip_->RemoveAllRows();
}

bool CatalogListView::IsRunning() const {
    return box_ != nullptr && box_->IsRunning();
}

int CatalogListView::RowCount() const {
    return box_ != nullptr ? static_cast<int>(box_->Items().size()) : 0;
}

// Returns null when detached or when row is outside 0 to size minus 1.
CatalogUpdateItem* CatalogListView::Row(int row) const {
    if (box_ == nullptr || row < 0 || row >= static_cast<int>(box_->Items().size()))
        return nullptr;
    return box_->Items()[row].get();
}

void CatalogListView::SetPending() {
    if (box_ != nullptr)
        box_->SetPending(true);
}

void CatalogListView::SetStatusText(const std::string& text) {
    frame_.SetStatusText(text);
}

// A true result tells the caller to stop; the busy text is shown in the frame's status bar.
bool CatalogListView::RefuseWhileRunning() {
    if (!IsRunning())
        return false;
    frame_.SetStatusText(kBusyText);
    return true;
}

// A non-negative count limits the search to the first count items: count 3 with 10 items checks
// items 0 to 2. Paths are compared exactly, so case matters.
bool CatalogListView::IsFileListed(const std::string& path, int count) const {
    if (box_ == nullptr)
        return false;
    const auto& items = box_->Items();
    const int n = count < 0 ? static_cast<int>(items.size())
                            : std::min(count, static_cast<int>(items.size()));
    for (int i = 0; i < n; ++i)
        if (items[i]->record.path == path)
            return true;
    return false;
}

// Returns false when detached, running or already listed; otherwise the record is wrapped and
// marked with the given edited flag.
bool CatalogListView::AddUpdateItem(const SoundFileObj& record, bool focus, bool edited) {
    if (box_ == nullptr || RefuseWhileRunning() || IsFileListed(record.path))
        return false;
    auto row = std::make_unique<CatalogUpdateItem>(record);
    row->edited = edited;
    AddRow(std::move(row), focus);
    return true;
}

// Unsupported file types are refused before the duplicate check.
bool CatalogListView::AddFileRow(const std::string& path, bool focus) {
    if (box_ == nullptr || RefuseWhileRunning())
        return false;
    if (!AudioFileUtil::IsSupportedFile(path) || IsFileListed(path))
        return false;
    AddRow(std::make_unique<CatalogUpdateItem>(path), focus);
    return true;
}

// Rows are moved out and the vector is cleared. They are not checked against the list, and the
// table scrolls and takes focus once, at the last row.
void CatalogListView::AppendRows(std::vector<std::unique_ptr<CatalogUpdateItem>>& rows) {
    if (box_ == nullptr || rows.empty() || RefuseWhileRunning())
        return;
    ReserveRows(static_cast<int>(rows.size()));
    for (auto& row : rows)
        AddRow(std::move(row), false);
    rows.clear();
    table_->EnsureVisibleAndNotify(static_cast<int>(box_->Items().size()) - 1, false);
    table_->setFocus(Qt::OtherFocusReason);
}

// Only grows: with 10 items and count 5 the table gets at least 15 rows, and the item vector
// reserves 15.
void CatalogListView::ReserveRows(int count) {
    if (box_ == nullptr || count <= 0)
        return;
    const int wanted = static_cast<int>(box_->Items().size()) + count;
    if (table_->rowCount() < wanted)
        table_->setRowCount(wanted);
    box_->Items().reserve(wanted);
}

// The item is pushed before the table's row count grows, because the table draws its cells from
// the items. The strip height is reset before the new strip row at index count minus 1 is added,
// then aligned.
void CatalogListView::AddRow(std::unique_ptr<CatalogUpdateItem> row, bool focus) {
    if (box_ == nullptr || !row)
        return;
    frame_.ShowTip(0);
    auto& items = box_->Items();
    items.push_back(std::move(row));
    box_->RowsChanged();
    const int count = static_cast<int>(items.size());
    if (table_->rowCount() < count)
        table_->setRowCount(count);
    if (focus) {
        table_->EnsureVisibleAndNotify(count - 1, false);
        table_->setFocus(Qt::OtherFocusReason);
    }
    strip_->SetRowHeight(table_->verticalHeader()->defaultSectionSize());
    strip_->AddRow(count - 1);
    table_->AlignStrip();
    AfterRowsChanged();
}

void CatalogListView::AfterRowsChanged() {
    frame_.UpdateButtonState();
}

// The box may be detached or started while the dialog is open, so both are checked again after it
// closes. Each row is checked once more against the list, and table updates are off during the
// bulk add.
void CatalogListView::AddScannedFolders(const std::vector<std::string>& folders) {
    if (box_ == nullptr || folders.empty() || RefuseWhileRunning())
        return;
    LocateDlg dialog(folders, [this](const std::string& path) { return IsFileListed(path); },
                     &frame_);
    if (Runner()(dialog) == QDialog::Accepted && box_ != nullptr && !IsRunning()) {
        WaitCursor wait;
        SetStatusText("Creating list...");
        std::vector<std::unique_ptr<CatalogUpdateItem>> rows = dialog.TakeRows();
        ReserveRows(static_cast<int>(rows.size()));
        table_->setUpdatesEnabled(false);
        for (auto& row : rows)
            if (!IsFileListed(row->record.path))
                AddRow(std::move(row), false);
        table_->setUpdatesEnabled(true);
        // Rows left out (listed meanwhile) leave no empty lines behind.
        table_->setRowCount(RowCount());
        SetStatusText({});
    }
    table_->setFocus(Qt::OtherFocusReason);
}

// Fetches the query result in batches of 50. A file is kept when its category and subcategory
// match case-insensitively (an empty filter matches anything), it is not yet listed, and its path
// has not already appeared in this result. Progress for 120 hits reads 41, 83, then 100 percent.
// With 0 hits the loop never runs, so there is no division by zero.
void CatalogListView::AddCategoryRows(int soundClass, const std::string& category,
                                      const std::string& subCategory) {
    if (box_ == nullptr || theCatalogDb == nullptr || RefuseWhileRunning())
        return;
    WaitCursor wait;
    frame_.BeginModalState();
    frame_.ShowTip(0);
    const SearchCriteria criteria = SearchCriteria::ForCategory(soundClass, category, subCategory);
    int hits = 0;
    std::unique_ptr<DB_query_result> result = theCatalogDb->RunQuery(criteria, hits);
    std::vector<std::unique_ptr<CatalogUpdateItem>> taken;
    std::set<std::string> takenPaths;
    // A file left out because it could not be read would pass for one the category does not
    // hold: the category is listed whole or not at all. The catalog has said why.
    bool whole = result != nullptr;
    constexpr int kBatch = 50;
    std::vector<FetchedRow> rows;
    for (int first = 0; whole && first < hits; first += kBatch) {
        if (!theCatalogDb->FetchRows(*result, first, kBatch, rows)) {
            whole = false;
            break;
        }
        for (FetchedRow& row : rows) {
            const SoundFileObj& file = row.file;
            if ((category.empty() || EqualsIgnoringCase(category, file.category)) &&
                (subCategory.empty() || EqualsIgnoringCase(subCategory, file.subcategory)) &&
                !IsFileListed(file.path) && takenPaths.insert(file.path).second)
                taken.push_back(std::make_unique<CatalogUpdateItem>(file));
        }
        frame_.ShowProgress(true, "Creating list:", std::min(first + kBatch, hits) * 100 / hits);
        // Pumping messages lets the window update between batches, which is why box_ is checked
        // again before adding.
        AppUtil::PumpMessages(nullptr);
    }
    frame_.ShowProgress(false, {}, 0);
    SetStatusText(whole ? "For Help, press F1"
                        : "The files of the category could not be read from MyTambrel.");
    if (box_ != nullptr && whole) {
        ReserveRows(static_cast<int>(taken.size()));
        for (auto& row : taken)
            AddRow(std::move(row), false);
    }
    CatalogDbObj::FreeQueryResult(result);
    frame_.EndModalState();
}

// When the current column is the file name and every one of more than one row is selected, the
// whole table is cleared, with a confirmation only if the box is pending. Otherwise rows are
// deleted only from the file-name column or with no current cell.
void CatalogListView::DeleteSelectedRows() {
    if (box_ == nullptr || IsRunning())
        return;
    if (ManageHost* host = CurrentManageHost())
        host->AuditionFile({}, false);
    const int rows = RowCount();
    const int column = table_->CurrentColumn();
    const bool noCurrentCell = table_->GetCurrentRow() < 0 || column < 0;
    int selected = 0;
    for (int r = 0; r < rows; ++r)
        if (Row(r)->selected)
            ++selected;
    if (column == CatalogUpdateItem::kFileName && selected > 1 && selected == rows) {
        if (box_->IsPending() &&
            ShowMessageBox(&frame_, "Delete all rows in the table?", {}, MessageButtons::YesNo,
                           MessageIcon::Exclamation) != MessageAnswer::Yes)
            return;
        ClearTable();
        return;
    }
    if (column != CatalogUpdateItem::kFileName && !noCurrentCell)
        return;
    WaitCursor wait;
    const int top = table_->GetTopIndex();
    // Marks the last row on screen; each row deleted above the top moves it up by one. With top 10
    // and 20 per page it starts at 29, and deleting rows 3 and 5 makes it 27.
    int lastVisible = top + std::max(0, table_->GetCountPerPage() - 1);
    int deleted = 0;
    table_->Editor().DestroyWindow();
    // Walks bottom-up so deleting a row does not shift the indexes of rows not yet visited.
    for (int r = rows - 1; r >= 0; --r) {
        if (Row(r) == nullptr || !Row(r)->selected)
            continue;
        table_->DeleteRow(r);
        ++deleted;
        if (r < top)
            --lastVisible;
    }
    const int remaining = RowCount();
    if (remaining > 0)
        table_->EnsureVisibleAndNotify(std::min(std::max(lastVisible, 0), remaining - 1), false);
    // The strip loses exactly the rows that went.
    strip_->RemoveRows(deleted, table_->GetTopIndex());
    table_->AlignStrip();
    AfterRowsChanged();
    if (remaining == 0)
        frame_.ShowTip(IndexerBoxObj::kTipString);
}

// The pending flag is cleared first; no confirmation is asked here.
void CatalogListView::ClearTable() {
    if (box_ == nullptr)
        return;
    box_->SetPending(false);
    table_->Editor().DestroyWindow();
    table_->DeleteAllRows();
    strip_->RemoveAllRows();
    AfterRowsChanged();
    frame_.ShowTip(IndexerBoxObj::kTipString);
}

// The strip is refreshed even when the row is invalid, so its buttons always show the current
// preview state.
void CatalogListView::PlayRow(int row) {
    const CatalogUpdateItem* item = Row(row);
    if (ManageHost* host = CurrentManageHost(); host != nullptr && item != nullptr)
        host->AuditionFile(item->record.path, false);
    strip_->Refresh();
}

void CatalogListView::LoopRow(int row) {
    const CatalogUpdateItem* item = Row(row);
    if (ManageHost* host = CurrentManageHost(); host != nullptr && item != nullptr)
        host->AuditionFile(item->record.path, true);
    strip_->Refresh();
}

bool CatalogListView::AcceptsData(const QMimeData& data) {
    return data.hasUrls() || SoundDragBlock::Offers(&data);
}

// The frame is activated and repainted before the busy check. For URLs, true is returned even if
// nothing was added.
bool CatalogListView::DropData(const QMimeData& data) {
    if (!AcceptsData(data))
        return false;
    frame_.activateWindow();
    frame_.repaint();
    if (RefuseWhileRunning())
        return false;
    if (data.hasUrls()) {
        std::vector<std::string> folders;
        for (const QUrl& url : data.urls()) {
            if (!url.isLocalFile())
                continue; // only files of this computer
            // Names that are empty or longer than kMaxDroppedName characters are skipped.
            const std::string name = url.toLocalFile().toStdString();
            if (name.empty() || name.size() > kMaxDroppedName)
                continue;
            std::string path = name;
            AppUtil::ResolveShortcut(name, path);
            std::error_code error;
            // Folders get a trailing slash and are gathered into one scan after the loop; other
            // paths are added one by one, where unsupported files are refused.
            if (std::filesystem::is_directory(path, error)) {
                if (path.back() != '/')
                    path += '/';
                folders.push_back(path);
            } else {
                AddFileRow(path, true);
            }
        }
        if (!folders.empty())
            AddScannedFolders(folders);
        return true;
    }
    const std::optional<SoundDragBlock> block = SoundDragBlock::FromMimeData(&data);
    if (!block)
        return false;
    // A block of rows adds each path; any other kind lists the block's category.
    if (block->kind == SoundDragBlock::kRows) {
        for (const SoundDragRow& row : block->rows)
            AddFileRow(row.path, true);
    } else {
        AddCategoryRows(block->superCategory, block->category, block->subcategory);
    }
    return true;
}

// Drags that AcceptsData accepts are always offered as a copy.
void CatalogListView::dragEnterEvent(QDragEnterEvent* e) {
    if (AcceptsData(*e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CatalogListView::dragMoveEvent(QDragMoveEvent* e) {
    if (AcceptsData(*e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CatalogListView::dropEvent(QDropEvent* e) {
    if (DropData(*e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CatalogListView::keyPressEvent(QKeyEvent* e) {
    // Enter outside the table takes the user back into it.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        table_->setFocus(Qt::OtherFocusReason);
        table_->EnsureCurrentCell();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CatalogListView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayOut();
}

// The strip is 5 pixels wider than its buttons and the table starts 4 pixels to its right. The
// strip's top inset is the header height plus the table frame, so its first row lines up with the
// table's first row.
void CatalogListView::LayOut() {
    const int stripWidth = strip_->GetStripWidth() + 5;
    const int headerHeight = table_->horizontalHeader()->sizeHint().height();
    strip_->SetTopInset(headerHeight + table_->frameWidth());
    strip_->setGeometry(0, 0, stripWidth, height());
    table_->setGeometry(stripWidth + 4, 0, std::max(0, width() - stripWidth - 4), height());
    table_->AlignStrip(); // also the strip's bottom inset
}
