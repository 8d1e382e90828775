// The editor window driven as a user drives it: buttons, keys, fields, saving and closing.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QStatusBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QComboBox>
#include <QToolBar>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

#include "app/controls/icon_button.h"
#include "app/settings.h"
#include "collection/audio_file_util.h"
#include "collection/sound_category_tree.h"
#include "app/tool_windows.h"
#include "tests/app/main_list_factory.h"
#include "tests/collection/db/failing_calls.h"
#include "editor/dialogs/fade_dlg.h"
#include "tests/editor/menu_answer.h"
#include "tests/editor/window/editor_window_fixture.h"
#include "tests/support/chunk_builder.h"
#include "tests/support_qt/window_icon.h"

namespace {

// Compared before and after an operation; equal results mean nothing was written to the file.
std::vector<unsigned char> Bytes(const std::string& path) {
    return ReadFileBytes(path);
}

// Used where only the presence of a saved file matters, not its contents.
bool FileExists(const std::string& path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

// Maps a control id to its index in EditorButtonTable, the index View().Button and PressButton
// take; gives -1 for an id not in the table.
int Row(int control) {
    for (int i = 0; i < kEditorButtonCount; ++i)
        if (EditorButtonTable[i].control == control)
            return i;
    return -1;
}

// Frame count of the track the window shows; the tone these tests open holds 8000 frames, the
// count the copy cases below expect to stay unchanged.
std::int64_t Frames(PropertyBoxObj& box) {
    return box.app.ShownTrack()->TotalFrames();
}

// True only when the sample clipboard array exists and its first slot holds data;
// EP_AudioFileEditor::FreeClipboard before each case makes it start false.
bool ClipboardHoldsAudio() {
    return theSampleClipboard != nullptr && theSampleClipboard[0] != nullptr;
}

using EditorWindow = EditorWindowTest;

TEST_P(EditorWindow, EveryButtonFollowsTheOperationsAllowed) {
    // Each case arranges a state, then names controls that must be on, off and, among checkable
    // buttons, checked; controls not listed are held only to the IsOperationAllowed rule in the
    // loop.
    struct Case {
        const char* name;
        void (*arrange)(PropertyBoxObj&);
        std::set<int> on;  // controls that must be enabled
        std::set<int> off; // and disabled
        std::set<int> checked;
    };
    const Case cases[] = {
        {"nothing selected",
         [](PropertyBoxObj&) {},
         {1305, 1022, 1025, 1027, 1026, 1030, 1044, 1039, 1045},
         {1023, 1024, 1031, 1032, 1033, 1034, 1035, 1086, 1036, 1046, 1037, 1038},
         {}},
        {"a selection",
         [](PropertyBoxObj& b) { b.app.SetCursor(0.2, 0.3, 0); },
         {1033, 1034, 1036, 1046, 1044, 1039},
         {1035, 1086, 1031},
         {}},
        {"audio on the clipboard after a cut",
         [](PropertyBoxObj& b) {
             // Cut both removes the selection and fills the clipboard, which is what turns on the
             // controls listed as on for this case.
             b.app.SetCursor(0.2, 0.3, 0);
             b.app.Cut();
         },
         {1035, 1086, 1031},
         {1032, 1033, 1036},
         {}},
        {"playing",
         [](PropertyBoxObj& b) { b.app.Play(); },
         {1023, 1024},
         {1305, 1022, 1025, 1033, 1035, 1044, 1039, 1045, 1030},
         {1022}},
        {"recording",
         [](PropertyBoxObj& b) { b.app.Record(0.0f, 0.0f); },
         {1023, 1024},
         {1305, 1022, 1025, 1031, 1044},
         {1305}},
        {"emptied",
         [](PropertyBoxObj& b) {
             // Selecting from 0 over the whole duration and deleting leaves a track of no frames.
             b.app.SetCursor(0.0, b.app.GetDuration(), 0);
             b.app.Delete();
         },
         {1031, 1045},
         {1022, 1025, 1305, 1033, 1044, 1039, 1046, 1030},
         {}},
    };
    const std::string path = Tone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, audio cut in an earlier case would stay on the clipboard and enable
        // controls that later cases expect off.
        EP_AudioFileEditor::FreeClipboard();
        // Opening again for every case restarts from the unedited tone, so the cut and emptied
        // cases do not carry into the next.
        Open(path);
        c.arrange(*box);
        // The arrange step calls the app directly, so the buttons are refreshed here before they
        // are read.
        View().UpdateButtons(false);
        for (int i = 0; i < kEditorButtonCount; ++i) {
            const EditorButtonRow& row = EditorButtonTable[i];
            SCOPED_TRACE(row.label);
            IconButton* button = View().Button(i);
            // The general rule for every row: a button is enabled exactly when its operation is
            // allowed; the on and off sets then pin particular controls per case.
            EXPECT_EQ(button->isEnabled(), box->app.IsOperationAllowed(row.op));
            if (c.on.count(row.control)) {
                EXPECT_TRUE(button->isEnabled());
            }
            if (c.off.count(row.control)) {
                EXPECT_FALSE(button->isEnabled());
            }
            // A checkable button must be checked only if the case lists it, so a check left over
            // from an earlier case fails.
            if (button->isCheckable()) {
                EXPECT_EQ(button->isChecked(), c.checked.count(row.control) == 1);
            }
        }
        // Sliders only move while the player is idle.
        const bool idle = box->app.PlayerState() == CAI_AudioPlayer::kIdle;
        // Control 1137 is the slider (it is cast to QSlider elsewhere); it must be enabled exactly
        // when the player is kIdle, so playing and recording disable it.
        EXPECT_EQ(View().Control(1137)->isEnabled(), idle);
        // Ends play or recording so the next case opens against an idle player.
        box->app.Stop();
    }
}

TEST_P(EditorWindow, ButtonsCarryTheirLabelsStatusTextsAndIcons) {
    Open(Tone());
    for (int i = 0; i < kEditorButtonCount; ++i) {
        IconButton* button = View().Button(i);
        EXPECT_EQ(button->toolTip().toStdString(),
                  EditorButtonTable[i].label == std::string("Pause") ? "Pause"
                                                                     : EditorButtonTable[i].label);
        EXPECT_FALSE(button->icon().isNull()) << EditorButtonTable[i].label;
    }
    // Hovering shows the status text; leaving shows the help line.
    IconButton* play = View().Button(Row(1022));
    // QTest::mouseMove positions the pointer; the MouseMove event is then sent straight to the
    // button so its hover handling runs and writes pane 0.
    QTest::mouseMove(play);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(play, &move);
    EXPECT_EQ(Frame().PaneText(0), "Play audio");
    // A Leave event puts the default help line back in pane 0.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(play, &leave);
    EXPECT_EQ(Frame().PaneText(0), "For Help, press F1");
    // A paused play offers to resume.
    box->app.Play();
    // Pressing 1023 while playing pauses; pausedPlay records that, and the same button's tool tip
    // then reads "Resume play".
    View().PressButton(Row(1023));
    EXPECT_TRUE(box->app.pausedPlay);
    EXPECT_EQ(View().Button(Row(1023))->toolTip(), "Resume play");
}

TEST_P(EditorWindow, KeysOfTheWaveform) {
    // Each case names a key with modifiers, an arrange step on the box, and a predicate that must
    // hold once the key has reached the waveform host.
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        void (*arrange)(PropertyBoxObj&);
        bool (*holds)(PropertyBoxObj&);
    };
    const Case cases[] = {
        {"Ctrl+A selects all", Qt::Key_A, Qt::ControlModifier, [](PropertyBoxObj&) {},
         [](PropertyBoxObj& b) {
             return b.app.waveform->selectionStart == 0.0 &&
                    b.app.waveform->selectionEnd == b.app.GetDuration();
         }},
        {"Delete deletes", Qt::Key_Delete, Qt::NoModifier,
         [](PropertyBoxObj& b) { b.app.SetCursor(0.5, 0.25, 0); },
         [](PropertyBoxObj& b) {
             // A quarter-second selection of the 8000-frame tone is 2000 frames, so deleting it
             // leaves 6000; plain Delete must leave the clipboard empty, unlike Shift+Delete
             // below.
             return Frames(b) == 6000 && b.modified && !ClipboardHoldsAudio();
         }},
        {"Shift+Delete cuts", Qt::Key_Delete, Qt::ShiftModifier,
         [](PropertyBoxObj& b) { b.app.SetCursor(0.5, 0.25, 0); },
         [](PropertyBoxObj& b) {
             return Frames(b) == 6000 && b.modified && ClipboardHoldsAudio();
         }},
        {"Ctrl+X cuts", Qt::Key_X, Qt::ControlModifier,
         [](PropertyBoxObj& b) { b.app.SetCursor(0.5, 0.25, 0); },
         [](PropertyBoxObj& b) { return Frames(b) == 6000 && ClipboardHoldsAudio(); }},
        {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier,
         [](PropertyBoxObj& b) { b.app.SetCursor(0.5, 0.25, 0); },
         [](PropertyBoxObj& b) {
             // Copy leaves the frame count at 8000 and the box unmodified while filling the
             // clipboard.
             return Frames(b) == 8000 && !b.modified && ClipboardHoldsAudio();
         }},
        {"Ctrl+Insert copies", Qt::Key_Insert, Qt::ControlModifier,
         [](PropertyBoxObj& b) { b.app.SetCursor(0.5, 0.25, 0); },
         [](PropertyBoxObj& b) { return Frames(b) == 8000 && ClipboardHoldsAudio(); }},
        {"Shift+Insert pastes", Qt::Key_Insert, Qt::ShiftModifier,
         [](PropertyBoxObj& b) {
             // Copies the 2000 selected frames, then moves to a point with an empty selection, so
             // the paste inserts: 8000 + 2000 = 10000 frames.
             b.app.SetCursor(0.5, 0.25, 0);
             b.app.Copy();
             b.app.SetCursor(0.1, 0.0, 0);
         },
         [](PropertyBoxObj& b) { return Frames(b) == 10000 && b.modified; }},
        {"Ctrl+V pastes", Qt::Key_V, Qt::ControlModifier,
         [](PropertyBoxObj& b) {
             // The copied range stays selected, so the paste replaces 2000 frames with the same
             // 2000: the count stays 8000, yet the box counts as modified.
             b.app.SetCursor(0.5, 0.25, 0);
             b.app.Copy();
         },
         [](PropertyBoxObj& b) { return Frames(b) == 8000 && b.modified; }},
        {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier,
         [](PropertyBoxObj& b) {
             // After one delete, undo must bring back all 8000 frames and leave a redo available.
             b.app.SetCursor(0.5, 0.25, 0);
             b.app.Delete();
         },
         [](PropertyBoxObj& b) { return Frames(b) == 8000 && b.app.history->CanRedo(); }},
        {"Ctrl+Y redoes", Qt::Key_Y, Qt::ControlModifier,
         [](PropertyBoxObj& b) {
             // Delete then Undo restores 8000 frames; Ctrl+Y must redo the delete, back to 6000.
             b.app.SetCursor(0.5, 0.25, 0);
             b.app.Delete();
             b.app.Undo();
         },
         [](PropertyBoxObj& b) { return Frames(b) == 6000; }},
        {"Up zooms in", Qt::Key_Up, Qt::NoModifier, [](PropertyBoxObj&) {},
         [](PropertyBoxObj& b) {
             // Zooming in once makes the waveform's full width twice its visible width.
             return b.app.waveform->width == 2 * b.app.waveform->VisibleWidth();
         }},
        {"Down zooms out", Qt::Key_Down, Qt::NoModifier, [](PropertyBoxObj& b) { b.app.ZoomIn(); },
         [](PropertyBoxObj& b) { return b.app.waveform->width == b.app.waveform->VisibleWidth(); }},
        {"Home goes to the selection start", Qt::Key_Home, Qt::NoModifier,
         [](PropertyBoxObj& b) {
             // A selection starting at 0.5 with the cursor then moved to 0.6, so Home must return
             // to 0.5, the selection start, not to 0.
             b.app.SetCursor(0.5, 0.25, 0);
             b.app.waveform->SetCursor(0.6, 0);
         },
         [](PropertyBoxObj& b) { return b.app.waveform->cursorTime == 0.5; }},
        {"End goes to the end", Qt::Key_End, Qt::NoModifier, [](PropertyBoxObj&) {},
         [](PropertyBoxObj& b) { return b.app.waveform->cursorTime == b.app.GetDuration(); }},
        {"Space plays", Qt::Key_Space, Qt::NoModifier, [](PropertyBoxObj&) {},
         [](PropertyBoxObj& b) { return b.app.PlayerState() == CAI_AudioPlayer::kPlaying; }},
        {"Space pauses a play", Qt::Key_Space, Qt::NoModifier,
         [](PropertyBoxObj& b) { b.app.Play(); },
         [](PropertyBoxObj& b) { return b.app.pausedPlay; }},
        {"Shift+Space resumes a paused play", Qt::Key_Space, Qt::ShiftModifier,
         [](PropertyBoxObj& b) {
             // Paused before the key: Shift+Space then resumes the play without turning looping
             // on, whereas from idle (next case) it loops.
             b.app.Play();
             b.app.Pause();
         },
         [](PropertyBoxObj& b) {
             return b.app.PlayerState() == CAI_AudioPlayer::kPlaying && !b.app.player->IsLooping();
         }},
        {"Shift+Space loops", Qt::Key_Space, Qt::ShiftModifier, [](PropertyBoxObj&) {},
         [](PropertyBoxObj& b) { return b.app.player->IsLooping(); }},
        {"Backspace stops", Qt::Key_Backspace, Qt::NoModifier,
         [](PropertyBoxObj& b) { b.app.Play(); },
         [](PropertyBoxObj& b) { return b.app.PlayerState() == CAI_AudioPlayer::kIdle; }},
        {"W turns the colours off", Qt::Key_W, Qt::NoModifier, [](PropertyBoxObj&) {},
         [](PropertyBoxObj& b) { return !b.app.waveform->coloured; }},
    };
    const std::string path = Tone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each key case starts from a freed clipboard and a freshly opened tone for the same
        // reasons as the button cases.
        EP_AudioFileEditor::FreeClipboard();
        Open(path);
        c.arrange(*box);
        // Keys go to the waveform host, where these shortcuts are handled, not to the frame.
        QTest::keyClick(View().WaveformHost(), static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_TRUE(c.holds(*box));
        // Play started by the Space cases would otherwise run on into the next case.
        box->app.Stop();
    }
}

