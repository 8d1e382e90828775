// The model's edits as a user meets them: what the display shows afterwards, the waveform's
// own menu, an edit that runs out of memory and a reopen that fails.
#include <QApplication>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "editor/model/audio_file_editor.h"
#include "editor/toolkit/host_window.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/audio/engine/hand_clock_fixture.h"
#include "tests/editor/failing_allocations.h"
#include "tests/editor/menu_answer.h"
#include "tests/support/sox_files.h"

namespace {

// Frames per second of every sound made here: one second is 8000 frames, and kRate / 4 is the 2000
// frames of a quarter second.
constexpr int kRate = 8000;

// Notes the op of each context-menu command it is told of, in order. The menu test checks this
// list and the shown track's length separately, so the notice and the edit are each checked on
// their own.
class MenuEditor : public EP_AudioFileEditor {
public:
    void OnContextCommand(int op) override { commands.push_back(op); }
    // Cleared before each menu round, so it holds only that round's commands.
    std::vector<int> commands;
};

// Every track's samples, to compare a file before and after.
std::vector<std::vector<float>> Samples(const EP_AudioFileEditor& editor) {
    // One vector per track, in track order; two results compare equal only when every track has
    // the same length and the same values.
    std::vector<std::vector<float>> all;
    for (int t = 0; t < editor.mixer->TrackCount(); ++t) {
        CAP_SampleTrack* track = editor.mixer->Track(t);
        // Sized from the track's frame count and read from frame 0, so the whole track is copied.
        std::vector<float> samples(static_cast<std::size_t>(track->TotalFrames()));
        // An emptied track skips ReadFrames, so no read is made into the data pointer of an empty
        // vector.
        if (!samples.empty())
            track->ReadFrames(samples.data(), static_cast<int>(samples.size()), 0);
        all.push_back(std::move(samples));
    }
    return all;
}

class EditorRefreshTest : public HandClockTest {
protected:
    // Every editor shares the clipboard, and it outlives them, so it is freed after each test;
    // otherwise a copy from one test would still be there for the next one's Paste or Mix.
    ~EditorRefreshTest() override { EP_AudioFileEditor::FreeClipboard(); }

    // A one-second stereo tone (two channels and the mix track) in a host 400 pixels wide.
    void OpenTone(double seconds = 1.0) {
        const std::string path = folder.Path("tone.wav");
        // sox writes 16-bit samples at kRate with one sine per channel, so the default second
        // gives 8000 frames. An ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(RunSox("-n -r " + std::to_string(kRate) + " -c 2 -b 16 " + path + " synth " +
                           std::to_string(seconds) + " sine 440 sine 300"));
        ASSERT_TRUE(editor.Open(path)) << editor.errorText;
        // The host is sized before Attach, so the waveform starts at the host's 400 pixels: 400
        // pixels a second for a one-second tone.
        host.resize(400, 200);
        ASSERT_TRUE(editor.Attach(&host, 400, 200, false, 1.0, nullptr, nullptr));
    }
    // SetCursor takes a start and a length, so the end becomes end − start: Select(0.25, 0.5)
    // selects 0.25 s.
    void Select(double start, double end) { editor.SetCursor(start, end - start, 0); }
    // After any change of length the ruler must span exactly the new duration and lie over the
    // waveform, at the same x and with the same width.
    void ExpectAxisFollows() {
        const CGP_MultiTrackDisplayAxis* axis = editor.display->timeAxis;
        EXPECT_DOUBLE_EQ(axis->rangeEnd, editor.GetDuration());
        EXPECT_EQ(axis->width, editor.waveform->width);
        EXPECT_EQ(axis->x, editor.waveform->x);
    }

    // Declared before the editor, so these outlive it: members are destroyed in reverse order, the
    // editor first.
    TempFolder folder;
    FakeUiSeams seams;
    CGN_Wnd host;
    MenuEditor editor;
};

