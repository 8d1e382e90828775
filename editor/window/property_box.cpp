#include "editor/window/property_box.h"

#include "app/wait_cursor.h"

#include <QApplication>
#include <QLineEdit>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <istream>
#include <utility>
#include <vector>

#include "app/app_controller.h"
#include "app/app_util.h"
#include "app/save_as_naming.h"
#include "app/resources.h"
#include "app/ui_seams.h"
#include "audio/engine/replacing_file.h"
#include "audio/file_buffer.h"
#include "audio/general_helpers.h"
#include "collection/audio_file_util.h"
#include "collection/catalog_db.h"
#include "collection/held_catalog_messages.h"
#include "collection/sound_file_list.h"
#include "collection/remote/web_task_manager.h"
#include "editor/window/audio_file_frm.h"
#include "editor/window/audio_file_view.h"

int PropertyBoxObj::newFileCounter = 0;

namespace {

std::string AfterLast(const std::string& text, char separator) {
    const std::size_t at = text.rfind(separator);
    return at == std::string::npos ? text : text.substr(at + 1);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// As the validator sees it: a path whose status cannot be read holds no file.
bool PathExists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

int OpenEditorWindows() {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<AudioFileFrm*>(top) != nullptr && top->isVisible())
            ++count;
    return count;
}

const TipEntry kNewFileTips[3] = {{0, 153}, {214, 154}, {291, 155}};
const TipEntry kOpenedTips[3] = {{0, 158}, {215, 159}, {316, 163}};
const TipEntry kNotWritableTips[2] = {{0, 165}, {321, 166}};

} // namespace

// --- the model's reports --------------------------------------------------------------------

void PropertyBoxApp::OnInfo(int kind, const std::string& text) {
    AudioFileFrm* frame = box->frame;
    if (frame == nullptr)
        return;
    if (waveform != nullptr && waveform->cursorTime != 0.0)
        frame->HideTip();
    AudioFileView* view = frame->View();
    switch (kind) {
    case kInfoStatus:
        frame->SetPaneText(0, text);
        break;
    case kInfoZoom:
        frame->SetPaneText(1, text);
        break;
    case kInfoChannels:
        frame->SetPaneText(2, text);
        break;
    case kInfoDuration:
        frame->SetPaneText(5, text);
        break;
    case kInfoCursor:
    case kInfoSelectionStart:
    case kInfoSelectionEnd:
    case kInfoSelectionLength: {
        const int id = kind == kInfoCursor           ? 1403
                       : kind == kInfoSelectionStart ? 1404
                       : kind == kInfoSelectionEnd   ? 1405
                                                     : 1406;
        if (auto* edit = qobject_cast<QLineEdit*>(view->Control(id)))
            if (!edit->hasFocus())
                edit->setText(QString::fromStdString(text));
        break;
    }
    default:
        break;
    }
}

void PropertyBoxApp::OnChanged() {
    if (box->frame != nullptr)
        box->frame->View()->UpdateButtons(false);
}

void PropertyBoxApp::UpdateInfo() {
    EP_AudioFileEditor::UpdateInfo();
    AudioFileFrm* frame = box->frame;
    if (frame == nullptr || mixer == nullptr)
        return;
    frame->SetPaneText(4, std::to_string(mixer->rate) + " Hz");
    frame->SetPaneText(3, decoder != nullptr ? CompressionName(decoder->compressionKind)
                                             : "16-bit PCM");
}

void PropertyBoxApp::OnContextCommand(int op) {
    if (op == kOpCut || op == kOpPaste || op == kOpMix || op == kOpDelete)
        box->SetModified(true);
    if (box->frame != nullptr)
        box->frame->View()->UpdateButtons(true);
}

// --- life --------------------------------------------------------------------------------------

PropertyBoxObj::PropertyBoxObj() = default;

PropertyBoxObj::~PropertyBoxObj() {
    if (downloadId != -1)
        theWebTaskManager.CancelDownload(downloadId);
    // The model's graphics are bound to the frame's waveform window: they go first.
    app.Teardown();
    if (frame != nullptr) {
        frame->Detach();
        frame->HideTip();
        frame->hide();
        frame->deleteLater();
    }
}

void PropertyBoxObj::CreateWindow() {
    frame = new AudioFileFrm(this, OpenEditorWindows());
    frame->show();
    frame->View()->ShowRecord(record, semitones);
    RememberShownFields();
    frame->View()->SetFileName(openMode == kNewFile ? std::string() : record.path);
}

void PropertyBoxObj::RememberShownFields() {
    if (frame == nullptr)
        return;
    shown_ = record;
    frame->View()->ReadFields(shown_);
    shownTicked_ = frame->View()->PitchVariationsChecked();
}