TEST_P(EditorWindow, CtrlInsertAsksTheDeleteOperationWhileCtrlCCopiesAnywhere) {
    // An MP3 file is shown but its samples cannot be edited.
    Open(Sox("tone.mp3", "-r 44100 -c 1"));
    // Samples of this MP3 cannot be edited, so Ctrl+Insert, which asks the Delete operation,
    // copies nothing, while Ctrl+C copies from any readable sound.
    ASSERT_FALSE(box->app.IsWritableFormat());
    // Its tips say so.
    ASSERT_EQ(Frame().Tip().Entries().size(), 2u);
    EXPECT_EQ(Frame().Tip().Entries()[0].stringId, 165);
    Select(0.2, 0.4);
    QTest::keyClick(View().WaveformHost(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_FALSE(ClipboardHoldsAudio());
    QTest::keyClick(View().WaveformHost(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(ClipboardHoldsAudio());
    // The title names the file and whether MyTambrel holds it; this file was never catalogued.
    EXPECT_EQ(Frame().windowTitle(), "tone.mp3 (not in MyTambrel)");
    // Moving the cursor away from the start hides the tip.
    EXPECT_TRUE(Frame().Tip().Entries().empty());
}

TEST_P(EditorWindow, CtrlCInATextFieldCopiesTheText) {
    Open(Tone());
    Select(0.2, 0.4);
    auto* description = qobject_cast<QLineEdit*>(View().Control(1110));
    ASSERT_NE(description, nullptr);
    description->setText("rain on a tin roof");
    description->selectAll();
    // With the text selected in the field, Ctrl+C goes to the line edit, so the audio clipboard
    // stays empty although a waveform selection exists.
    QTest::keyClick(description, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(ClipboardHoldsAudio());
    // Enter in a field hands the keys back to the waveform.
    View().WaveformHost()->clearFocus();
    QTest::keyClick(description, Qt::Key_Return);
    EXPECT_FALSE(box->modified);
}

TEST_P(EditorWindow, FadeThenSaveRewritesTheFileAndItsCatalogEntry) {
    const std::string path = Tone();
    // Catalogued with true, which gives more than one sound row for the path (checked just below);
    // the Save must keep that row count.
    Catalogue(path, true);
    SoundFileObj before;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, before));
    const int rows = theCatalogDb->GetSoundCount(path);
    ASSERT_GT(rows, 1);
    const auto bytes = Bytes(path);

    Open(path);
    EXPECT_TRUE(box->catalogued);
    EXPECT_EQ(Frame().windowTitle(), "tone.wav (in MyTambrel)");
    EXPECT_TRUE(HasResourceIcon(Frame(), kEditorIcon));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(View().Control(1358))->isChecked());
    Select(0.2, 0.8);
    // Answers the fade dialog with levels 100 to 0 and Accepted, so the fade changes samples and
    // dialogsRun counts exactly one dialog.
    answerDialog = [](QDialog& dialog) {
        static_cast<FadeDlg&>(dialog).SetLevels(100, 0);
        return int(QDialog::Accepted);
    };
    View().PressButton(Row(1039));
    EXPECT_EQ(dialogsRun, 1);
    EXPECT_TRUE(box->modified);
    // An edit moves openMode to kEdited and adds '*' to the title; a successful save puts both
    // back.
    EXPECT_EQ(box->openMode, PropertyBoxObj::kEdited);
    EXPECT_EQ(Frame().windowTitle(), "tone.wav* (in MyTambrel)");

    // Saved through the frame's command: the bytes change, modified clears, openMode returns to
    // kUnchanged, and the entry keeps its row count while its signature changes.
    Frame().RunCommand(AudioFileFrm::kSave);
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes[0].text;
    EXPECT_NE(Bytes(path), bytes);
    EXPECT_FALSE(box->modified);
    EXPECT_EQ(box->openMode, PropertyBoxObj::kUnchanged);
    EXPECT_TRUE(box->catalogued);
    EXPECT_EQ(Frame().windowTitle(), "tone.wav (in MyTambrel)");
    SoundFileObj after;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, after));
    EXPECT_NE(after.signature.bytes, before.signature.bytes);
    EXPECT_EQ(theCatalogDb->GetSoundCount(path), rows);
    // The window shows the file as saved.
    EXPECT_EQ(box->app.path, path);
    EXPECT_EQ(Frames(*box), 8000);

    // Saving again unchanged writes nothing.
    const auto saved = Bytes(path);
    Frame().RunCommand(AudioFileFrm::kSave);
    EXPECT_EQ(Bytes(path), saved);
}

