#include "windows/manage/indexer_box.h"

#include "app/wait_cursor.h"

#include "app/ui_seams.h"
#include "app/app_util.h"

#include <algorithm>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <unordered_map>
#include <unordered_set>

#include "collection/sound_file_list.h"

namespace {

std::string UpdatingText(int row, int rows, const char* action) {
    return "Updating " + std::to_string(row + 1) + " of " + std::to_string(rows) + " (" + action +
           ")";
}

std::string ImportingText(int record, int records) {
    return "Listing " + std::to_string(record) + " of " + std::to_string(records) + " (import)";
}

std::string Files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

} // namespace

IndexerBoxObj::IndexerBoxObj(IndexerBoxController& controller, const WindowFactory& createWindow)
    : controller_(controller) {
    window_ = createWindow ? createWindow(*this) : nullptr;
    if (window_ != nullptr)
        window_->ShowTip(kTipString);
}

IndexerBoxObj::~IndexerBoxObj() {
    StopAndWait();
    // A worker still ending after a stop asked for from inside its handler is waited for
    // while this box is whole: its last notice comes to the box.
    if (!task_.IsHandlingNotice())
        task_.Stop(true);
    if (window_ != nullptr) {
        window_->DetachBox();
        window_ = nullptr;
    }
}

void IndexerBoxObj::BeginUpdate() {
    if (!running_ && PrepareUpdate() && !task_.StartUpdate(*this))
        ResetUpdate();
}

bool IndexerBoxObj::PrepareUpdate() {
    // A run over no rows would never reach the last row that ends it.
    if (items_.empty())
        return false;
    WaitCursor wait;
    if (window_ != nullptr)
        window_->CommitCellEdit();
    ReadUnreadRows();
    if (window_ != nullptr) {
        window_->SetUpdateButton("Stop Updating MyTambrel", kStopIcon);
        window_->EnableFilePanes(false);
    }
    running_ = true;
    stopping_ = false;
    failed_ = 0;
    return true;
}

void IndexerBoxObj::ReadUnreadRows() {
    std::vector<std::string> paths;
    for (int r = 0; r < static_cast<int>(items_.size()); ++r) {
        CatalogUpdateItem& item = *items_[r];
        if (!item.CatalogUnread() || item.ReadCatalogAgain() == CatalogLookup::Unknown)
            continue;
        paths.push_back(item.record.path);
        if (window_ != nullptr)
            window_->RepaintRow(r);
    }
    if (window_ != nullptr && !paths.empty())
        window_->RefreshCatalogMarks(paths);
}

void IndexerBoxObj::ShowUpdateProgress(int row, int percent) {
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return;
    const CatalogUpdateItem& item = *items_[row];
    // A row in error is worded by what the catalog holds: an add that failed is still one.
    const char* action = !item.keep ? "remove" : item.HeldByCatalog() ? "change" : "add";
    const std::string text = UpdatingText(row, static_cast<int>(items_.size()), action);
    if (window_ == nullptr)
        return;
    if (item.keep && percent > 0) {
        window_->ShowProgress(true, text, percent);
    } else {
        window_->ShowProgress(false, {}, 0);
        window_->SetStatusText(text);
    }
}

void IndexerBoxObj::OnRowDone(int row, const std::string& /*errorText*/) {
    if (row < 0 || row >= static_cast<int>(items_.size()))
        return;
    // A row left out for a catalog it could not read keeps the user's cells for the next
    // update; a stored one follows the catalog from now on.
    if (!items_[row]->CatalogUnread()) {
        items_[row]->edited = false;
        items_[row]->ForgetUserColumns();
    }
    if (items_[row]->state == CatalogUpdateItem::kError)
        ++failed_;
    if (window_ != nullptr)
        window_->RepaintRow(row);
    if (row + 1 >= task_.RowCount() && running_) {
        // Every row is through, even when a stop was asked for meanwhile: the update is
        // complete.
        stopping_ = false;
        ResetUpdate();
        // Edits of rows that could not be read are still to be stored.
        pending_ = false;
        for (const auto& item : items_)
            pending_ = pending_ || (item->CatalogUnread() && item->edited);
        if (window_ != nullptr)
            window_->SetStatusText(CompletedText(failed_));
    }
}

void IndexerBoxObj::OnRunEnded() {
    if (!stopping_)
        return; // completed through its last row, or ended by a new run of this box
    EndStoppedUpdate();
}

void IndexerBoxObj::EndStoppedUpdate() {
    stopping_ = false;
    if (!running_)
        return;
    ResetUpdate();
    if (window_ != nullptr)
        window_->SetStatusText(
            StoppedText(task_.RowsThrough(), static_cast<int>(items_.size()), failed_));
}

std::string IndexerBoxObj::CompletedText(int failed) {
    if (failed == 0)
        return "Update Completed";
    return "Update Completed: " + Files(failed) + " could not be updated";
}