bool PropertyBoxObj::AttachEditor(int shift) {
    WaitCursor wait;
    closedWhileLoading_ = false;
    CGN_Wnd* host = frame->View()->WaveformHost();
    const QSize size = host->viewport()->size();
    if (!app.Attach(host, std::max(size.width(), 1), std::max(size.height(), 1), false,
                    HalftonesToRatio(shift), &PropertyBoxObj::OnProgress, this)) {
        // Read before EndBusy turns the pending close into a posted one.
        closedWhileLoading_ = frame != nullptr && frame->ClosePending();
        return false;
    }
    // A file whose header promises sound that none of its data gives (an MPEG file whose
    // frames are all broken) is told as Manage tells it, not shown as an empty sound. One
    // that promises none (an empty WAVE) opens empty, to be recorded or pasted into.
    const CAP_SampleTrack* track = app.ShownTrack();
    if (app.decoder != nullptr && app.decoder->duration > 0.0 &&
        (track == nullptr || track->TotalFrames() == 0)) {
        app.errorText = AudioFileUtil::NoSoundText(app.path);
        return false;
    }
    frame->View()->SetUpControls();
    return true;
}

bool PropertyBoxObj::OnProgress(void* user, const char* text, int percent) {
    auto* self = static_cast<PropertyBoxObj*>(user);
    AudioFileFrm* frame = self->frame;
    if (frame == nullptr)
        return true;
    frame->ShowProgress(text != nullptr ? text : "", percent);
    if (self->downloadId == -1 && !frame->ClosePending())
        AppUtil::PumpMessages(frame);
    return !frame->ClosePending();
}

void PropertyBoxObj::ShowProgress(const std::string& text, int percent) {
    if (frame != nullptr)
        frame->ShowProgress(text, percent);
}

void PropertyBoxObj::ActivateFrame() {
    if (frame == nullptr)
        return;
    frame->show();
    frame->raise();
    frame->activateWindow();
}

void PropertyBoxObj::SetSemitones(int shift) {
    if (frame != nullptr)
        frame->View()->SetSemitones(shift);
}

void PropertyBoxObj::ShowOpenTips() {
    if (frame == nullptr)
        return;
    if (openMode == kNewFile && !remote)
        frame->ShowTip(kNewFileTips, app.IsOperationAllowed(kOpPaste) ? 3 : 2);
    else if (app.IsWritableFormat())
        frame->ShowTip(kOpenedTips, 3);
    else
        frame->ShowTip(kNotWritableTips, 2);
}

// --- opening -------------------------------------------------------------------------------------

void PropertyBoxObj::TellOpenFailure(const std::string& text) {
    openFailureReason_ = !app.errorText.empty() ? app.errorText : record.errorText;
    // A load the user stopped by closing needs no message.
    if (!tellOpenFailure_ || (frame != nullptr && frame->ClosePending()))
        return;
    ShowMessageBox(frame, text, {}, MessageButtons::Ok, MessageIcon::Exclamation);
}

bool PropertyBoxObj::OpenFile(const std::string& path) {
    openMode = kUnchanged;
    remote = false;
    SoundFileObj stored;
    const CatalogLookup found = theCatalogDb != nullptr ? theCatalogDb->ReadFileByPath(path, stored)
                                                        : CatalogLookup::NotFound;
    inCollection = found == CatalogLookup::Found;
    // Opened as a file outside MyTambrel, a catalogued one would later be stored with what
    // its header says: the entry is read again before anything is stored.
    catalogUnread = found == CatalogLookup::Unknown;
    if (inCollection) {
        record = stored;
    } else {
        record = SoundFileObj();
        // A file the catalog cannot hold (a VOC, say) still opens for editing; its record
        // keeps the reason.
        AudioFileUtil::ReadFileInfo(path, record);
    }
    record.path = path;
    bool shown = app.Open(path);
    if (shown) {
        CreateWindow();
        frame->BeginBusy();
        shown = AttachEditor(0);
        catalogued = inCollection;
        if (shown && !inCollection) {
            // Rate and duration from the shown sound; its signature is made when it is
            // needed (entering MyTambrel, a similarity search), not on every open.
            const CAP_SampleTrack& track = *app.ShownTrack();
            record.sampleRate = track.rate;
            record.duration = static_cast<int>(std::lround(track.duration * 1000.0));
            record.indexDate = AudioFileUtil::CurrentTimestamp();
            if (app.decoder != nullptr)
                record.SetFromDecoder(*app.decoder);
        }
        frame->EndBusy();
    }
    if (!shown) {
        openFailed = true;
        if (closedWhileLoading_)
            return true;
        if (!app.errorText.empty())
            TellOpenFailure("Could not decode file " + path + ": \n" + app.errorText);
        else if (!record.errorText.empty())
            TellOpenFailure("Could not show file " + path + ": \n" + record.errorText);
        else
            TellOpenFailure("Could not load file " + path);
        return false;
    }
    frame->View()->UpdateButtons(true);
    UpdateTitle();
    ShowOpenTips();
    return true;
}