TEST_P(EditorWindow, SaveAsWritesOtherFormatsRatesAndChannels) {
    const std::string path = Tone();
    Open(path);
    // Deleting the first half of the one-second tone leaves half a second, hence a duration near
    // 500 (milliseconds) in the written files.
    Select(0.0, 0.5);
    View().PressButton(Row(1036)); // Delete

    // AIFF, mono, 11025 Hz.
    const std::string aiff = folder.Path("half.aif");
    // SaveFile takes path, channels, rate, format, compression and a flag; here one channel at
    // 11025 Hz in format 3, and the written file enters the catalog under its new name.
    ASSERT_TRUE(box->SaveFile(aiff, 1, 11025, 3, 17, false));
    SoundFileObj info;
    ASSERT_TRUE(AudioFileUtil::ReadFileInfo(aiff, info)) << info.errorText;
    EXPECT_EQ(info.format, 3);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 11025);
    EXPECT_NEAR(info.duration, 500, 2);
    EXPECT_EQ(Frame().windowTitle(), "half.aif (in MyTambrel)");
    EXPECT_TRUE(theCatalogDb->IsInCatalog(aiff));

    // AU through the dialog: the name and type chosen there.
    const std::string au = folder.Path("half.au");
    // The Save As dialog takes the queued path with filter 2; seams.dialogs records that one
    // dialog ran, and the record now points at the AU file.
    seams.paths.push_back({au, 2});
    Frame().RunCommand(AudioFileFrm::kSaveAs);
    ASSERT_EQ(seams.dialogs.size(), 1u);
    ASSERT_TRUE(AudioFileUtil::ReadFileInfo(au, info)) << info.errorText;
    EXPECT_EQ(info.format, 2);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.sampleRate, 11025);
    EXPECT_EQ(box->record.path, au);
    // The unchanged AIFF is copied byte for byte by a Save As to the same format.
    const std::string copy = folder.Path("copy.au");
    // Same channels, rate, format and compression as the AU just written and no edit since, so the
    // output must equal it byte for byte.
    ASSERT_TRUE(box->SaveFile(copy, 1, 11025, 2, box->record.compression, false));
    EXPECT_EQ(Bytes(copy), Bytes(au));
    // ... and onto itself it writes nothing.
    ASSERT_TRUE(box->SaveFile(copy, 1, 11025, 2, box->record.compression, false));
    EXPECT_EQ(Bytes(copy), Bytes(au));
}