TEST_F(EditorRefreshTest, WaveformAndTimeAxisFollowEveryChangeOfLength) {
    // Each case is one edit and what the display must show afterwards; the width is the new
    // duration times the 1600 pixels a second set by the two ZoomIn calls.
    struct Case {
        const char* name;
        void (*edit)(EP_AudioFileEditor&);
        double duration;
        int width; // the zoom (pixels per second) stays
    };
    // The lambdas select and then edit, joined by the comma operator. Trim keeps 0.1 s, whose 160
    // pixels at this zoom would be narrower than the host, so the expected width is the host's
    // 400. Undoing a cut gives back 1.0 s and 1600 pixels.
    const Case cases[] = {
        {"cut half", [](EP_AudioFileEditor& e) { e.SetCursor(0.0, 0.5, 0), e.Cut(); }, 0.5, 800},
        {"delete a quarter", [](EP_AudioFileEditor& e) { e.SetCursor(0.5, 0.25, 0), e.Delete(); },
         0.75, 1200},
        {"insert 2 s of silence", [](EP_AudioFileEditor& e) { e.InsertSilence(2.0); }, 3.0, 4800},
        {"trim to a tenth", [](EP_AudioFileEditor& e) { e.SetCursor(0.2, 0.1, 0), e.Trim(); }, 0.1,
         400},
        {"undo a cut", [](EP_AudioFileEditor& e) { e.SetCursor(0.0, 0.5, 0), e.Cut(), e.Undo(); },
         1.0, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts afresh: the clipboard is freed and the model torn down and reopened, so
        // a cut in one case leaves nothing behind for the next.
        EP_AudioFileEditor::FreeClipboard();
        editor.Teardown();
        OpenTone();
        editor.ZoomIn();
        editor.ZoomIn();
        // Two zoom steps take 400 pixels to 1600; the expected widths rest on this.
        ASSERT_EQ(editor.waveform->width, 1600);
        c.edit(editor);
        EXPECT_NEAR(editor.GetDuration(), c.duration, 1e-9);
        EXPECT_EQ(editor.waveform->width, c.width);
        ExpectAxisFollows();
    }
}

TEST_F(EditorRefreshTest, GrowingWhileRecordingKeepsThePixelWidthAndTheAxisFollows) {
    OpenTone();
    // The cursor at 0.9 s, with no selection, is where recording starts.
    editor.SetCursor(0.9, 0.0, 0);
    editor.Record(0.0f, 0.0f);
    ASSERT_EQ(editor.PlayerState(), CAI_AudioPlayer::kRecording);
    // Grow takes the file to 2.0 s while recording. The waveform keeps its 400 pixels instead of
    // the zoom, which would have given 800.
    editor.Grow();
    EXPECT_NEAR(editor.GetDuration(), 2.0, 1e-9);
    EXPECT_EQ(editor.waveform->width, 400);
    ExpectAxisFollows();
    // The recording is stopped before the fixture is destroyed.
    editor.Stop();
}

TEST_F(EditorRefreshTest, AnEmptiedFileShowsNothingAndStillAnswers) {
    OpenTone();
    // Selecting the whole duration and deleting it leaves a track of zero frames.
    editor.SetCursor(0.0, editor.GetDuration(), 0);
    editor.Delete();
    EXPECT_EQ(editor.ShownTrack()->TotalFrames(), 0);
    EXPECT_DOUBLE_EQ(editor.display->timeAxis->rangeEnd, 0.0);
    // Zooming, updating the info and painting must all return normally on a file of zero frames.
    editor.ZoomIn();
    editor.ZoomOut();
    editor.UpdateInfo();
    QImage image(400, 200, QImage::Format_RGB32);
    host.PaintBuffer(QRect(0, 0, 400, 200));
    // With no frames there is nothing to play, but the delete can still be undone, and the undo
    // brings back all 8000 frames.
    EXPECT_FALSE(editor.IsOperationAllowed(kOpPlay));
    EXPECT_TRUE(editor.IsOperationAllowed(kOpUndo));
    editor.Undo();
    EXPECT_EQ(editor.ShownTrack()->TotalFrames(), kRate);
}

TEST_F(EditorRefreshTest, TheWaveformsMenuRunsItsCommandsAndTellsTheOwner) {
    OpenTone();
    // A clipboard at twice the rate: the menu's Paste converts it, as the button does.
    {
        // A second editor makes 0.5 s at twice kRate, attaches with no host and copies it all. Its
        // block ends before the menu runs, so the clipboard outlives the editor that filled it.
        MenuEditor other;
        other.CreateNew(1, 2 * kRate, 0.5);
        ASSERT_TRUE(other.Attach(nullptr, 400, 200, false, 1.0, nullptr, nullptr));
        other.SetCursor(0.0, 0.5, 0);
        other.Copy();
    }
    struct Case {
        int item;
        int op;
        std::int64_t frames; // of the shown track afterwards
    };
    // With 0.25–0.5 s selected, Delete leaves 8000 − 2000 = 6000 frames. Paste replaces those 2000
    // frames by 0.5 s brought to 8000 a second, which is 4000 frames, giving 10000. Select All and
    // Zoom In change no frames.
    const Case cases[] = {
        {4, kOpDelete, kRate - kRate / 4}, // delete 0.25 s
        {2, kOpPaste, kRate + kRate / 4},  // 0.25 s replaced by 0.5 s at half its rate
        {6, kOpSelectAll, kRate},
        {8, kOpZoomIn, kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Every round reselects 0.25–0.5 s, because the previous round's edit and its undo may
        // have moved the selection.
        Select(0.25, 0.5);
        editor.commands.clear();
        AnswerMenu(c.item);
        // The click is at 0.3 s, inside the selection, 20 pixels down. The waveform's local point
        // is turned into window coordinates, which OnContextMenu takes.
        int px = editor.waveform->TimeToX(0.3), py = 20;
        editor.waveform->LocalToWindow(px, py);
        editor.window->OnContextMenu(px, py);
        EXPECT_EQ(editor.commands, std::vector<int>{c.op});
        EXPECT_EQ(editor.ShownTrack()->TotalFrames(), c.frames);
        if (c.op == kOpSelectAll) {
            EXPECT_DOUBLE_EQ(editor.waveform->selectionEnd, editor.GetDuration());
        }
        if (c.op == kOpZoomIn) {
            // Zoom In from 400 pixels a second doubles the width to 800.
            EXPECT_EQ(editor.waveform->width, 800);
        }
        // Every step the round added is undone, so the next round starts from the one-second tone.
        while (editor.history->CanUndo())
            editor.Undo();
    }
    // Dismissing the menu runs nothing.
    editor.commands.clear();
    // −1 makes the fake menu answer as dismissed.
    AnswerMenu(-1);
    editor.window->OnContextMenu(100, 20);
    EXPECT_TRUE(editor.commands.empty());
}

TEST_F(EditorRefreshTest, AnEditThatRunsOutOfMemoryLeavesTheFileAsItWas) {
    OpenTone(0.5);
    {
        // The clipboard is at twice the editor's rate and 0.3 s long, so Paste and Mix must
        // convert it, which adds allocations that can fail.
        MenuEditor other;
        other.CreateNew(2, 2 * kRate, 0.3);
        ASSERT_TRUE(other.Attach(nullptr, 400, 200, false, 1.0, nullptr, nullptr));
        other.SetCursor(0.0, 0.3, 0);
        other.Copy();
    }
    // An earlier edit stays undoable whatever happens to a later one.
    editor.AdjustVolume(0.5);
    struct Case {
        const char* name;
        void (*edit)(EP_AudioFileEditor&);
    };
    const Case cases[] = {
        {"paste with conversion", [](EP_AudioFileEditor& e) { e.Paste(true); }},
        {"mix", [](EP_AudioFileEditor& e) { e.Mix(true, 50, 50); }},
        {"fade", [](EP_AudioFileEditor& e) { e.Fade(0.0, 1.0); }},
        {"cut", [](EP_AudioFileEditor& e) { e.Cut(); }},
        {"insert silence", [](EP_AudioFileEditor& e) { e.InsertSilence(0.7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0;
        // n is the allocation to fail, counted from the start of the edit. It rises by 1 + n / 8:
        // 0, 1, …, 8, 10, 12, 14, 16, 19, …, so every early allocation is tried and later ones
        // about an eighth apart. The loop ends once an edit runs without reaching the armed
        // failure.
        for (std::int64_t n = 0;; n += 1 + n / 8) {
            Select(0.1, 0.3);
            // The snapshot and the undo count are taken before arming, so their own allocations
            // cannot be the one that fails.
            const auto before = Samples(editor);
            const std::size_t undoable = editor.history->undoList.size();
            seams.boxes.clear();
            FailAllocationAfter(n);
            c.edit(editor);
            const bool failed = AllocationFailed();
            // Disarmed at once, before any check, so the test's own allocations cannot trip the
            // armed failure.
            FailAllocationAfter(-1);
            if (seams.boxes.empty()) {
                // The edit ran to its end (a failure it could do without, or none): take it
                // back for the next round.
                EXPECT_EQ(editor.history->undoList.size(), undoable + 1);
                editor.Undo();
                EXPECT_EQ(Samples(editor), before);
                // Nothing failed means n lay past the edit's last allocation. A failure the edit
                // worked around goes on to the next n.
                if (!failed)
                    break;
                continue;
            }
            ++failures;
            SCOPED_TRACE(n);
            // A failed edit shows exactly one box, with this caption and icon, and leaves the
            // samples, the undo list and the ruler as they were.
            ASSERT_EQ(seams.boxes.size(), 1u);
            EXPECT_EQ(seams.boxes[0].caption, "Not Enough Memory");
            EXPECT_EQ(seams.boxes[0].icon, MessageIcon::Exclamation);
            ASSERT_EQ(Samples(editor), before);
            EXPECT_EQ(editor.history->undoList.size(), undoable);
            EXPECT_NEAR(editor.display->timeAxis->rangeEnd, editor.GetDuration(), 1e-9);
        }
        // More than three failing rounds shows that the sweep reached inside the edit, not only
        // its first allocations.
        EXPECT_GT(failures, 3);
    }
    // The volume change made before the cases must still be undoable, after all the failed edits
    // and the undos of the finished ones.
    EXPECT_TRUE(editor.history->CanUndo());
}

// Memory that runs out while a sound's samples are made (a long new file, a long file opened
// or reopened after a save) leaves a model that says why and shows nothing.
TEST_F(EditorRefreshTest, SamplesThatDoNotFitInMemoryAreAnErrorNotACrash) {
    const std::string path = folder.Path("long.wav");
    // Five seconds of stereo at 8000 a second: 40000 frames a channel, long enough for Attach to
    // report progress at least six times.
    ASSERT_TRUE(RunSox("-n -r 8000 -c 2 -b 16 " + path + " synth 5 sine 440"));
    const struct {
        const char* name;
        // Builds the model before Attach. CreateNew's result is not used; the comma operator makes
        // the lambda yield true.
        std::function<bool(EP_AudioFileEditor&)> make; // before Attach
    } cases[] = {
        {"new file", [](EP_AudioFileEditor& e) { return e.CreateNew(2, 8000, 5.0), true; }},
        {"opened file", [&](EP_AudioFileEditor& e) { return e.Open(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The allocation after the first, third or sixth progress report fails, so the failure
        // lands at different stages of making the samples.
        for (const int failingCall : {1, 3, 6}) {
            SCOPED_TRACE(failingCall);
            EP_AudioFileEditor made;
            ASSERT_TRUE(c.make(made));
            // The next allocation after the chosen progress report fails: one for samples.
            struct Progress {
                // Reaches the callback through its void* user pointer and counts the calls made
                // during the one Attach.
                int calls = 0, failingCall = 0;
            } progress{0, failingCall};
            // Without captures the lambda converts to the plain function pointer Attach takes.
            // Returning true lets the work go on, so the failure comes from the allocation, not
            // from a cancel.
            auto report = [](void* user, const char*, int) {
                auto* p = static_cast<Progress*>(user);
                if (++p->calls == p->failingCall)
                    FailAllocationAfter(0);
                return true;
            };
            bool attached = true;
            // Attach must handle the failure itself and return false instead of throwing. The flag
            // is read before the failure is disarmed.
            EXPECT_NO_THROW(attached = made.Attach(&host, 400, 200, false, 1.0, report, &progress));
            const bool failed = AllocationFailed();
            FailAllocationAfter(-1);
            // The chosen report must come before the last allocation; otherwise the case proves
            // nothing.
            ASSERT_TRUE(failed);
            EXPECT_FALSE(attached);
            EXPECT_EQ(made.errorText, "There is not enough memory for the audio data of this sound.");
            EXPECT_EQ(made.window, nullptr);
            // With no samples, none of these operations may be offered.
            for (int op : {kOpPlay, kOpCut, kOpPaste, kOpFade, kOpRecord})
                EXPECT_FALSE(made.IsOperationAllowed(op)) << op;
        }
    }
    // Memory back, the same sounds are made whole.
    EP_AudioFileEditor fresh;
    // With the failure disarmed, 5 s at 8000 a second is made whole: 40000 frames.
    fresh.CreateNew(2, 8000, 5.0);
    ASSERT_TRUE(fresh.Attach(&host, 400, 200, false, 1.0, nullptr, nullptr));
    EXPECT_EQ(fresh.ShownTrack()->TotalFrames(), 40000);
}

TEST_F(EditorRefreshTest, AFailedReopenSaysSoAndLeavesNoHalfModel) {
    OpenTone();
    // The path is in the test folder but was never written, so the reopen fails.
    EXPECT_FALSE(editor.Reopen(folder.Path("gone.wav"), nullptr, nullptr));
    EXPECT_EQ(editor.errorText, "Could not reopen target file");
    EXPECT_EQ(editor.window, nullptr);
    // The failed reopen drops both the window and the mixer, so nothing of the old model is left.
    EXPECT_EQ(editor.mixer, nullptr);
    for (int op : {kOpPlay, kOpCut, kOpPaste, kOpFade, kOpRecord, kOpFindSimilarSounds})
        EXPECT_FALSE(editor.IsOperationAllowed(op)) << op;
}

} // namespace