bool PropertyBoxObj::OpenRecord(const SoundFileObj& stored, int shift) {
    record = stored;
    openMode = shift == 0 ? kUnchanged : kAtPitch;
    semitones = shift;
    remote = false;
    inCollection = true;
    catalogUnread = false;
    bool shown = app.Open(record.path);
    if (shown) {
        CreateWindow();
        frame->BeginBusy();
        shown = AttachEditor(shift);
        catalogued = true;
        frame->EndBusy();
    }
    if (!shown) {
        openFailed = true;
        if (closedWhileLoading_)
            return true;
        TellOpenFailure(app.errorText.empty()
                            ? "Could not load file " + record.path
                            : "Could not decode file " + record.path + ": \n" + app.errorText);
        return false;
    }
    frame->View()->UpdateButtons(true);
    UpdateTitle();
    ShowOpenTips();
    return !openFailed;
}

bool PropertyBoxObj::OpenRemoteRecord(const SoundFileObj& hit, int shift) {
    openMode = kNewFile;
    catalogued = false;
    inCollection = false;
    catalogUnread = false;
    semitones = shift;
    record = hit;
    remote = true;
    std::string local;
    downloadId =
        theWebTaskManager.StartDownload(record, &local, reinterpret_cast<std::intptr_t>(this));
    if (downloadId == -1) {
        // Downloaded before: open it now, or say why not and leave no window behind.
        if (local.empty() || !app.Open(local)) {
            openFailed = true;
            TellOpenFailure(app.errorText.empty()
                                ? "Could not load file " + record.path
                                : "Could not decode file " + record.path + ": \n" + app.errorText);
            return false;
        }
    }
    CreateWindow();
    if (downloadId == -1) {
        frame->BeginBusy();
        const bool shown = AttachEditor(semitones);
        frame->EndBusy();
        if (!shown) {
            openFailed = true;
            if (closedWhileLoading_)
                return true;
            if (!app.errorText.empty())
                TellOpenFailure(app.errorText);
            return false;
        }
        frame->View()->UpdateButtons(true);
        ShowOpenTips();
    } else {
        // The form waits for the download.
        frame->View()->setEnabled(false);
    }
    UpdateTitle();
    return true;
}

void PropertyBoxObj::OnDownloadComplete(const std::string& path, const std::string& errorText) {
    openFailed = !errorText.empty();
    downloadId = -1;
    ShowProgress("", 100);
    std::string message = errorText;
    if (message.empty()) {
        if (!app.Open(path)) {
            message = app.errorText.empty() ? "Could not load file " + record.path : app.errorText;
        } else if (frame != nullptr) {
            frame->BeginBusy();
            const bool shown = AttachEditor(semitones);
            frame->EndBusy();
            if (!shown && closedWhileLoading_) {
                openFailed = true;
                return;
            }
            if (!shown)
                message =
                    app.errorText.empty() ? "Could not load file " + record.path : app.errorText;
        }
    }
    if (!message.empty()) {
        openFailed = true;
        ShowMessageBox(frame, message, {}, MessageButtons::Ok, MessageIcon::Exclamation);
        if (frame != nullptr) {
            frame->Detach();
            frame->hide();
        }
        // The controller deletes the box later, not under this call.
        if (theController != nullptr)
            theController->CloseEditorWindow(this);
        return;
    }
    if (frame != nullptr) {
        frame->View()->setEnabled(true);
        frame->View()->UpdateButtons(true);
    }
    ShowOpenTips();
    UpdateTitle();
}