// The file an unchanged sound is copied from became a named pipe after it was opened: the copy
// is refused at once through the guard every sound read passes, without waiting for a writer,
// and nothing is written.
TEST_P(EditorWindow, ACopyFromAFileThatBecameAPipeIsRefusedWithoutWaiting) {
    const std::string path = Tone();
    Open(path);
    ASSERT_FALSE(box->modified);
    // The box is unmodified, so saving elsewhere copies from this path, which is replaced here by
    // a FIFO of the same name.
    ASSERT_TRUE(std::filesystem::remove(path));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A writer that comes after a while, again and again: a copy that waits for one in open()
    // gets an empty pipe and fails the test instead of hanging it.
    std::atomic<bool> stop{false}, came{false};
    // Sleeps up to 3 s (300 steps of 10 ms, ending early once stop is set), then opens the write
    // end every 50 ms until stopped. A non-blocking O_WRONLY open of a FIFO succeeds only while a
    // reader has it open, so came turns true only if the save sat in open() for reading.
    std::thread writer([&] {
        for (int waited = 0; !stop && waited < 3000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!stop) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                came = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const std::string copy = folder.Path("copy.wav");
    // Copies with the record's own channels, format and compression and the mixer's rate, as an
    // unchanged Save As does.
    const bool saved = box->SaveFile(copy, box->record.channels, box->app.mixer->rate,
                                     box->record.format, box->record.compression, false);
    // stop is set before join so the writer's loop ends whether or not it has begun opening.
    stop = true;
    writer.join();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(came) << "the copy waited for a writer";
    // Besides failing, the save leaves no copy file and shows the general save failure text.
    EXPECT_FALSE(std::filesystem::exists(copy));
    ASSERT_FALSE(seams.boxes.empty());
    EXPECT_EQ(seams.boxes.back().text, "File could not be saved");
}

TEST_P(EditorWindow, AFileWithoutAWriterIsSavedThroughSaveAs) {
    // An 8-bit unsigned VOC, which the editor opens but cannot write, so its Save goes through the
    // Save As dialog.
    const std::string voc = Sox("speech.voc", "-r 8000 -c 1 -b 8 -e unsigned");
    Open(voc);
    ASSERT_NE(box->app.waveform, nullptr);
    const auto bytes = Bytes(voc);
    Select(0.1, 0.3);
    View().PressButton(Row(1036));
    ASSERT_TRUE(box->modified);
    // No path is queued in seams.paths, so the dialog ends cancelled: one dialog ran, the VOC is
    // unchanged and the edit is kept.
    Frame().RunCommand(AudioFileFrm::kSave); // cancelled in the dialog
    EXPECT_EQ(seams.dialogs.size(), 1u);
    EXPECT_EQ(Bytes(voc), bytes);
    EXPECT_TRUE(box->modified);
    // Saved as a WAVE file.
    const std::string wav = folder.Path("speech.wav");
    // Filter 3 with a .wav path makes the second Save write a WAVE file: 1000 ms less the 200 ms
    // deleted gives about 800 ms, and the VOC itself stays as it was.
    seams.paths.push_back({wav, 3});
    Frame().RunCommand(AudioFileFrm::kSave);
    SoundFileObj info;
    ASSERT_TRUE(AudioFileUtil::ReadFileInfo(wav, info)) << info.errorText;
    EXPECT_NEAR(info.duration, 800, 2);
    EXPECT_EQ(Bytes(voc), bytes);
}

// A file the program does not play is refused with what is not supported, not with words
// that read like a damaged file.
TEST_P(EditorWindow, AFileThatCannotBeOpenedIsRefusedForWhatIsNotSupported) {
    const struct {
        const char* name;
        const char* format;
        const char* reason;
    } cases[] = {
        {"44100-1-32.aiff", "-r 44100 -c 1 -b 32",
         "32-bit samples in an AIFF file are not supported"},
        {"192000-2-16.wav", "-r 192000 -c 2 -b 16",
         "Sample rate of 192000 Hz is not supported: it must be between 8000 and 96000 Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sox writes a 0.2 s sine in each refused layout; a fresh PropertyBoxObj must fail
        // OpenFile with exactly one message box.
        const std::string path = Sox(c.name, c.format, "synth 0.2 sine 440");
        seams.boxes.clear();
        PropertyBoxObj refused;
        EXPECT_FALSE(refused.OpenFile(path));
        ASSERT_EQ(seams.boxes.size(), 1u);
        // The expected text is "Could not decode file", the path, a colon and newline, then the
        // specific reason, so a generic decode failure would not match.
        EXPECT_EQ(seams.boxes[0].text, "Could not decode file " + path + ": \n" + c.reason);
    }
}

TEST_P(EditorWindow, CloseAsksAboutUnsavedChanges) {
    // newFile starts from NewFile instead of the tone; answers are queued for the message box in
    // order; question is a printf format whose %s takes the name; closes is Close's result and
    // saved whether anything reached disk.
    struct Case {
        const char* name;
        bool newFile;
        bool edit;
        std::vector<MessageAnswer> answers;
        const char* question; // empty: none asked
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"unchanged", false, false, {}, "", true, false},
        {"edited, Yes",
         false,
         true,
         {MessageAnswer::Yes},
         "Do you want to save the changes you made to\n%s?",
         true,
         true},
        {"edited, No",
         false,
         true,
         {MessageAnswer::No},
         "Do you want to save the changes you made to\n%s?",
         true,
         false},
        {"edited, Cancel",
         false,
         true,
         {MessageAnswer::Cancel},
         "Do you want to save the changes you made to\n%s?",
         false,
         false},
        {"new, unchanged", true, false, {}, "", true, false},
        {"new, edited, Yes", true, true, {MessageAnswer::Yes}, "Save file %s?", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tone();
        const auto bytes = Bytes(path);
        // A new box for each case, so nothing from the previous case's Close carries over.
        box = std::make_unique<PropertyBoxObj>();
        const std::string target = folder.Path("saved-new.wav");
        // Removed first so FileExists below reflects only this case's save.
        std::remove(target.c_str());
        // Clears paths left by an earlier case, so a new file's save has exactly the one target
        // queued below.
        seams.paths.clear();
        if (c.newFile) {
            // One channel, 8000 Hz, 1.0 s; saving a new file on close goes through the dialog,
            // which takes the queued target with filter 3.
            ASSERT_TRUE(box->NewFile(1, 8000, 1.0));
            seams.paths.push_back({target, 3});
        } else {
            ASSERT_TRUE(box->OpenFile(path));
        }
        if (c.edit) {
            Select(0.1, 0.2);
            View().PressButton(Row(1036));
        }
        seams.boxes.clear();
        // The message box takes these answers in order; cases where no question may be asked queue
        // none.
        seams.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(box->Close(false), c.closes);
        if (c.question[0] == '\0') {
            EXPECT_TRUE(seams.boxes.empty());
        } else {
            ASSERT_EQ(seams.boxes.size(), 1u);
            char text[600];
            // Formats the expected question with the record's path; for new files it is
            // overwritten with "new", the current counter and ".wav", e.g. new3.wav when
            // newFileCounter is 3.
            std::snprintf(text, sizeof text, c.question, box->record.path.c_str());
            if (c.newFile)
                std::snprintf(
                    text, sizeof text, c.question,
                    ("new" + std::to_string(PropertyBoxObj::newFileCounter) + ".wav").c_str());
            EXPECT_EQ(seams.boxes[0].text, text);
            EXPECT_EQ(seams.boxes[0].buttons, MessageButtons::YesNoCancel);
            EXPECT_EQ(seams.boxes[0].icon, MessageIcon::Question);
        }
        // For a new file a save shows as the target appearing; for an opened file as its bytes
        // differing from the snapshot.
        if (c.newFile)
            EXPECT_EQ(FileExists(target), c.saved);
        else
            EXPECT_EQ(Bytes(path) != bytes, c.saved);
        std::remove(path.c_str());
    }
}

TEST_P(EditorWindow, AFailedAnalysisKeepsTheOldCatalogEntry) {
    const std::string path = Tone();
    // Catalogued with false: a single sound row, as asserted next.
    Catalogue(path, false);
    SoundFileObj before;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, before));
    ASSERT_EQ(theCatalogDb->GetSoundCount(path), 1);
    theController->SaveTambrelFields = false;
    Open(path);
    // Asking for pitch variations needs a new entry; the window is closed while it is made.
    qobject_cast<QCheckBox*>(View().Control(1358))->setChecked(true);
    // With a close pending, the new entry that pitch variations need is not made: Save still
    // returns true, yet the old fileId and single row remain and catalogued turns false.
    Frame().SetClosePending();
    ASSERT_TRUE(box->Save());
    SoundFileObj after;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(path, after));
    EXPECT_EQ(after.fileId, before.fileId);
    EXPECT_EQ(theCatalogDb->GetSoundCount(path), 1);
    EXPECT_FALSE(box->catalogued);
}

TEST_P(EditorWindow, SavingAtAPitchAsksFirst) {
    struct Case {
        double shift;
        const char* text;
    };
    const std::string path = Sox("tone22.wav", "-r 22050 -c 1 -b 16");
    // Whole shifts are shown with a sign and no decimals (+2, -3), others with two decimals
    // (+2.50).
    for (const Case c : {Case{2.0, "+2"}, Case{2.5, "+2.50"}, Case{-3.0, "-3"}}) {
        SCOPED_TRACE(c.text);
        Open(path);
        // ApplyPitch puts the box in kAtPitch, in which Save asks before overwriting.
        View().ApplyPitch(c.shift);
        EXPECT_EQ(box->openMode, PropertyBoxObj::kAtPitch);
        const auto bytes = Bytes(path);
        seams.boxes.clear();
        // No answer is queued, so the confirmation is answered No: Save returns false and the file
        // keeps its bytes.
        EXPECT_FALSE(box->Save()); // answered No
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text,
                  "Overwrite '" + path + "' with a pitch shift of " + c.text + " semitones?");
        EXPECT_EQ(seams.boxes[0].caption, "Confirm");
        EXPECT_EQ(Bytes(path), bytes);
    }
}

TEST_P(EditorWindow, TheQuestionBeforeSavingAtAPitchNamesALongPathWholeAndTheShift) {
    std::string folderPath = folder.Path("");
    // Six nested folders of 200 letters plus a slash add 6 × 201 = 1206 characters, so the path
    // passes 1200 and the question must still hold it whole.
    for (int level = 0; level < 6; ++level) {
        folderPath += std::string(200, char('a' + level)) + "/";
        ASSERT_TRUE(std::filesystem::create_directory(folderPath));
    }
    const std::string path = folderPath + "tone22.wav";
    // With -n, sox generates a 1 s 440 Hz sine at 22050 Hz, 16-bit mono, straight into the deep
    // path.
    ASSERT_TRUE(RunSox("-n -r 22050 -c 1 -b 16 " + path + " synth 1 sine 440"));
    ASSERT_GT(path.size(), 1200u);
    Open(path);
    View().ApplyPitch(2.0);
    EXPECT_FALSE(box->Save()); // answered No
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Overwrite '" + path + "' with a pitch shift of +2 semitones?");
}

TEST_P(EditorWindow, HidingTheFieldsMovesTheRestUpAndIsRemembered) {
    Open(Tone());
    // A fixed size gives the layout room, so the slider's y and the waveform's height can be
    // compared before and after hiding.
    Frame().resize(900, 700);
    QCoreApplication::processEvents();
    QWidget* slider = View().Control(1137);
    const int sliderY = slider->y();
    const int waveformHeight = View().WaveformHost()->height();
    // Toggling hides the fields group, stores false under EditorShowFields and relabels the
    // command, letting the slider move up and the waveform grow.
    Frame().RunCommand(AudioFileFrm::kFields);
    EXPECT_FALSE(AudioFileView::GroupVisible(AudioFileView::kFieldsGroup));
    EXPECT_FALSE(GetSettingBool("EditorShowFields"));
    EXPECT_EQ(Frame().CommandAction(AudioFileFrm::kFields)->text(), "Show Fields");
    EXPECT_FALSE(View().Control(1110)->isVisible());
    EXPECT_LT(slider->y(), sliderY);
    EXPECT_GT(View().WaveformHost()->height(), waveformHeight);
    Frame().RunCommand(AudioFileFrm::kFields);
    // Labels are compared as they stand, trailing blank included; the second toggle also brings
    // the slider back to exactly its first y.
    EXPECT_EQ(Frame().CommandAction(AudioFileFrm::kFields)->text(), "Hide Fields ");
    EXPECT_EQ(Frame().CommandAction(AudioFileFrm::kControls)->text(), "Hide Controls ");
    EXPECT_TRUE(GetSettingBool("EditorShowFields"));
    EXPECT_EQ(slider->y(), sliderY);
}