std::string IndexerBoxObj::StoppedText(int done, int rows, int failed) {
    std::string text = "Update Stopped after " + std::to_string(done) + " of " + Files(rows);
    if (failed > 0)
        text += ": " + Files(failed) + " could not be updated";
    return text;
}

void IndexerBoxObj::ResetUpdate() {
    if (window_ != nullptr) {
        window_->ShowProgress(false, {}, 0);
        window_->EnableFilePanes(true);
        window_->SetUpdateButton("Start Updating MyTambrel", kStartIcon);
        window_->SetStatusText("For Help, press F1");
    }
    running_ = false;
}

void IndexerBoxObj::StopUpdate() {
    if (!running_ || stopping_)
        return;
    // Waiting here would hold the user-interface thread while the files in hand are
    // finished, and clicks made meanwhile would land on the button once it reads "Start"
    // again. The worker's last notice ends the update instead (OnRunEnded).
    stopping_ = true;
    task_.Stop(false);
}

void IndexerBoxObj::StopAndWait() {
    if (!running_)
        return;
    stopping_ = true;
    // From inside the task's own notice handler the worker is waiting for that notice: it
    // sees the stop flag once the handler has acknowledged it.
    task_.Stop(!task_.IsHandlingNotice());
    // The worker's last notice has normally ended the update by now; not when the worker
    // could not be waited for.
    EndStoppedUpdate();
}

bool IndexerBoxObj::AskClose() {
    closeAgreed_ = false;
    QWidget* owner = window_ != nullptr ? window_->Widget() : nullptr;
    if (stopping_) {
        // The user has already asked for the stop: the close waits for it.
    } else if (running_) {
        if (ShowMessageBox(owner, "You are currently indexing audio files.\nDo you want to stop?",
                           {}, MessageButtons::YesNo, MessageIcon::Question,
                           MessageAnswer::No) != MessageAnswer::Yes)
            return false;
    } else if (pending_) {
        // Enter must not lose the user's edits.
        if (ShowMessageBox(owner, "Close without completing the update?", {}, MessageButtons::YesNo,
                           MessageIcon::Exclamation, MessageAnswer::No) != MessageAnswer::Yes)
            return false;
    }
    closeAgreed_ = true;
    return true;
}

bool IndexerBoxObj::QueryClose(bool closeWindow) {
    // When the whole program closes the questions have been answered already.
    if (!closeAgreed_ && !AskClose())
        return false;
    closeAgreed_ = false;
    if (running_)
        StopAndWait();
    if (task_.IsHandlingNotice()) {
        // Asked from inside the task's notice handler (a message box there lets events
        // through): the box and its task must outlive that handler, so the close follows it.
        QTimer::singleShot(0, &closeLater_, [this, closeWindow] { FinishClose(closeWindow); });
        return true;
    }
    FinishClose(closeWindow);
    return true;
}

void IndexerBoxObj::FinishClose(bool closeWindow) {
    IndexerWindow* window = window_;
    if (window != nullptr && window->IsBusy()) {
        // The window's own loop is still running over this box: the close waits for it.
        if (closeWindow)
            window->SetCloseRequested();
        return;
    }
    if (closeWindow && window != nullptr) {
        window->DetachBox();
        window_ = nullptr;
    }
    controller_.CloseIndexerWindow(this); // may delete this box
    if (closeWindow && window != nullptr)
        window->PostClose();
}

void IndexerBoxObj::RefreshPlayButtons() {
    if (window_ != nullptr)
        window_->RefreshPlayButtons();
}