bool PropertyBoxObj::NewFile(int channels, int sampleRate, double seconds) {
    openMode = kNewFile;
    catalogued = false;
    inCollection = false;
    catalogUnread = false;
    remote = false;
    ++newFileCounter;
    record = SoundFileObj();
    char name[32];
    std::snprintf(name, sizeof name, "new%d.wav", newFileCounter);
    record.path = name;
    record.channels = channels;
    record.sampleRate = sampleRate;
    record.duration = static_cast<int>(seconds) * 1000;
    record.compression = 17;
    record.format = 1;
    app.CreateNew(channels, sampleRate, seconds);
    CreateWindow();
    frame->BeginBusy();
    const bool shown = AttachEditor(0);
    if (shown)
        record.SetFromAudio(*app.ShownTrack(), &PropertyBoxObj::OnProgress, this);
    frame->EndBusy();
    if (!shown) {
        openFailed = true;
        if (closedWhileLoading_)
            return true;
        if (!app.errorText.empty())
            ShowMessageBox(frame, app.errorText, {}, MessageButtons::Ok, MessageIcon::Exclamation);
        return false;
    }
    frame->View()->UpdateButtons(true);
    UpdateTitle();
    ShowOpenTips();
    return !openFailed;
}

// --- state
// -----------------------------------------------------------------------------------------

void PropertyBoxObj::SetModified(bool flag) {
    if (flag) {
        if (!modified) {
            if (openMode != kNewFile)
                openMode = kEdited;
            catalogued = false;
            modified = true;
            UpdateTitle();
        }
        return;
    }
    modified = false;
    UpdateTitle();
}

std::string PropertyBoxObj::Title() const {
    std::string name;
    if (remote) {
        name = RemoteFileName(record.path);
    } else {
        name = AfterLast(record.path, '/');
        if (openMode == kNewFile) {
            const std::size_t dot = name.rfind('.');
            if (dot != std::string::npos)
                name.erase(dot);
        }
    }
    const std::string star = modified || catalogBehind_ ? "*" : "";
    if (remote)
        return name + star + " (remote file)";
    // Where the catalog could not tell, the title claims nothing.
    if (openMode != kNewFile && !catalogUnread)
        return name + star + (inCollection ? " (in MyTambrel)" : " (not in MyTambrel)");
    return name + star;
}

void PropertyBoxObj::UpdateTitle() {
    if (frame == nullptr)
        return;
    frame->setWindowTitle(QString::fromStdString(Title()));
    frame->UpdateCommandState();
}

// --- saving
// ------------------------------------------------------------------------------------------

bool PropertyBoxObj::Save() {
    if (app.player != nullptr)
        app.Stop();
    // Only the three formats with writers are saved over; anything else (a VOC, an MPEG
    // file) would be cut or lost: it goes through Save As. So does a file of more channels
    // than the writers take: the editor holds it folded to two, and Save As offers those.
    if (openMode == kNewFile || remote || record.format < 1 || record.format > 3 ||
        record.channels < 1 || record.channels > 2 || !app.IsWritableFormat())
        return SaveAs();
    const double shift = app.mixer != nullptr ? app.mixer->Pitch() : 0.0;
    if (frame != nullptr && frame->View()->SliderShift() != 0) {
        // The path goes in whole: a long one must not cut off the shift the question is about.
        char amount[32];
        const long whole = std::lround(shift);
        if (std::fabs(shift - static_cast<double>(whole)) > 0.001)
            std::snprintf(amount, sizeof amount, "%s%.02f", shift > 0 ? "+" : "", shift);
        else
            std::snprintf(amount, sizeof amount, "%s%ld", shift > 0 ? "+" : "", whole);
        const std::string text = "Overwrite '" + record.path + "' with a pitch shift of " +
                                 amount + " semitones?";
        if (ShowMessageBox(frame, text, "Confirm", MessageButtons::YesNo, MessageIcon::Question) !=
            MessageAnswer::Yes)
            return false;
    }
    return SaveFile(record.path, record.channels,
                    app.mixer != nullptr ? app.mixer->rate : record.sampleRate, record.format,
                    record.compression,
                    theController != nullptr ? theController->SaveTambrelFields : true);
}

bool PropertyBoxObj::SaveAs() {
    if (app.player != nullptr)
        app.Stop();
    if (frame != nullptr && !app.IsWritableFormat())
        frame->HideTip();
    std::string path = remote ? RemoteFileName(record.path) : record.path;
    int channels = record.channels >= 1 && record.channels <= 2
                       ? record.channels
                       : (app.mixer != nullptr ? std::min(app.mixer->channels, 2) : 1);
    int rate = app.mixer != nullptr ? app.mixer->rate : record.sampleRate;
    int format = record.format >= 1 && record.format <= 3 ? record.format : 1;
    int encoding = record.compression;
    bool fields = theController != nullptr ? theController->SaveTambrelFields : true;
    if (!AppUtil::AskSaveAsPath(frame, path, channels, rate, format, fields, encoding))
        return false;
    return SaveFile(path, channels, rate, format, encoding, fields);
}