TEST_P(EditorWindow, NewFilesAreNumberedAndShowTheirTips) {
    PropertyBoxObj first, second;
    // NewFile takes channels, rate and seconds, as the panes show for the second box: two channels
    // read as stereo, 22050 Hz. Each call raises newFileCounter, so the first box got n-1 and the
    // second n.
    ASSERT_TRUE(first.NewFile(1, 8000, 2.0));
    ASSERT_TRUE(second.NewFile(2, 22050, 1.0));
    const int n = PropertyBoxObj::newFileCounter;
    EXPECT_EQ(first.Path(), "new" + std::to_string(n - 1) + ".wav");
    // The title shows the name without .wav, while Path() keeps it.
    EXPECT_EQ(second.frame->windowTitle().toStdString(), "new" + std::to_string(n));
    EXPECT_EQ(second.frame->PaneText(2), "stereo");
    EXPECT_EQ(second.frame->PaneText(3), "16-bit PCM");
    EXPECT_EQ(second.frame->PaneText(4), "22050 Hz");
    // No clipboard: two tips.
    EXPECT_EQ(first.frame->Tip().Entries().size(), 2u);
    EXPECT_FALSE(first.frame->CommandAction(AudioFileFrm::kSave)->isEnabled());
    EXPECT_TRUE(first.frame->CommandAction(AudioFileFrm::kSaveAs)->isEnabled());
    EXPECT_FALSE(first.frame->CommandAction(AudioFileFrm::kRemove)->isEnabled());
}