void IndexerBoxObj::ActivateFrame() {
    if (window_ == nullptr || window_->Widget() == nullptr)
        return;
    QWidget* frame = window_->Widget();
    // A minimised window comes back as it was before, maximised or not.
    if (frame->isMinimized())
        frame->setWindowState((frame->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    frame->show();
    frame->raise();
    frame->activateWindow();
}

void IndexerBoxObj::AddUpdateItem(const SoundFileObj& record, bool focus, bool edited) {
    if (window_ != nullptr)
        window_->AddUpdateItem(record, focus, edited);
}

void IndexerBoxObj::ImportUpdateItem(const SoundFileObj& record, bool edited) {
    // While an update runs the window refuses every change of the rows, and says so.
    for (int r = 0; !running_ && r < static_cast<int>(items_.size()); ++r) {
        CatalogUpdateItem& item = *items_[r];
        if (item.record.path != record.path)
            continue;
        if (item.TakeImported(record) || edited)
            item.edited = true;
        if (item.edited)
            pending_ = true;
        if (window_ != nullptr)
            window_->RepaintRow(r);
        return;
    }
    AddUpdateItem(record, true, edited);
    // An imported record that differs from the catalog's is not what the catalog holds: the
    // entry is read, so that what the import changed is told from what others change meanwhile.
    if (edited && !items_.empty() && items_.back()->record.path == record.path &&
        items_.back()->InCatalog())
        items_.back()->ReadBase();
}

void IndexerBoxObj::ImportUpdateItems(const SoundFileListObj& list) {
    // While an update runs each record is refused as ImportUpdateItem refuses it.
    if (running_ || window_ == nullptr) {
        ManageBoxLink::ImportUpdateItems(list);
        return;
    }
    WaitCursor wait;
    std::unordered_set<std::string> listed;
    for (const auto& item : items_)
        listed.insert(item->record.path);
    // Each new row reads its file's state from the catalog, the long part of a large import:
    // it runs before any row changes, its progress shown. A path named twice makes one row.
    std::vector<std::unique_ptr<CatalogUpdateItem>> fresh;
    std::unordered_map<std::string, std::size_t> freshAt;
    const int count = list.Count();
    constexpr int kProgressFrom = 1000; // a shorter import ends before a bar would be seen
    constexpr int kProgressStep = 500;
    const bool showProgress = count >= kProgressFrom;
    for (int i = 0; i < count; ++i) {
        const SoundFileListEntry& entry = list.Entry(i);
        if (showProgress && i % kProgressStep == 0) {
            window_->ShowProgress(true, ImportingText(i + 1, count), i * 100 / count);
            AppUtil::PumpMessages(nullptr);
            if (window_ == nullptr)
                return; // the window went meanwhile: nothing is left to list the rows in
        }
        if (entry.value1 == 0 || listed.count(entry.file.path) != 0)
            continue;
        const bool edited = entry.value2 != 0;
        if (auto at = freshAt.find(entry.file.path); at != freshAt.end()) {
            CatalogUpdateItem& item = *fresh[at->second];
            if (item.TakeImported(entry.file) || edited)
                item.edited = true;
            if (item.edited)
                pending_ = true;
            continue;
        }
        freshAt.emplace(entry.file.path, fresh.size());
        fresh.push_back(std::make_unique<CatalogUpdateItem>(entry.file));
        fresh.back()->edited = edited;
        // As ImportUpdateItem does: the entry is read, so that what the import changed is told
        // from what others change meanwhile.
        if (edited && fresh.back()->InCatalog())
            fresh.back()->ReadBase();
    }
    if (showProgress)
        window_->ShowProgress(false, {}, 0);
    // Rows listed before the import take its texts, in the file's order.
    std::unordered_map<std::string, int> rowOf;
    for (int r = 0; r < static_cast<int>(items_.size()); ++r)
        rowOf.emplace(items_[r]->record.path, r);
    for (int i = 0; i < count; ++i) {
        const SoundFileListEntry& entry = list.Entry(i);
        const auto at = entry.value1 != 0 ? rowOf.find(entry.file.path) : rowOf.end();
        if (at == rowOf.end() || freshAt.count(entry.file.path) != 0)
            continue;
        CatalogUpdateItem& item = *items_[at->second];
        if (item.TakeImported(entry.file) || entry.value2 != 0)
            item.edited = true;
        if (item.edited)
            pending_ = true;
        window_->RepaintRow(at->second);
    }
    if (!fresh.empty())
        window_->AppendRows(fresh);
}

std::vector<const SoundFileObj*> IndexerBoxObj::ListedRecords() const {
    std::vector<const SoundFileObj*> records;
    records.reserve(items_.size());
    for (const auto& item : items_)
        records.push_back(&item->record);
    return records;
}

void IndexerBoxObj::CatalogChanged(const SoundFileListObj& changes) {
    // The last change of a path is what the catalog holds now. A file that moved left its
    // former path: a later change of that path (another file stored there) wins over it.
    std::unordered_map<std::string, int> last;
    for (int i = 0; i < changes.Count(); ++i) {
        const SoundFileListEntry& entry = changes.Entry(i);
        last[entry.file.path] = i;
        if (!entry.formerPath.empty())
            last[entry.formerPath] = i;
    }
    std::vector<std::string> paths;
    paths.reserve(last.size());
    // The rows of the changed paths, followed in the table's order.
    std::vector<std::pair<int, int>> rows; // (row, change)
    for (const auto& [path, index] : last) {
        paths.push_back(path);
        for (int r : rowsByPath_.RowsOf(path))
            rows.emplace_back(r, index);
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& [r, index] : rows) {
        CatalogUpdateItem& item = *items_[r];
        const SoundFileListEntry& entry = changes.Entry(index);
        bool present = entry.value1 != 0;
        // The row of the file's former path goes along to the new path, unless a row there
        // shows the file already; then this one shows the path the catalog left.
        if (present && item.record.path != entry.file.path &&
            !rowsByPath_.RowsOf(entry.file.path).empty())
            present = false;
        const std::string before = item.record.path;
        if (item.FollowCatalog(entry.file, present) && window_ != nullptr)
            window_->RepaintRow(r);
        // The index follows the row at once: a later row moving to the same path finds it.
        if (item.record.path != before)
            rowsByPath_.Moved(r, before);
    }
    if (window_ != nullptr)
        window_->RefreshCatalogMarks(paths);
}