bool PropertyBoxObj::CopyFileTo(const std::string& target) {
    const std::string source = app.path;
    // The file onto itself: nothing to write.
    if (source == target || SameFile(source, target))
        return true;
    // Through the guard every sound file is read by: what took the file's place meanwhile (a
    // named pipe, a device) is refused, never waited on or copied without end.
    std::vector<char> storage(1 << 16);
    CUP_FileBuffer file(storage.data(), static_cast<int>(storage.size()));
    if (!file.Open(source.c_str(), std::ios::in | std::ios::binary))
        return false;
    std::istream in(&file);
    ReplacingFile out;
    if (!out.Open(target))
        return false;
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0)
            out.Stream().write(buffer.data(), in.gcount());
        if (!out.Stream())
            break;
    }
    if (!out.Stream() || in.bad()) {
        out.Discard();
        return false;
    }
    return out.Commit();
}

void PropertyBoxObj::CloseAfterLostModel() {
    if (frame != nullptr) {
        frame->Detach();
        frame->hide();
    }
    if (theController != nullptr)
        theController->CloseEditorWindow(this);
}

bool PropertyBoxObj::SaveFile(const std::string& path, int channels, int sampleRate, int fileType,
                              int compression, bool writeFields) {
    if (frame == nullptr || app.mixer == nullptr)
        return false;
    AudioFileView* view = frame->View();
    // The catalog's messages wait until it is known whether the file was saved.
    HeldCatalogMessages held;
    frame->BeginBusy();
    saving_ = true;
    // Nothing goes into MyTambrel for a file whose entry still cannot be read: it would
    // replace the entry with what the file's header says.
    const bool canStore = !catalogUnread || ReadUnreadEntry();
    view->ReadFields(record);
    const bool pitchVariations = view->PitchVariationsChecked();
    const int rows = StoredSoundRows(path);
    if (rows == 0 || AudioFileUtil::IsFileNewer(path, record.indexDate) ||
        (rows == 1 && pitchVariations) || (rows > 1 && !pitchVariations))
        catalogued = false;

    bool tagsChanged = false;
    // The tags as the file on disk has them: a save that fails must leave them so, or the
    // next save would find nothing changed and write nothing.
    AudioFileTags savedTags;
    if (writeFields && app.tags != nullptr)
        savedTags.Chunks()->CopyFrom(*app.tags->Chunks());
    if (writeFields && app.tags != nullptr) {
        const struct {
            int kind;
            const std::string* text;
        } tags[] = {{1, &record.notes},
                    {2, &record.copyright},
                    {3, &record.genre},
                    {4, &record.description},
                    {5, &record.source}};
        for (const auto& tag : tags) {
            // A tag its box shows unchanged stays as the file has it: one in another encoding
            // or longer than the box takes would otherwise be rewritten with what it shows.
            char stored[1024];
            if (app.tags->GetText(tag.kind, stored, sizeof stored) &&
                AudioFileView::ShownText(stored) == *tag.text)
                continue;
            tagsChanged |= app.tags->SetText(tag.kind, tag.text->c_str(), fileType);
        }
    }
    const bool encode = tagsChanged || channels != record.channels ||
                        sampleRate != record.sampleRate || fileType != record.format ||
                        compression != record.compression || openMode != kUnchanged;
    if (encode) {
        if (!app.SaveTo(path, channels, sampleRate, fileType, compression,
                        &PropertyBoxObj::OnProgress, this)) {
            if (writeFields && app.tags != nullptr) {
                app.tags->Chunks()->Clear();
                app.tags->Chunks()->CopyFrom(*savedTags.Chunks());
            }
            ShowMessageBox(frame, app.errorText, {}, MessageButtons::Ok, MessageIcon::Exclamation);
            frame->EndBusy();
            EndSave(false);
            return false;
        }
        // The sound was written as it plays: at a pitch shift its key and tempo are the
        // shifted ones the boxes show.
        if (app.mixer->Pitch() != 0.0)
            view->ReadShownKeyAndTempo(record);
        record.path = path;
        record.size = ClampFileSize32(GetFileSize(path));
        if (!app.Reopen(path, &PropertyBoxObj::OnProgress, this)) {
            // The file is saved; the window has nothing left to show.
            ShowMessageBox(frame, app.errorText, {}, MessageButtons::Ok, MessageIcon::Exclamation);
            frame->EndBusy();
            EndSave(true); // the window goes: nothing is left to follow the catalog
            CloseAfterLostModel();
            return true;
        }
        view->SetUpControls();
        view->SetFileName(path);
        catalogued = false;
        openMode = kUnchanged;
        modified = false;
        remote = false;
        semitones = 0;
    } else if (path != record.path || path != app.path) {
        if (!CopyFileTo(path)) {
            ShowMessageBox(frame, "File could not be saved", {}, MessageButtons::Ok,
                           MessageIcon::Exclamation);
            frame->EndBusy();
            EndSave(false);
            return false;
        }
        if (path != record.path)
            catalogued = false;
        record.path = path;
        app.path = path;
        view->SetFileName(path);
        openMode = kUnchanged;
    }
    bool storedEntry = false;
    const bool stored = canStore && SaveToCollection(pitchVariations, &storedEntry);
    EndSave(storedEntry);
    // The title keeps its mark, and closing asks, until MyTambrel has what was saved.
    catalogBehind_ = !stored;
    // The file is saved: what the catalog said must not read as if the save changed nothing.
    // The next Save tries the catalog again.
    held.Release(!stored ? "\n\nThe file was saved, but MyTambrel was not updated. Save "
                                "it again to update MyTambrel."
                              : "");
    UpdateTitle();
    if (frame != nullptr) {
        frame->EndBusy();
        view->UpdateButtons(true);
    }
    return true;
}

