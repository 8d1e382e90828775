/*
 * Holds a results list's rows and acts on them: previewing, opening in the editor, sounds-like
 * search, opening a row's link and sorting by a display column. Every program service goes through
 * a ResultsListServices, by default one that forwards to the global controller and download
 * manager, so a caller can supply its own. In a web list a preview may first need a download: the
 * list tracks one download id, a map from a sound's URL to its local copy and the current preview
 * path, and OnDownloadDone finishes the preview a download began. The window, when there is one,
 * is told of row, progress and play-state changes.
 */
#include "windows/results/results_list.h"

#include <cmath>
#include <cstdio>

#include "app/app_controller.h"
#include "app/browser.h"
#include "app/ui_seams.h"
#include "collection/remote/web_task_manager.h"
#include "collection/text_compare.h"
#include "windows/results/results_presentation.h"

namespace {

// Reported when the download manager answers state 2 for a row's file.
const char* const kBusyText = "This file is busy being downloaded";
const char* const kValidateHint = "\n\nUse the 'Tools/Validate MyTambrel' menu to check files";
// Shown after "Could not download" when the manager would not start a download.
const char* const kNotStartedText = "The download could not be started.";

// The validate hint is appended to every play and open failure.
std::string CouldNotPlayText(const std::string& path) {
    return "Could not play file\n" + path + " " + kValidateHint;
}

std::string CouldNotDownloadText(const std::string& url, const std::string& error) {
    return "Could not download\n" + url + "\n\n" + error;
}

// Formats one int into a 512-byte buffer; snprintf cuts anything longer.
std::string Format(const char* pattern, int value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The %d receives the example's length in whole seconds.
const char* const kLongExampleText =
    "Sounds-Like Search works best using a short sound example (less than 30 seconds).  The "
    "example you selected has a duration of %d seconds.\n\nWould you like to perform the "
    "search anyway?";
const char* const kShorterExampleText =
    "To select a shorter sound example, drag the mouse on the waveform display in the Audio "
    "Editor window and then click on the \"sounds-like search\" button in that "
    "window.\n\nWould you like to select a shorter sound example?";

// The running program's controller and download manager.
class ProgramServices final : public ResultsListServices {
public:
    // Each call answers false, empty or 1.0 while no controller exists; the download calls go
    // straight to the global manager.
    bool AuditionFile(const std::string& path, bool loop, double ratio) override {
        return theController != nullptr && theController->AuditionFile(path, loop, nullptr, ratio);
    }
    std::string AuditionPath() const override {
        return theController != nullptr ? theController->AuditionPath() : std::string();
    }
    bool PlayerIsPlaying() const override {
        return theController != nullptr && theController->Player().IsPlaying();
    }
    bool PlayerIsLooping() const override {
        return theController != nullptr && theController->Player().IsLooping();
    }
    std::string PlayerPath() const override {
        return theController != nullptr ? theController->Player().Path() : std::string();
    }
    double PlayerRatio() const override {
        return theController != nullptr ? theController->AuditionRatio() : 1.0;
    }
    bool WasPlayed(const std::string& path) const override {
        return theController != nullptr && theController->WasPlayed(path);
    }
    void MarkPlayed(const std::string& path) override {
        if (theController != nullptr)
            theController->MarkPlayed(path);
    }
    bool OpenRecordInEditor(const SoundFileObj& record, const SoundVariantObj& variant,
                            bool remote) override {
        return theController != nullptr &&
               theController->OpenRecordInEditor(record, variant, remote);
    }
    std::string OpenFailureReason() const override {
        return theController != nullptr ? theController->OpenFailureReason() : std::string();
    }
    void OpenSimilarSearch(const SoundSignature& signature) override {
        if (theController != nullptr)
            theController->OpenSimilarSearch(signature);
    }
    int FindDownloaded(const SoundFileObj& record, std::string* localPath) const override {
        return theWebTaskManager.FindDownloaded(record, localPath);
    }
    int StartDownload(const SoundFileObj& record, std::string* localPath,
                      std::intptr_t callerValue) override {
        return theWebTaskManager.StartDownload(record, localPath, callerValue);
    }
    void CancelDownload(int downloadId) override { theWebTaskManager.CancelDownload(downloadId); }
};

} // namespace

// One shared instance, made on first use.
ResultsListServices& DefaultResultsListServices() {
    static ProgramServices services;
    return services;
}

// A null services pointer selects the program's defaults; the window may be null, and each window
// call below checks for that.
ResultsListObj::ResultsListObj(ResultsListWindow* window, int kind, ResultsListServices* services)
    : window_(window), kind_(kind),
      services_(services != nullptr ? services : &DefaultResultsListServices()) {}

ResultsListObj::~ResultsListObj() {
    // A download nobody waits for any more would only leave a file behind.
    if (downloadId_ >= 0)
        services_->CancelDownload(downloadId_);
    // Stops the preview only if the one playing is still this list's.
    if (!previewPath_.empty() && previewPath_ == services_->AuditionPath())
        services_->AuditionFile("", false, 1.0);
}

// 0 stays 0, 3 to 9 map to themselves, 10 to 11, 11 to 18 shift up by two (12 becomes 14), and
// anything else, including 1, 2 and negatives, becomes 1.
int ResultsListObj::SortKindForDisplayColumn(int displayColumn) {
    if (displayColumn == 0)
        return 0;
    if (displayColumn >= 3 && displayColumn <= 9)
        return displayColumn;
    if (displayColumn == 10)
        return 11;
    if (displayColumn >= 11 && displayColumn <= 18)
        return displayColumn + 2;
    return 1;
}

// The variant's sample rate over the file's, e.g. 22050 over 44100 gives 0.5; 1.0 when either rate
// is zero or negative.
double ResultsListObj::RowRatio(int row) const {
    const SoundFileListEntry& e = Entry(row);
    if (e.file.sampleRate <= 0 || e.variant.sampleRate <= 0)
        return 1.0;
    return static_cast<double>(e.variant.sampleRate) / e.file.sampleRate;
}

// A local list plays the record's own path; a web list plays the copy recorded for the URL, or
// empty until one is known.
std::string ResultsListObj::RowLocalPath(int row) const {
    const SoundFileListEntry& e = Entry(row);
    if (!IsWeb())
        return e.file.path;
    auto it = localCopies_.find(e.file.path);
    return it != localCopies_.end() ? it->second : std::string();
}

void ResultsListObj::InsertRow(const SoundFileObj& record, const SoundVariantObj& variant,
                               int score, int tag, bool show, bool mark) {
    // The mark flag goes in as 0 or 1; the window gets the row only when show is set.
    Add(record, variant, score, tag, 0, mark ? 1 : 0);
    if (show && window_ != nullptr)
        window_->InsertRow(record, variant, true);
}

void ResultsListObj::Refresh(int row) {
    if (window_ == nullptr)
        return;
    // A row of -1 redraws without scrolling.
    window_->Refresh();
    if (row != -1)
        window_->EnsureRowVisible(row);
}

void ResultsListObj::ClearRows(bool redraw) {
    Clear();
    if (redraw && window_ != nullptr)
        window_->Clear();
}

int ResultsListObj::RemoveRow(const SoundFileObj& record, bool redraw) {
    // RemoveFile yields the lowest removed row or -1 when nothing matched; only a real removal
    // redraws.
    const int lowest = RemoveFile(record);
    if (redraw && lowest != -1)
        Refresh(-1);
    return lowest;
}

bool ResultsListObj::RemoveRowsOfPath(const std::string& path) {
    bool removed = false;
    // Walks backwards so each removal leaves the rows still to check where they were; the window
    // is not redrawn here.
    for (int row = Count() - 1; row >= 0; --row) {
        if (Entry(row).file.path == path) {
            RemoveAt(row);
            removed = true;
        }
    }
    return removed;
}

void ResultsListObj::ShowDownloadProgress(const std::string& text, const std::string& url,
                                          int percent) {
    if (window_ != nullptr)
        window_->ShowRowProgress(text, url, percent);
}

void ResultsListObj::ShowPlayState(const std::string& path, double ratio, bool looping,
                                   bool playing) {
    // An empty path names no file: it must not match remote rows not yet downloaded.
    if (window_ == nullptr || path.empty())
        return;
    // A row matches only when its ratio lies within 0.0001 of the given one and its local path
    // equals the path, so the same file at another ratio keeps its own state.
    for (int row = 0; row < Count(); ++row) {
        if (std::fabs(RowRatio(row) - ratio) >= 0.0001)
            continue;
        if (RowLocalPath(row) == path)
            window_->SetRowPlayState(row, playing, looping);
    }
}

void ResultsListObj::MarkRowPlayed(int row) {
    // The program-wide played mark is set once; value2 = 1 marks the row itself, and only that row
    // is redrawn.
    const std::string& path = Entry(row).file.path;
    if (!services_->WasPlayed(path))
        services_->MarkPlayed(path);
    Entry(row).value2 = 1;
    if (window_ != nullptr)
        window_->RedrawRow(row);
}

void ResultsListObj::Report(const std::string& text, MessageIcon icon) const {
    ShowMessageBox(window_ != nullptr ? window_->Frame() : nullptr, text, {}, MessageButtons::Ok,
                   icon);
}

void ResultsListObj::PlayRow(int row, bool loop) {
    if (row < 0 || row >= Count())
        return;
    // The current preview, played file and ratio are kept so a failed play can put them back as
    // they were.
    const std::string savedPreview = previewPath_;
    const std::string savedPlayed = playedFile_;
    const double savedRatio = ratio_;

    const SoundFileObj record = Entry(row).file;
    previewPath_ = playedFile_ = record.path;
    ratio_ = RowRatio(row);
    MarkRowPlayed(row);

    std::string error;
    if (!IsWeb()) {
        if (!services_->AuditionFile(record.path, loop, ratio_))
            error = CouldNotPlayText(record.path);
    } else {
        std::string local;
        // State 1 means a finished copy exists and is played now, 2 that it is still downloading,
        // and anything else starts a download that ends in OnDownloadDone.
        const int state = services_->FindDownloaded(record, &local);
        // Any other preview from this list replaces the one still downloading: left running,
        // it would start playing over the new one when it arrives.
        if (state != 2 && downloadId_ >= 0) {
            services_->CancelDownload(downloadId_);
            downloadId_ = -1;
            ShowPlayState(savedPreview, savedRatio, loop, false);
        }
        if (state == 1) {
            localCopies_[record.path] = local;
            previewPath_ = local;
            if (!services_->AuditionFile(local, loop, ratio_))
                error = CouldNotPlayText(local);
        } else if (state == 2) {
            error = kBusyText;
        } else {
            local.clear();
            // The loop flag travels as the caller value and comes back to OnDownloadDone, which
            // loops when it is nonzero.
            const int id = services_->StartDownload(record, &local, loop ? 1 : 0);
            if (!local.empty())
                localCopies_[record.path] = local;
            previewPath_ = local;
            if (id >= 0) {
                downloadId_ = id;
                // The row shows as playing while its download runs.
                ShowPlayState(local, ratio_, loop, true);
            } else if (!local.empty()) {
                // A finished copy of the same sound turned up after all.
                if (!services_->AuditionFile(local, loop, ratio_))
                    error = CouldNotPlayText(local);
            } else {
                error = CouldNotDownloadText(record.path, kNotStartedText);
            }
        }
        // For web rows the played file is the local copy, empty while none is known.
        playedFile_ = RowLocalPath(row);
    }

    if (error.empty())
        return;
    // Release this row's buttons whichever path they were pressed under.
    if (window_ != nullptr)
        window_->SetRowPlayState(row, false, false);
    // Clears the play state of the path this call set before the saved values come back.
    ShowPlayState(previewPath_, ratio_, false, false);
    previewPath_ = savedPreview;
    playedFile_ = savedPlayed;
    ratio_ = savedRatio;
    Report(error, MessageIcon::Exclamation);
}

void ResultsListObj::OnDownloadDone(const std::string& url, const std::string& localPath,
                                    const std::string& errorText, std::intptr_t callerValue) {
    // The single tracked download is over either way; the row's progress is reset to 100 with
    // empty text.
    downloadId_ = -1;
    if (window_ != nullptr)
        window_->ShowRowProgress("", url, 100);
    if (errorText.empty()) {
        // Keyed by the URL passed in, the same key PlayRow takes from record.path.
        localCopies_[url] = localPath;
        previewPath_ = localPath;
        if (!services_->AuditionFile(localPath, callerValue != 0, ratio_)) {
            ShowPlayState(localPath, ratio_, false, false);
            previewPath_.clear();
            Report(CouldNotPlayText(localPath), MessageIcon::Exclamation);
        }
        return;
    }
    ShowPlayState(localPath, ratio_, false, false);
    // The failed download's file is gone: no row may point at it any more.
    auto it = localCopies_.find(url);
    // Only an entry still pointing at the failed file is dropped; a newer copy stays.
    if (it != localCopies_.end() && it->second == localPath)
        localCopies_.erase(it);
    previewPath_.clear();
    Report(CouldNotDownloadText(url, errorText), MessageIcon::Exclamation);
}

void ResultsListObj::OpenRow(int row) {
    // Marks the row played before opening; a web row whose copy is still downloading is refused
    // with the busy text.
    if (row < 0 || row >= Count())
        return;
    MarkRowPlayed(row);
    const SoundFileObj record = Entry(row).file;
    const SoundVariantObj variant = Entry(row).variant;
    if (IsWeb()) {
        std::string local;
        if (services_->FindDownloaded(record, &local) == 2) {
            Report(kBusyText, MessageIcon::Information);
            return;
        }
    }
    // The editor gets the record, its variant and whether the list is remote.
    if (!services_->OpenRecordInEditor(record, variant, IsWeb())) {
        // The one box of a failed open: the reader's reason, where it gave one, belongs in it.
        const std::string reason = services_->OpenFailureReason();
        Report("Could not open file\n" + record.path + (reason.empty() ? "" : ":\n" + reason) +
                   kValidateHint,
               MessageIcon::Exclamation);
    }
}

void ResultsListObj::FindSimilar(int row) {
    if (row < 0 || row >= Count())
        return;
    // The boxes below run an event loop that may change the list: keep what is needed.
    const SoundFileListEntry* entry = &Entry(row);
    const SoundSignature signature = entry->variant.signature;
    const int duration = entry->variant.duration;
    // Examples over 29 999 ms are questioned first; 45 000 ms shows as 45 seconds.
    if (duration > 29999) {
        const MessageAnswer go =
            ShowMessageBox(window_ != nullptr ? window_->Frame() : nullptr,
                           Format(kLongExampleText, duration / 1000), {}, MessageButtons::YesNo,
                           MessageIcon::Question);
        if (go != MessageAnswer::Yes) {
            const MessageAnswer shorter =
                ShowMessageBox(window_ != nullptr ? window_->Frame() : nullptr,
                               kShorterExampleText, {}, MessageButtons::YesNo,
                               MessageIcon::Question);
            // The row is opened only if it still exists and is the same entry as before the boxes
            // ran.
            if (shorter == MessageAnswer::Yes && row < Count() && &Entry(row) == entry)
                OpenRow(row);
            return;
        }
    }
    services_->OpenSimilarSearch(signature);
}

void ResultsListObj::OpenLink(int row) {
    if (row < 0 || row >= Count())
        return;
    const std::string link = Entry(row).file.link;
    if (!link.empty())
        LaunchWebBrowser(link);
}

bool ResultsListObj::SortByColumn(int displayColumn) {
    const int kind = SortKindForDisplayColumn(displayColumn);
    // Choosing the current sort column flips the direction; a new column becomes primary and the
    // old one secondary, ascending.
    if (kind == sortColumn_) {
        descending_ = !descending_;
    } else {
        previousSortColumn_ = sortColumn_;
        sortColumn_ = kind;
        descending_ = false;
    }
    Sort(sortColumn_, previousSortColumn_, descending_);
    Refresh(-1);
    // After the refresh, the rows of the file still playing are marked as playing again at their
    // new places.
    if (services_->PlayerIsPlaying())
        ShowPlayState(services_->PlayerPath(), services_->PlayerRatio(),
                      services_->PlayerIsLooping(), true);
    // True when the order is now descending.
    return descending_;
}
