// The owner of one open audio file: the editor model, the file's MyTambrel record and the
// editor window, with the file-level work: open a path, a MyTambrel record or a WebTambrel
// hit, make a new silent file, save, save as, keep the MyTambrel entry current, remove it,
// and close with the save question. User-interface thread only.
#pragma once

#include <QPointer>
#include <string>

#include "app/tool_windows.h"
#include "collection/remote/web_task_windows.h"
#include "collection/sound_file.h"
#include "collection/sound_file_list.h"
#include "editor/model/audio_file_editor.h"

class AudioFileFrm;
class PropertyBoxObj;

// The editor model as this window's: its reports go to the frame and the form.
class PropertyBoxApp final : public EP_AudioFileEditor {
public:
    explicit PropertyBoxApp(PropertyBoxObj* owner) : box(owner) {}
    void OnInfo(int kind, const std::string& text) override;
    void OnChanged() override;
    void UpdateInfo() override;
    void OnContextCommand(int op) override;

    PropertyBoxObj* box;
};

class PropertyBoxObj final : public EditorBoxLink, public WebDownloadEditor {
public:
    enum OpenMode { kNewFile = 0, kEdited = 1, kAtPitch = 2, kUnchanged = 3 };

    PropertyBoxObj();
    ~PropertyBoxObj() override;
    PropertyBoxObj(const PropertyBoxObj&) = delete;
    PropertyBoxObj& operator=(const PropertyBoxObj&) = delete;

    bool OpenFile(const std::string& path) override;
    bool OpenRecord(const SoundFileObj& record, int semitones) override;
    bool OpenRemoteRecord(const SoundFileObj& record, int semitones) override;
    bool NewFile(int channels, int sampleRate, double seconds) override;
    void LeaveOpenFailureToCaller() override { tellOpenFailure_ = false; }
    std::string OpenFailureReason() const override { return openFailureReason_; }
    bool Close(bool closeWindow) override;
    bool AskClose() override;
    void ForgetCloseAnswer() override { closeAgreed_ = false; }
    std::string Path() const override { return record.path; }
    void ActivateFrame() override;
    void SetSemitones(int semitones) override;
    // The file's entry changed elsewhere (or in this window's own save): the fields the user
    // has not edited show the entry as it is now, and the title follows.
    void CatalogChanged(const SoundFileListObj& changes) override;

    int DownloadId() const override { return downloadId; }
    void ShowProgress(const std::string& text, int percent) override;
    void OnDownloadComplete(const std::string& path, const std::string& errorText) override;

    bool Save();
    bool SaveAs();
    // fileType 1 WAVE, 2 AU, 3 AIFF; compression a writer's code.
    bool SaveFile(const std::string& path, int channels, int sampleRate, int fileType,
                  int compression, bool writeFields);
    // False when MyTambrel refused the store (it has said why). `storedEntry`: whether an
    // entry was stored (not so when the entry had gone meanwhile, or the analysis failed).
    bool SaveToCollection(bool pitchVariations, bool* storedEntry = nullptr);
    void RemoveFromCollection();
    void SetModified(bool flag);
    // The frame's title for the present state.
    std::string Title() const;
    void UpdateTitle();
    // The search for sounds like the selection (or the whole file).
    void FindSimilar();

    // The number of sound rows MyTambrel holds for the path (0: none). When the catalog cannot
    // be read the last answer for the path stands: a failed call must not make the window
    // forget the file's entry, or a later save its pitch variants.
    int StoredSoundRows(const std::string& path);
    // The count StoredSoundRows last had for the path, without asking the catalog (0 when it
    // has none): what closing compares the pitch variations box with, so that a close never
    // needs the catalog.
    int KnownSoundRows(const std::string& path) const {
        return path == storedSoundsPath_ ? storedSounds_ : 0;
    }

    // The progress callback of long work: the user data is the box.
    static bool OnProgress(void* box, const char* text, int percent);

    int openMode = kUnchanged;
    bool catalogued = false;
    int downloadId = -1;
    PropertyBoxApp app{this};
    QPointer<AudioFileFrm> frame;
    SoundFileObj record;
    bool remote = false;
    bool openFailed = false;
    bool modified = false;
    // The file has an entry in MyTambrel (the title says so; Remove needs it).
    bool inCollection = false;
    // The catalog could not be read when the file was opened: the record is the file header's,
    // the title claims nothing, and the entry is read again before anything is stored.
    bool catalogUnread = false;
    int semitones = 0;
    // Shared by every box: new1.wav, new2.wav, ...
    static int newFileCounter;

private:
    void CreateWindow();
    // Attaches the model to the form's waveform at the shift, under the wait cursor.
    bool AttachEditor(int shift);
    void ShowOpenTips();
    // Shows why an open failed, unless the caller tells it (or the user closed the window).
    void TellOpenFailure(const std::string& text);
    // A failed reopen leaves no model: the saved file is safe, so the window goes.
    void CloseAfterLostModel();
    bool CopyFileTo(const std::string& target);
    // Asks whether to save unsaved changes and saves on Yes; false on Cancel or a failed save.
    bool AskAboutChanges();

    // Reads the entry of a file opened while the catalog could not be read: the fields the
    // user changed meanwhile stay, the others show the stored ones. False while the catalog
    // still cannot be read.
    bool ReadUnreadEntry();
    // Takes the stored entry into the record and the fields, keeping what the user changed
    // in the fields since they were last filled (all of it but the file's path). Whether the
    // samples shown are the catalogued ones stays as it was: the entry may be of an older
    // version of the file, or of a newer one.
    void FollowEntry(const SoundFileObj& stored, bool keepEdits);
    // The file was moved on disk and its entry with it: the window and its saves go with them.
    void FollowMove(const std::string& path);
    // Notes the fields as just filled: what reads otherwise later is the user's edit.
    void RememberShownFields();
    // A save has ended; the catalog's changes that came meanwhile are followed now unless the
    // save stored the entry over them.
    void EndSave(bool storedEntry);

    bool closeAgreed_ = false; // AskClose agreed: the next Close asks nothing
    // The last attach stopped because the user closed the window: the open failed at nobody's
    // fault, nothing is told, and the pending close takes the window away.
    bool closedWhileLoading_ = false;
    bool tellOpenFailure_ = true;
    std::string openFailureReason_;
    // The fields as last filled from the record (as ReadFields read them then), and the
    // "Pitch variations" box then.
    SoundFileObj shown_;
    bool shownTicked_ = false;
    // A save wrote the file but could not store it in MyTambrel: the entry is behind the
    // file until a later save stores it.
    bool catalogBehind_ = false;
    // A save is under way, and the catalog's changes that came meanwhile.
    bool saving_ = false;
    SoundFileListObj changesDuringSave_;
    // The last sound-row count the catalog gave, and for which path.
    int storedSounds_ = 0;
    std::string storedSoundsPath_;
};