void PropertyBoxObj::EndSave(bool storedEntry) {
    saving_ = false;
    SoundFileListObj changes;
    changes.Swap(changesDuringSave_);
    // An entry the save stored was stored over the entry as the catalog held it then: the
    // changes made before are in it already.
    if (!storedEntry && changes.Count() > 0)
        CatalogChanged(changes);
}

bool PropertyBoxObj::SaveToCollection(bool pitchVariations, bool* storedEntry) {
    if (storedEntry != nullptr)
        *storedEntry = false;
    if (theController == nullptr)
        return true;
    bool refused = false;
    // The entry this save stored, when it stored one: every store gives the entry a new id.
    bool stored = false;
    // The entry as this window last filled its fields from it: only what the user changed
    // since then is stored over what the catalog holds now. A Save As to another path stores
    // the whole record there.
    const SoundFileObj* base = inCollection && shown_.path == record.path ? &shown_ : nullptr;
    if (catalogued) {
        const int storedBefore = record.fileId;
        // A failed store leaves the entry as it was, and the window as it knew it.
        if (theController->UpdateCatalogFile(record, nullptr, base)) {
            // An entry removed elsewhere meanwhile is not brought back.
            inCollection = record.fileId >= 0;
            catalogued = inCollection;
            stored = inCollection && record.fileId != storedBefore;
        } else {
            refused = true;
        }
    } else if (app.ShownTrack() != nullptr && app.mixer != nullptr) {
        // The new entry is made whole before it replaces the old one: an analysis that
        // fails or is stopped leaves the file's entry as it was.
        SoundFileObj entry = record;
        bool ok = entry.SetFromAudio(*app.ShownTrack(), &PropertyBoxObj::OnProgress, this);
        if (app.decoder != nullptr)
            entry.SetFromDecoder(*app.decoder);
        std::string formatError;
        std::vector<SoundVariantObj> variants;
        ok = ok && entry.CheckFormat(formatError) &&
             AudioFileUtil::BuildPitchVariants(*app.mixer, entry, variants, pitchVariations ? 1 : 0,
                                               &PropertyBoxObj::OnProgress, this);
        if (ok) {
            ok = theController->AddCatalogFile(entry, variants, base);
            refused = !ok;
        }
        AudioFileUtil::FreeVariants(variants);
        if (ok) {
            record = entry;
            catalogued = entry.fileId >= 0;
            inCollection = catalogued;
            stored = catalogued;
        } else if (theCatalogDb != nullptr) {
            // What the window knew stands where the catalog cannot tell, for the file it knew
            // it of (a Save As goes to another one).
            const CatalogLookup found = theCatalogDb->FindFile(record.path);
            if (found != CatalogLookup::Unknown)
                inCollection = found == CatalogLookup::Found;
            else
                inCollection = inCollection && storedSoundsPath_ == record.path;
        } else {
            inCollection = false;
        }
        if (frame != nullptr) {
            // Edits that did not reach the catalog stay the user's for the next Save.
            if (!stored)
                frame->View()->ShowRecord(record, 0);
            frame->View()->SetUpControls();
        }
    }
    // The fields show at once what was stored, as the catalog keeps it (a tempo it cannot
    // take reads as unknown), and what the user changes from here on is told from it: the
    // next Save stores those changes over this entry, even before its change has come back
    // to the window.
    if (stored && frame != nullptr)
        FollowEntry(record, false);
    if (storedEntry != nullptr)
        *storedEntry = stored;
    return !refused;
}