// A WAVE whose data chunk holds nothing is a sound of no length: it opens as an empty sound,
// ready to record or paste into, and the load leaves nothing of its progress in the status bar.
TEST_P(EditorWindow, AnEmptyWaveOpensAsAnEmptySoundWithAClearStatusBar) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"data-only.wav", RiffWave(Cat({Chunk(ByteOrder::Little, "fmt ", WaveFmt(1, 1, 8000, 16)),
                                        Chunk(ByteOrder::Little, "data", {})}))},
        {"stereo-24.wav", RiffWave(Cat({Chunk(ByteOrder::Little, "fmt ", WaveFmt(1, 2, 44100, 24)),
                                        Chunk(ByteOrder::Little, "data", {})}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path(c.name);
        // Built with the chunk builder: a fmt chunk and a data chunk of no bytes, mono 16-bit and
        // stereo 24-bit.
        WriteFileBytes(path, c.bytes);
        seams.boxes.clear();
        // Open returns the box; it must have a frame, raise no message box and hold 0 frames.
        PropertyBoxObj& opened = Open(path);
        ASSERT_NE(opened.frame, nullptr);
        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
        EXPECT_EQ(Frames(opened), 0);
        QStatusBar* bar = Frame().statusBar();
        // Neither progress widget may remain among the status bar's children, and no Loading
        // message may stay once the empty load ends.
        EXPECT_EQ(bar->findChild<QProgressBar*>("progressBar"), nullptr);
        EXPECT_EQ(bar->findChild<QLabel*>("progressText"), nullptr);
        EXPECT_EQ(bar->currentMessage().toStdString().find("Loading"), std::string::npos);
        // The box is dropped and deferred deletes run so the next case opens into a fresh window.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(EditorWindow, RemoveTakesTheFileOutOfMyTambrel) {
    const std::string path = Tone();
    Catalogue(path, false);
    Open(path);
    QAction* remove = Frame().CommandAction(AudioFileFrm::kRemove);
    ASSERT_TRUE(remove->isEnabled());
    // Triggering the action removes the entry at once; the action then disables itself and the
    // title switches to "not in MyTambrel".
    remove->trigger();
    EXPECT_FALSE(theCatalogDb->IsInCatalog(path));
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(Frame().windowTitle(), "tone.wav (not in MyTambrel)");
}

TEST_P(EditorWindow, FindSimilarAsksAboutLongSelectionsAndRefusesShortOnes) {
    // One second of sine padded with 40 s of silence, so a 30 s selection and a silent range both
    // fit.
    Open(Sox("long.wav", "-r 8000 -c 1 -b 16", "synth 1 sine 440 pad 0 40"));
    struct Case {
        double length;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {30.0,
         {"Sounds-Like Search works best using a short sound example (less than 30 seconds).  The "
          "example you selected has a duration of 30 seconds.\n\nWould you like to perform the "
          "search anyway?",
          "To select a shorter sound example, drag the mouse on the waveform display, then click "
          "on the \"sounds-like search\" button."}},
        {0.04, {"Select at least 0.05 seconds of audio data"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        seams.boxes.clear();
        // Selections start at 1.0 s: 30 s draws the question and then the hint, while 0.04 s falls
        // under the 0.05 s minimum and draws only the refusal.
        Select(1.0, 1.0 + c.length);
        box->FindSimilar();
        ASSERT_EQ(seams.boxes.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(seams.boxes[i].text, c.texts[i]);
    }
    // Volume on silence says so and opens no dialog.
    Select(1.5, 3.0); // the padding is silent
    seams.boxes.clear();
    // dialogsRun stays 0: the refusal over silence comes before any dialog opens.
    View().PressButton(Row(1044));
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].caption, "Cannot Change Volume");
    EXPECT_EQ(dialogsRun, 0);
}

INSTANTIATE_TEST_SUITE_P(Catalog, EditorWindow, testing::Values(Engine::SQLite), EngineName);

} // namespace

namespace {

using EditorWindowControls = EditorWindowTest;

TEST_P(EditorWindowControls, TheWaveformsMenuMarksTheFileModified) {
    Open(Tone());
    Select(0.25, 0.5);
    // The menu answer is queued before OnContextMenu opens the menu, so item 4 is chosen as soon
    // as it appears.
    AnswerMenu(4); // Delete
    // A point inside the 0.25–0.5 s selection: TimeToX gives the waveform-local x, and
    // LocalToWindow converts both coordinates in place to the window's.
    int px = box->app.waveform->TimeToX(0.3), py = 20;
    box->app.waveform->LocalToWindow(px, py);
    box->app.window->OnContextMenu(px, py);
    // Removing 0.25 s, 2000 of 8000 frames, leaves 6000; the menu path must also mark the box
    // modified and star the title.
    EXPECT_EQ(box->app.ShownTrack()->TotalFrames(), 6000);
    EXPECT_TRUE(box->modified);
    EXPECT_EQ(Frame().windowTitle(), "tone.wav* (not in MyTambrel)");
}

TEST_P(EditorWindowControls, PitchAndRecordingRules) {
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16"));
    auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
    int lowest = 0, highest = 0;
    // GetPitchRange fills the allowed bounds; one above the highest must be refused with a message
    // quoting both, and the pitch stays 0.
    box->app.mixer->GetPitchRange(lowest, highest);
    edit->setText(QString::number(highest + 1));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Pitch shift must be between " + std::to_string(lowest) +
                                       " and " + std::to_string(highest));
    EXPECT_EQ(box->app.mixer->Pitch(), 0.0);
    // An allowed value moves the pitch and the slider together, and pane 4 then shows the mixer's
    // current rate.
    edit->setText("3");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(box->app.mixer->Pitch(), 3.0);
    EXPECT_EQ(qobject_cast<QSlider*>(View().Control(1137))->value(), 3);
    EXPECT_EQ(Frame().PaneText(4), std::to_string(box->app.mixer->rate) + " Hz");
    // Recording wants normal pitch, and says so without opening its dialog.
    seams.boxes.clear();
    // Pressing 1305 at pitch 3 gives one message and no dialog, and the player never enters
    // kRecording.
    View().PressButton(Row(1305));
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Pitch must be normal to record");
    EXPECT_EQ(seams.boxes[0].caption, "Cannot Record");
    EXPECT_EQ(dialogsRun, 0);
    EXPECT_NE(box->app.PlayerState(), CAI_AudioPlayer::kRecording);
}

TEST_P(EditorWindowControls, TypedSelectionTimes) {
    Open(Tone());
    auto* start = qobject_cast<QLineEdit*>(View().Control(1404));
    auto* end = qobject_cast<QLineEdit*>(View().Control(1405));
    auto* duration = qobject_cast<QLineEdit*>(View().Control(1406));
    struct Case {
        QLineEdit* edit;
        const char* text;
        double start, end;
    };
    // The cases run in order on one selection, each from where the previous left it: 0.2–0.6,
    // start 0.3, end 0.5, duration 0.1 gives end 0.4, and duration 9 stops at the 1.0 s end.
    Select(0.2, 0.6);
    const Case cases[] = {
        {start, "0.3", 0.3, 0.6},    {end, "0.5", 0.3, 0.5},
        {duration, "0.1", 0.3, 0.4}, {duration, "9", 0.3, 1.0}, // capped at the end of the file
        {start, "x", 0.3, 1.0},                                 // not a time: nothing changes
        {end, "0.2", 0.2, 0.2}, // not after the start: an empty selection there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is set directly, then a FocusOut event is sent, which commits it as leaving the
        // field would.
        c.edit->setFocus();
        c.edit->setText(c.text);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(c.edit, &out);
        EXPECT_NEAR(box->app.waveform->selectionStart, c.start, 1e-9);
        EXPECT_NEAR(box->app.waveform->selectionEnd, c.end, 1e-9);
    }
}

TEST_P(EditorWindowControls, AWindowClosedWhileSavingClosesWhenTheSaveEnds) {
    const std::string path = Tone();
    Open(path);
    Select(0.1, 0.2);
    View().PressButton(Row(1036));
    // While busy, close() is only remembered: the frame stays visible and ClosePending reports
    // true.
    Frame().BeginBusy();
    Frame().close(); // remembered
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(Frame().ClosePending());
    // The pending close runs after EndBusy through the event loop, which is why No can still be
    // queued afterwards and why the test then waits for the frame to go.
    Frame().EndBusy();
    seams.answers.push_back(MessageAnswer::No);
    // (QTRY_* report to QTest, not to this test: a failed one would pass unseen.)
    for (int i = 0; i < 500 && box->frame != nullptr && box->frame->isVisible(); ++i)
        QTest::qWait(10);
    // Checked after polling up to 500 × 10 ms = 5 s; the frame counts as gone when reset to null
    // or hidden.
    EXPECT_TRUE(box->frame == nullptr || !box->frame->isVisible());
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Do you want to save the changes you made to\n" + path + "?");
}

INSTANTIATE_TEST_SUITE_P(Catalog, EditorWindowControls, testing::Values(Engine::SQLite),
                         EngineName);

} // namespace

namespace {

// The main window's list as the controller keeps it in step with the catalog.
class MainRows : public ResultsListLink {
public:
    // Hands out the list itself, so rows the controller adds or removes land in rows.
    SoundFileListObj& Rows() override { return rows; }
    // Adds each inserted row, ignoring the two flags and passing 0 for the two further arguments.
    void InsertRow(const SoundFileObj& record, const SoundVariantObj& variant, int score, int tag,
                   bool, bool) override {
        rows.Add(record, variant, score, tag, 0, 0);
    }
    // Refresh and play state are not needed; only the rows' contents are checked.
    void Refresh(int) override {}
    void ClearRows(bool) override { rows.Clear(); }
    int RemoveRow(const SoundFileObj& record, bool) override { return rows.RemoveFile(record); }
    void ShowPlayState(const std::string&, double, bool, bool) override {}
    // File names only, in a set, so checks ignore folders and row order.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (int i = 0; i < rows.Count(); ++i)
            names.insert(QFileInfo(QString::fromStdString(rows.Entry(i).file.path)).fileName().toStdString());
        return names;
    }
    SoundFileListObj rows;
};

// With Bells chosen in the main window: Save As of a Bells sound under a new name in the same
// folder, then the editor's Remove, both by the toolbar. The main list keeps the file saved
// from and counts as the category does; the editor holds the new file's own entry.
TEST_P(EditorByInput, TheChosenCategorysListFollowsSaveAsAndRemove) {
    // The factory hands the controller a MainRows when Startup builds the main list, so
    // factory.list is the list the controller keeps in step.
    MainListFactory<MainRows> factory;
    theController->SetToolWindowFactory(&factory);
    theController->Startup();
    ASSERT_NE(factory.list, nullptr);
    std::vector<std::string> paths;
    // Two catalogued tones put into class 1, category Bells, through the controller so its
    // category counts follow.
    for (const char* name : {"bell_a.wav", "bell_d.wav"}) {
        paths.push_back(Tone(name));
        Catalogue(paths.back(), false);
        SoundFileObj stored;
        ASSERT_TRUE(theCatalogDb->GetFileByPath(paths.back(), stored));
        stored.soundClass = 1;
        stored.category = "Bells";
        ASSERT_TRUE(theController->UpdateCatalogFile(stored, nullptr));
    }
    // Showing Bells fills the list with both files; before is the tree's count for Bells at this
    // point.
    theController->ShowCategory(1, "Bells", {}, true);
    const int before = theSoundCategoryTree.FileCount(1, "Bells", {});
    ASSERT_EQ(factory.list->Names(), (std::set<std::string>{"bell_a.wav", "bell_d.wav"}));

    Open(paths[1]);
    ShowActive();
    const std::string half = folder.Path("bell_d_half.wav");
    seams.paths.push_back({half, 3});
    // Save As by the toolbar with the queued name and filter 3: the new file gets its own entry,
    // which the box now holds, the list gains it and the Bells count rises by one.
    Click(ToolbarButton(AudioFileFrm::kSaveAs));
    ASSERT_TRUE(theCatalogDb->IsInCatalog(half));
    SoundFileObj stored;
    ASSERT_TRUE(theCatalogDb->GetFileByPath(half, stored));
    EXPECT_EQ(box->record.fileId, stored.fileId);
    EXPECT_EQ(factory.list->Names(),
              (std::set<std::string>{"bell_a.wav", "bell_d.wav", "bell_d_half.wav"}));
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Bells", {}), before + 1);

    // Remove takes out only the new file's entry; bell_d.wav stays catalogued and listed, and the
    // count returns to before.
    Click(ToolbarButton(AudioFileFrm::kRemove));
    EXPECT_FALSE(theCatalogDb->IsInCatalog(half));
    EXPECT_TRUE(theCatalogDb->IsInCatalog(paths[1]));
    EXPECT_EQ(factory.list->Names(), (std::set<std::string>{"bell_a.wav", "bell_d.wav"}));
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Bells", {}), before);

    // The editor is closed and deferred deletes run before the cleanup below.
    box.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The files leave through the controller: the shared counts end as they began.
    for (const std::string& path : paths) {
        SoundFileObj file;
        if (theCatalogDb->GetFileByPath(path, file))
            theController->RemoveCatalogFile(file);
    }
    theController->ApplyCatalogChanges();
    // The factory is a local that ends with the test, so the controller is detached from it.
    theController->SetToolWindowFactory(nullptr);
}

// A name typed with a dot but without its type's extension ("Take 1.5") still makes a file
// the editor opens again: it stays in the window, not closed with an error.
TEST_P(EditorByInput, ASaveAsNameWithADotStaysOpenInTheWindow) {
    const struct {
        const char* typed;
        int filter; // 1 AIFF, 2 AU, 3 WAVE
        const char* saved;
    } cases[] = {{"Take 1.5", 3, "Take 1.5.wav"}, {"kick.wav", 1, "kick.wav.aiff"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Open(Tone());
        ShowActive();
        DragSelect(0.2, 0.6);
        QTest::keyClick(Window(), Qt::Key_Delete);
        // The typed name is queued with its filter; the saved name gets the filter's extension
        // whenever it does not already end in it: "Take 1.5" + .wav, "kick.wav" + .aiff.
        seams.paths.push_back({folder.Path(c.typed), c.filter});
        Click(ToolbarButton(AudioFileFrm::kSaveAs));
        // After the save the window must still be open with a mixer, pointing at the file with the
        // appended name, which exists.
        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
        ASSERT_NE(box->frame, nullptr);
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_NE(box->app.mixer, nullptr);
        EXPECT_EQ(box->record.path, folder.Path(c.saved));
        EXPECT_TRUE(FileExists(folder.Path(c.saved)));
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(EditorByInput, AnEditIsSavedByTheToolbarButtonAndByCtrlS) {
    enum Edit { kFadeButton, kDeleteButton, kDeleteKey };
    enum SaveBy { kToolbar, kCtrlS };
    const struct {
        const char* name;
        bool catalogued;
        Edit edit;
        SaveBy save;
    } cases[] = {
        {"fade, toolbar Save, in MyTambrel", true, kFadeButton, kToolbar},
        {"fade, Ctrl+S, in MyTambrel", true, kFadeButton, kCtrlS},
        {"Delete button, toolbar Save, not in MyTambrel", false, kDeleteButton, kToolbar},
        {"Delete key, Ctrl+S, not in MyTambrel", false, kDeleteKey, kCtrlS},
    };
    // Each case uses its own file, tone0.wav, tone1.wav and so on, so catalogued and uncatalogued
    // cases share neither a file nor an entry.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "tone" + std::to_string(n++) + ".wav";
        const std::string path = Tone(name);
        if (c.catalogued)
            Catalogue(path, false);
        const auto bytes = Bytes(path);
        Open(path);
        ShowActive();
        DragSelect(0.2, 0.6);
        // A drag from 0.2 to 0.6 of the width must select more than 800 frames, so the edit that
        // follows acts on a real selection.
        ASSERT_GT(box->app.SelectionFrameCount(false), 800);
        switch (c.edit) {
        case kFadeButton:
            answerDialog = [](QDialog& dialog) {
                static_cast<FadeDlg&>(dialog).SetLevels(100, 0);
                return int(QDialog::Accepted);
            };
            Click(View().Control(1039));
            break;
        case kDeleteButton:
            Click(View().Control(1036));
            break;
        case kDeleteKey:
            QTest::keyClick(Window(), Qt::Key_Delete);
            break;
        }
        // Each edit must show as the title's '*' before saving; the save must clear it, change the
        // file and leave it catalogued, even when it was not before.
        ASSERT_TRUE(Frame().windowTitle().contains('*')) << Frame().windowTitle().toStdString();
        if (c.save == kToolbar)
            Click(ToolbarButton(AudioFileFrm::kSave));
        else
            QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_NE(Bytes(path), bytes);
        EXPECT_FALSE(Frame().windowTitle().contains('*')) << Frame().windowTitle().toStdString();
        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
        EXPECT_TRUE(theCatalogDb->IsInCatalog(path));
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The writers take one or two channels; the editor holds a file of more folded to two. Its
// Save is a Save As, as for a format without a writer, offering the channels it holds.
TEST_P(EditorByInput, CtrlSOnAFileOfSixChannelsSavesThroughSaveAsInStereo) {
    // Six channels at 8000 Hz; the editor holds them folded to two.
    const std::string path = Sox("six.wav", "-r 8000 -c 6 -b 16");
    const auto bytes = Bytes(path);
    Open(path);
    ShowActive();
    DragSelect(0.2, 0.6);
    QTest::keyClick(Window(), Qt::Key_Delete);
    ASSERT_TRUE(box->modified);

    // Cancelled in the dialog: nothing is written, and the edit stays the user's.
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(seams.dialogs.size(), 1u);
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    EXPECT_TRUE(box->modified);
    EXPECT_EQ(Bytes(path), bytes);

    const std::string target = folder.Path("folded.wav");
    // With a target queued the second Ctrl+S writes it: a second dialog ran, the edit counts as
    // saved and the six-channel source keeps its bytes.
    seams.paths.push_back({target, 3});
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(seams.dialogs.size(), 2u);
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    EXPECT_FALSE(box->modified);
    EXPECT_EQ(Bytes(path), bytes);
    // sox must read the result without a message and report 2 channels, 8000 Hz and about 0.6 s,
    // the 1 s less the 0.4 s deleted.
    EXPECT_EQ(SoxReadMessages(target), "");
    EXPECT_EQ(CommandOutput("sox --i -c " + target), "2\n");
    EXPECT_EQ(CommandOutput("sox --i -r " + target), "8000\n");
    const double seconds = std::stod(CommandOutput("sox --i -D " + target));
    EXPECT_NEAR(seconds, 0.6, 0.02);
    EXPECT_TRUE(theCatalogDb->IsInCatalog(target));
}

TEST_P(EditorByInput, ATypedTempoIsKeptByEnterByLeavingTheFieldAndOnClose) {
    enum Finish { kEnter, kFocusOut, kNothing };
    const struct {
        const char* name;
        Finish finish;
    } cases[] = {{"Enter", kEnter}, {"click elsewhere", kFocusOut}, {"typed only", kNothing}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tone("tempo" + std::to_string(n++) + ".wav");
        Catalogue(path, false);
        Open(path);
        ShowActive();
        // A catalogued file with no tempo stored has bpm -1.
        EXPECT_EQ(box->record.bpm, -1);
        auto* tempo = qobject_cast<QComboBox*>(View().Control(1114));
        ASSERT_NE(tempo, nullptr);
        Click(tempo->lineEdit());
        // selectAll first so the typed 125 replaces the box's text instead of adding to it.
        tempo->lineEdit()->selectAll();
        for (const char ch : std::string("125"))
            QTest::keyClick(Window(), ch);
        // Three ways of finishing: Enter, a click on another field (1110), or nothing; in each the
        // fields must already read 125 and count as changed.
        if (c.finish == kEnter)
            QTest::keyClick(Window(), Qt::Key_Return);
        else if (c.finish == kFocusOut)
            Click(View().Control(1110));
        EXPECT_EQ(tempo->currentText(), "125");
        EXPECT_TRUE(View().FieldsChanged(box->record));
        SoundFileObj read = box->record;
        View().ReadFields(read);
        EXPECT_EQ(read.bpm, 125);
        // Closing asks to save; Yes stores the tempo in MyTambrel.
        seams.answers.push_back(MessageAnswer::Yes);
        // Yes is queued before the close, so the save question is answered Yes and the tempo must
        // be stored as 125.
        Frame().close();
        QCoreApplication::processEvents();
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_NE(seams.boxes[0].text.find("Do you want to save the changes"), std::string::npos);
        seams.boxes.clear();
        SoundFileObj stored;
        ASSERT_TRUE(theCatalogDb->GetFileByPath(path, stored));
        EXPECT_EQ(stored.bpm, 125);
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(EditorByInput, TheCorrectDcChoiceOfTheRecordDialogIsKeptOnlyOnStart) {
    Open(Tone());
    ShowActive();
    // Cancel runs first and leaves the setting as it was, so both cases start from this same
    // value, which the check of the checkbox's first state relies on.
    const bool before = GetSettingBool("CorrectDC");
    const struct {
        const char* name;
        const char* button;
        bool kept;
    } cases[] = {{"Cancel", "Cancel", false}, {"Start Recording", "Start Recording", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false, clicked = false;
        // Shows the dialog, waits for it to be exposed, lets the meters start, then clicks
        // checkbox 1047 and the named button at their centres; shown records that the box began at
        // the setting, clicked that it flipped and the dialog closed.
        answerDialog = [&](QDialog& dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return int(QDialog::Rejected);
            QCoreApplication::processEvents(); // the meters start once the dialog runs
            // This local box is the dialog's checkbox and hides the fixture's box inside the
            // lambda.
            auto* box = dialog.findChild<QCheckBox*>("1047");
            QPushButton* press = nullptr;
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == c.button)
                    press = b;
            if (box == nullptr || press == nullptr)
                return int(QDialog::Rejected);
            shown = box->isChecked() == before;
            QWindow* window = dialog.windowHandle();
            QTest::mouseClick(window, Qt::LeftButton, {}, box->mapTo(&dialog, box->rect().center()));
            QTest::mouseClick(window, Qt::LeftButton, {},
                              press->mapTo(&dialog, press->rect().center()));
            clicked = box->isChecked() != before && !dialog.isVisible();
            return dialog.result();
        };
        Click(View().Control(1305));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(clicked);
        // Only Start Recording keeps the flipped choice, in the setting and on the controller, and
        // only it starts recording; Stop after the loop ends it.
        EXPECT_EQ(GetSettingBool("CorrectDC"), c.kept ? !before : before);
        EXPECT_EQ(theController->CorrectDC, c.kept ? !before : before);
        EXPECT_EQ(box->app.PlayerState() == CAI_AudioPlayer::kRecording, c.kept);
    }
    box->app.Stop();
}

// The Record dialog, opened by its button, is titled as every other window of the program.
TEST_P(EditorByInput, TheRecordDialogCarriesTheProgramsTitle) {
    Open(Tone());
    ShowActive();
    std::string title, shownTitle;
    // Reads both the QDialog title and its native window's title once shown, then rejects;
    // dialogsRun counts this single run.
    answerDialog = [&](QDialog& dialog) {
        dialog.show();
        if (QTest::qWaitForWindowExposed(&dialog)) {
            title = dialog.windowTitle().toStdString();
            shownTitle = dialog.windowHandle()->title().toStdString();
        }
        return int(QDialog::Rejected);
    };
    Click(View().Control(1305));
    EXPECT_EQ(dialogsRun, 1);
    EXPECT_EQ(title, "Corvessa Tambrel");
    EXPECT_EQ(shownTitle, "Corvessa Tambrel");
}

TEST_P(EditorByInput, AtItsSmallestSizeNothingOverlapsOrFloatsOutside) {
    Open(Tone());
    ShowActive();
    ASSERT_NE(Frame().Tip().Window(), nullptr);
    // Asking for 1 × 1 leaves the frame at its minimum, which must still be wider than 1.
    Frame().resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_GT(Frame().width(), 1);
    // Progress at 40 makes the progress text and bar visible so they join the overlap checks.
    Frame().ShowProgress("Processing audio data:", 40);
    QCoreApplication::processEvents();
    // A picture of the smallest window is written for looking at; nothing in the test reads it
    // back.
    Frame().grab().save("/tmp/looks_editor_smallest.png");

    // The status bar: the progress text and bar, then the five panes, none over another,
    // and each pane's text whole.
    QStatusBar* bar = Frame().statusBar();
    std::vector<std::pair<std::string, QRect>> parts;
    // Only visible direct children named pane* or progress* are taken; every pair must be disjoint
    // and each must fit within the bar.
    for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && (child->objectName().startsWith("pane") ||
                                   child->objectName().startsWith("progress")))
            parts.push_back({child->objectName().toStdString(), child->geometry()});
    ASSERT_GE(parts.size(), 7u); // five panes, the progress text and its bar
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(bar->rect().contains(parts[i].second)) << parts[i].first;
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i].second.intersects(parts[j].second))
                << parts[i].first << " and " << parts[j].first;
    }
    // Panes 1 to kPaneCount - 1 each need text that is not empty and whose width in the label's
    // font fits its contents rect; pane 0 is left out of this check.
    for (int pane = 1; pane < AudioFileFrm::kPaneCount; ++pane) {
        auto* label = bar->findChild<QLabel*>(QString("pane%1").arg(pane));
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width());
    }
    // The form's controls stay whole inside the form, and the tip inside the window.
    for (QWidget* child : View().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) {
            EXPECT_TRUE(View().rect().contains(child->geometry()))
                << child->objectName().toStdString();
        }
    ASSERT_NE(Frame().Tip().Window(), nullptr);
    // The tip window's geometry is global, so the frame's rectangle is mapped to global
    // coordinates first.
    EXPECT_TRUE(QRect(Frame().mapToGlobal(QPoint(0, 0)), Frame().size())
                    .contains(Frame().Tip().Window()->geometry()));
    // Clears the progress shown above.
    Frame().ShowProgress("", 100);
}

// A Save or a Remove the catalog cannot take (its server gone) leaves the window as it knew
// the entry: the title, Remove and the pitch variations box, and the title's mark for a file
// MyTambrel is behind; the next Save, with the catalog back, keeps every stored sound row.
TEST_P(EditorByInput, ASaveTheCatalogCannotTakeKeepsWhatTheWindowKnewOfTheEntry) {
    const std::string path = Tone();
    // Catalogued with true, giving more than one sound row that must survive.
    Catalogue(path, true);
    int rows = 0;
    ASSERT_EQ(theCatalogDb->ReadSoundCount(path, rows), CatalogLookup::Found);
    ASSERT_GT(rows, 1);
    Open(path);
    ShowActive();
    auto* variations = qobject_cast<QCheckBox*>(View().Control(1358));
    ASSERT_TRUE(variations->isChecked());
    DragSelect(0.2, 0.6);
    QTest::keyClick(Window(), Qt::Key_Delete);
    ASSERT_EQ(Frame().windowTitle().toStdString(), "tone.wav* (in MyTambrel)");

    {
        // The failures last only while lost is alive: the Save inside this scope meets a catalog
        // that is gone, and Failed confirms at least one call failed.
        FailingCalls lost;
        lost.FailFrom("", 1, FailingCalls::kLost);
        QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_GT(lost.Failed(), 0);
    }
    // The window keeps its starred title, Remove enabled and the variations box checked, as before
    // the failed Save.
    EXPECT_EQ(Frame().windowTitle().toStdString(), "tone.wav* (in MyTambrel)");
    EXPECT_TRUE(Frame().CommandAction(AudioFileFrm::kRemove)->isEnabled());
    EXPECT_TRUE(variations->isChecked());
    // A Remove cut the same way leaves the entry, and the window saying so.
    {
        // The Remove in this scope fails the same way; the entry stays whole with its full row
        // count.
        FailingCalls lost;
        lost.FailFrom("", 1, FailingCalls::kLost);
        Click(ToolbarButton(AudioFileFrm::kRemove));
    }
    EXPECT_EQ(Frame().windowTitle().toStdString(), "tone.wav* (in MyTambrel)");
    EXPECT_TRUE(Frame().CommandAction(AudioFileFrm::kRemove)->isEnabled());
    int stored = 0;
    ASSERT_EQ(theCatalogDb->ReadSoundCount(path, stored), CatalogLookup::Found);
    EXPECT_EQ(stored, rows); // the old entry, whole

    // Back: the next Save stores the saved sound with all its variants, as the box says.
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(theCatalogDb->ReadSoundCount(path, stored), CatalogLookup::Found);
    EXPECT_EQ(stored, rows);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "tone.wav (in MyTambrel)");
    EXPECT_TRUE(box->catalogued);
}

// A catalogued file opened while its entry cannot be read claims nothing in its title, and
// its Save, once the catalog answers, keeps the stored texts and sound rows with the field
// the user typed meanwhile.
TEST_P(EditorByInput, AFileOpenedWhileTheCatalogCannotBeReadKeepsItsEntryOnSave) {
    const std::string path = Tone();
    Catalogue(path, true);
    SoundFileObj entry;
    ASSERT_EQ(theCatalogDb->ReadFileByPath(path, entry), CatalogLookup::Found);
    // Stored texts and the Bells category are set through the controller, so the later Save must
    // carry them over although the window never read them.
    entry.description = "stored description";
    entry.soundClass = 1;
    entry.category = "Bells";
    entry.notes = "stored notes";
    ASSERT_TRUE(theController->UpdateCatalogFile(entry, nullptr));
    int rows = 0;
    ASSERT_EQ(theCatalogDb->ReadSoundCount(path, rows), CatalogLookup::Found);
    ASSERT_GT(rows, 1);

    {
        FailingCalls refused;
        // Every catalog call whose text contains WHERE FILE_NAME fails during Open alone, so the
        // entry cannot be read: the title claims nothing, Remove is off and the notes box is
        // empty.
        refused.FailEach("WHERE FILE_NAME");
        Open(path);
    }
    ShowActive();
    EXPECT_EQ(Frame().windowTitle().toStdString(), "tone.wav");
    EXPECT_FALSE(Frame().CommandAction(AudioFileFrm::kRemove)->isEnabled());
    auto* notes = qobject_cast<QLineEdit*>(View().Control(1292));
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(notes->text().isEmpty());
    Click(notes);
    // Notes are typed while the entry is unknown, then the sound is edited and saved with the
    // catalog answering again.
    QTest::keyClicks(notes, "typed");
    DragSelect(0.2, 0.6);
    QTest::keyClick(Window(), Qt::Key_Delete);
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();

    SoundFileObj saved;
    ASSERT_EQ(theCatalogDb->ReadFileByPath(path, saved), CatalogLookup::Found);
    // The stored description and category survive, the typed notes replace the stored ones, the
    // row count is unchanged, and the description box then shows the stored text.
    EXPECT_EQ(saved.description, "stored description");
    EXPECT_EQ(saved.category, "Bells");
    EXPECT_EQ(saved.notes, "typed");
    int stored = 0;
    ASSERT_EQ(theCatalogDb->ReadSoundCount(path, stored), CatalogLookup::Found);
    EXPECT_EQ(stored, rows);
    EXPECT_EQ(Frame().windowTitle().toStdString(), "tone.wav (in MyTambrel)");
    EXPECT_EQ(View().Control(1110)->property("text").toString().toStdString(),
              "stored description");
}

INSTANTIATE_TEST_SUITE_P(Catalog, EditorByInput, testing::Values(Engine::SQLite), EngineName);

} // namespace