void PropertyBoxObj::RemoveFromCollection() {
    if (app.player != nullptr)
        app.Stop();
    bool removed = theController == nullptr || theController->RemoveCatalogFile(record);
    if (!removed && theCatalogDb != nullptr)
        removed = theCatalogDb->FindFile(record.path) == CatalogLookup::NotFound;
    // A removal that did not go in leaves the entry, and the window saying so.
    if (removed) {
        catalogued = false;
        inCollection = false;
        catalogBehind_ = false;
        if (storedSoundsPath_ == record.path)
            storedSounds_ = 0;
    }
    UpdateTitle();
}

int PropertyBoxObj::StoredSoundRows(const std::string& path) {
    if (theCatalogDb == nullptr || path.empty())
        return 0;
    int count = 0;
    switch (theCatalogDb->ReadSoundCount(path, count)) {
    case CatalogLookup::Found:
        break;
    case CatalogLookup::NotFound:
        count = 0;
        break;
    case CatalogLookup::Unknown:
        return path == storedSoundsPath_ ? storedSounds_ : 0;
    }
    storedSoundsPath_ = path;
    storedSounds_ = count;
    return count;
}

namespace {

// Copies into `to` each field the user changed from `shown` to `typed`.
void TakeChangedFields(const SoundFileObj& shown, const SoundFileObj& typed, SoundFileObj& to) {
    for (std::string SoundFileObj::*text :
         {&SoundFileObj::description, &SoundFileObj::source, &SoundFileObj::copyright,
          &SoundFileObj::notes, &SoundFileObj::link, &SoundFileObj::genre})
        if (shown.*text != typed.*text)
            to.*text = typed.*text;
    // A sub-category means something only under its category: the three go together.
    if (shown.soundClass != typed.soundClass || shown.category != typed.category ||
        shown.subcategory != typed.subcategory) {
        to.soundClass = typed.soundClass;
        to.category = typed.category;
        to.subcategory = typed.subcategory;
    }
    if (shown.key != typed.key)
        to.key = typed.key;
    if (shown.bpm != typed.bpm)
        to.bpm = typed.bpm;
    if (shown.loop != typed.loop)
        to.loop = typed.loop;
}

} // namespace

bool PropertyBoxObj::ReadUnreadEntry() {
    SoundFileObj stored;
    const CatalogLookup found = theCatalogDb != nullptr
                                    ? theCatalogDb->ReadFileByPath(record.path, stored)
                                    : CatalogLookup::NotFound;
    if (found == CatalogLookup::Unknown)
        return false;
    catalogUnread = false;
    if (found == CatalogLookup::NotFound || frame == nullptr)
        return true;
    FollowEntry(stored, true);
    catalogued = !modified && openMode == kUnchanged;
    return true;
}

void PropertyBoxObj::CatalogChanged(const SoundFileListObj& changes) {
    // A save under way (its progress lets events run) is about to store what the window read
    // from its fields: a change arriving meanwhile must not replace that record. It waits for
    // the save to end (EndSave).
    if (saving_) {
        for (int i = 0; i < changes.Count(); ++i) {
            const SoundFileListEntry& e = changes.Entry(i);
            changesDuringSave_.Add(e.file, e.variant, e.score, e.tag, e.value1, e.value2);
            changesDuringSave_.Entry(changesDuringSave_.Count() - 1).formerPath = e.formerPath;
        }
        return;
    }
    // A new file, or a download, has no entry; neither has a window that lost its model.
    if (frame == nullptr || remote || openMode == kNewFile || record.path.empty())
        return;
    const SoundFileListEntry* last = nullptr;
    // Where the file is now: an entry moved with the file (the validator found it under
    // another path) takes the window along, so that later changes are read at the new path.
    // An entry moved away from a file that is still here no longer describes this file.
    std::string path = record.path;
    for (int i = 0; i < changes.Count(); ++i) {
        const SoundFileListEntry& entry = changes.Entry(i);
        if (entry.file.path != path && entry.formerPath != path)
            continue;
        last = &entry;
        if (entry.value1 != 0 && entry.formerPath == path && !PathExists(path))
            path = entry.file.path;
    }
    if (last == nullptr)
        return;
    if (path != record.path)
        FollowMove(path);
    if (last->value1 == 0 || last->file.path != record.path) {
        // Removed, or moved to another file while this one stays: this path has no entry now.
        inCollection = false;
        catalogued = false;
        catalogUnread = false;
        if (storedSoundsPath_ == record.path)
            storedSounds_ = 0;
        UpdateTitle();
        return;
    }
    // The window's own store shows already (SaveToCollection): what comes back of it, or
    // of any other change, keeps what the user changed in the fields since.
    FollowEntry(last->file, true);
    UpdateTitle();
}

void PropertyBoxObj::FollowMove(const std::string& path) {
    if (storedSoundsPath_ == record.path)
        storedSoundsPath_ = path;
    record.path = path;
    // The samples are in memory; a save that copies the file unchanged copies it from here.
    app.path = path;
    frame->View()->SetFileName(path);
}

void PropertyBoxObj::FollowEntry(const SoundFileObj& stored, bool keepEdits) {
    AudioFileView* view = frame->View();
    SoundFileObj typed = record;
    view->ReadFields(typed);
    const bool ticked = view->PitchVariationsChecked();
    const bool tickEdited = keepEdits && ticked != shownTicked_;
    SoundFileObj fields = stored;
    fields.path = record.path;
    if (keepEdits)
        TakeChangedFields(shown_, typed, fields);
    const std::string path = record.path;
    record = stored;
    record.path = path;
    inCollection = true;
    catalogUnread = false;
    const int shift = static_cast<int>(std::lround(view->SliderShift()));
    view->ShowRecord(record, shift);
    RememberShownFields();
    if (!fields.IsEqual(record))
        view->ShowRecord(fields, shift);
    if (tickEdited)
        view->SetPitchVariationsChecked(ticked);
}

// --- closing
// -----------------------------------------------------------------------------------------

bool PropertyBoxObj::AskAboutChanges() {
    const bool ask = frame != nullptr && downloadId == -1 && !frame->IsBusy() && !openFailed &&
                     (modified || catalogBehind_ || frame->View()->FieldsChanged(record));
    if (!ask)
        return true;
    std::string question;
    if (openMode != kNewFile)
        question = "Do you want to save the changes you made to\n" + record.path + "?";
    else if (!record.path.empty())
        question = "Save file " + record.path + "?";
    else
        question = "Save audio to file?";
    const MessageAnswer answer =
        ShowMessageBox(frame, question, {}, MessageButtons::YesNoCancel, MessageIcon::Question);
    if (answer == MessageAnswer::Cancel)
        return false;
    return answer != MessageAnswer::Yes || (openMode != kNewFile ? Save() : SaveAs());
}

bool PropertyBoxObj::AskClose() {
    closeAgreed_ = false;
    closeAgreed_ = AskAboutChanges();
    return closeAgreed_;
}

bool PropertyBoxObj::Close(bool closeWindow) {
    const bool agreed = std::exchange(closeAgreed_, false);
    if (frame != nullptr) {
        frame->HideTip();
        if (app.player != nullptr)
            app.Stop();
        frame->View()->UpdateButtons(false);
        if (!agreed && !AskAboutChanges())
            return false;
    }
    if (downloadId != -1) {
        theWebTaskManager.CancelDownload(downloadId);
        downloadId = -1;
    }
    const bool busy = frame != nullptr && frame->IsBusy();
    if (busy) {
        if (closeWindow)
            frame->SetClosePending();
        return true;
    }
    if (closeWindow && frame != nullptr) {
        AudioFileFrm* window = frame;
        window->Detach();
        window->close();
    }
    if (theController != nullptr)
        theController->CloseEditorWindow(this);
    return true;
}

void PropertyBoxObj::FindSimilar() {
    if (app.waveform == nullptr || app.mixer == nullptr)
        return;
    const double length = std::fabs(app.waveform->selectionEnd - app.waveform->selectionStart);
    if (length >= 30.0) {
        char question[600];
        std::snprintf(question, sizeof question, ResourceString(kLongExampleString).c_str(),
                      static_cast<int>(std::lround(length)));
        if (ShowMessageBox(frame, question, {}, MessageButtons::YesNo, MessageIcon::Question) !=
            MessageAnswer::Yes) {
            ShowMessageBox(frame, ResourceString(kShorterExampleString), {}, MessageButtons::Ok,
                           MessageIcon::Information);
            return;
        }
    }
    SoundSignature signature{};
    CAP_SampleTrack* track = app.ShownTrack();
    if (length > 0.0) {
        if (length < 0.05) {
            ShowMessageBox(frame, "Select at least 0.05 seconds of audio data", {},
                           MessageButtons::Ok, MessageIcon::Exclamation);
            return;
        }
        track->ComputeSignature(app.SelectionFrameCount(false), app.SelectionStartFrame(false),
                                &signature, nullptr, nullptr, nullptr);
    } else if (catalogued && openMode != kNewFile) {
        signature = record.signature;
    } else {
        track->ComputeSignature(track->TotalFrames(), 0, &signature, nullptr, nullptr, nullptr);
    }
    if (theController != nullptr)
        theController->OpenSimilarSearch(signature);
}
