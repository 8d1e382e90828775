/*
 * Holds one sound being edited: the buffer, stream and decoder that read its file, the
 * EP_SampleMixer whose tracks hold the samples, the edit history, the player, and a window with a
 * multi-track display and the shown track's waveform. Open or CreateNew builds the model, Attach
 * loads or fills the samples and adds the history, player and graphics, and Teardown frees
 * everything in dependency order; Reopen runs all three. Transport calls keep three pause flags so
 * that Pause can resume the same mode. Most view changes end by refreshing the scroll bars and the
 * OnInfo fields. The sample clipboard is a single process-wide array.
 */
#include "editor/model/audio_file_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "audio/engine/audio_encoder.h"
#include "audio/engine/heap_release.h"
#include "audio/engine/replacing_file.h"
#include "audio/general_helpers.h"
#include "audio/sound_error.h"
#include "editor/model/editor_canvas.h"
#include "editor/model/editor_sample_mixer.h"

namespace {

// The storage behind theSampleClipboard, zero-initialised so every slot starts empty.
std::array<CAP_SampleTrack*, kSampleClipboardSlots> clipboardSlots{};

// Playing within this of the end starts again from the beginning.
constexpr double kRewindMargin = 0.01;
// Silence of a new file is made in pieces of this many frames.
constexpr std::int64_t kSilencePiece = 1000;
// Frames read from the mixer per encoder write in SaveTo.
constexpr int kSaveFrames = 2048;
const char kNoMemoryForSamples[] = "There is not enough memory for the audio data of this sound.";

// Rounds to the nearest frame: 1.5 s at 44100 Hz is 66150 frames, while 0.00001 s at 44100 Hz
// rounds to 0.
std::int64_t RoundFrames(double rate, double seconds) {
    return std::llround(rate * seconds);
}

// Formats into a 64-character buffer and truncates anything longer. The overload is picked by the
// argument's type, so the format's conversion must match it, such as %.2f for double and %lld for
// long long.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Printf(const char* format, long long value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

CAP_SampleTrack** theSampleClipboard = nullptr;

// The first editor points the global clipboard at the static slots; later editors find it already
// set and leave it alone.
EP_AudioFileEditor::EP_AudioFileEditor() {
    if (theSampleClipboard == nullptr)
        theSampleClipboard = clipboardSlots.data();
}

EP_AudioFileEditor::~EP_AudioFileEditor() {
    Teardown();
}

// Deletes tracks held in the clipboard slots and nulls those slots, so the paste check on slot 0
// sees an empty clipboard. It returns at once if no editor has set up the clipboard.
void EP_AudioFileEditor::FreeClipboard() {
    if (theSampleClipboard == nullptr)
        return;
    for (int i = 0; i < kSampleClipboardSlots - 1; ++i) {
        delete theSampleClipboard[i];
        theSampleClipboard[i] = nullptr;
    }
}

void EP_AudioFileEditor::Teardown() {
    // Read before anything is reset, since the resets below would always make it false.
    const bool hadSound = mixer != nullptr || history != nullptr;
    // The waveforms are viewers of the mixer's tracks and the player reads the mixer: both
    // go before it.
    if (window != nullptr)
        window->DeleteChildren();
    // These are not owners here. Clearing them before the window goes makes the null checks in
    // later calls skip the graphics.
    display = nullptr;
    waveform = nullptr;
    window.reset();
    // The player and the history both use the mixer, so both go before it.
    player.reset();
    history.reset();
    mixer.reset();
    // The decoder reads inputStream, which reads fileBuffer, which wraps fileBufferStorage_, so
    // they are freed in that order.
    decoder.reset();
    tags.reset();
    inputStream.reset();
    fileBuffer.reset();
    fileBufferStorage_.reset();
    // The sound's memory goes back to the system now, not when the heap next shrinks.
    if (hadSound)
        ReturnFreedSoundMemory();
}

bool EP_AudioFileEditor::Open(const std::string& filePath) {
    errorText.clear();
    // The read chain is built anew on each call. On a failure the parts already made stay until
    // Teardown, and path is left unchanged.
    fileBufferStorage_ = std::make_unique<char[]>(kFileBufferBytes);
    fileBuffer = std::make_unique<CUP_FileBuffer>(fileBufferStorage_.get(), kFileBufferBytes);
    inputStream = std::make_unique<std::istream>(fileBuffer.get());
    const std::string extension = GetFileExtension(filePath);
    // The size is measured by path before the buffer opens and handed to the decoder.
    const std::int64_t size = GetFileSize(filePath);
    if (!fileBuffer->Open(filePath.c_str(), std::ios::in | std::ios::binary)) {
        errorText =
            fileBuffer->OpenError().empty() ? "Could not open file" : fileBuffer->OpenError();
        return false;
    }
    decoder = std::make_unique<CAP_AudioDecoder>(inputStream.get(), size, extension.c_str(), true);
    // A decoder with a non-empty error text counts as failed, even though it was constructed.
    if (!decoder->ErrorText().empty()) {
        errorText = decoder->ErrorText();
        return false;
    }
    path = filePath;
    // The mixer takes the decoder's channels and rate but holds no samples until Attach loads
    // them.
    mixer = std::make_unique<EP_SampleMixer>(decoder->channels, decoder->rate, this, true);
    tags = std::make_unique<AudioFileTags>();
    decoder->CopyChunksTo(*tags);
    return true;
}

void EP_AudioFileEditor::CreateNew(int channels, int sampleRate, double seconds) {
    mixer = std::make_unique<EP_SampleMixer>(channels, sampleRate, this, true);
    // Mono gets one track; any other count gets one track more than its channels, so stereo gets
    // 3. Attach shows the last one.
    mixer->SetTrackCount(mixer->channels == 1 ? 1 : mixer->channels + 1);
    tags = std::make_unique<AudioFileTags>();
    newFileSeconds = seconds;
    // With no decoder, Attach fills the tracks with newFileSeconds of silence instead of decoding.
    decoder.reset();
}

bool EP_AudioFileEditor::Attach(CGN_Wnd* hostWindow, int width, int height, bool removeDcOffset,
                                double pitchRatio, CAP_ProgressCallback progress, void* userData) {
    // Fails when neither Open nor CreateNew has made a mixer.
    if (mixer == nullptr)
        return false;
    host = hostWindow;
    mixer->SetRemoveDcOffset(removeDcOffset);
    // The requested rate is the mixer's rate times the ratio, rounded; at 44100 Hz a ratio of 1.0
    // asks PitchForRate for 44100.
    mixer->SetPitch(mixer->PitchForRate(static_cast<int>(std::lround(mixer->rate * pitchRatio))));
    shownTrack = mixer->TrackCount() - 1;
    errorText.clear();
    // The samples are nearly all the memory a sound takes (half an hour at 96000 Hz in
    // stereo is 2 GB): a sound they do not fit is not shown, as an edit that does not fit is
    // not made, and the program goes on.
    try {
        if (decoder != nullptr) {
            if (!mixer->LoadFrom(*decoder, progress, userData))
                return false;
        } else {
            // Each track gets rate × seconds zero frames: 2 s at 44100 Hz is 88200 frames,
            // inserted as 88 pieces of 1000 and a last piece of 200.
            const std::int64_t perTrack = RoundFrames(mixer->rate, newFileSeconds);
            const int count = mixer->TrackCount();
            const std::vector<float> zeros(kSilencePiece, 0.0f);
            for (int t = 0; t < count; ++t) {
                CAP_SampleTrack* track = mixer->Track(t);
                for (std::int64_t done = 0; done < perTrack;) {
                    const std::int64_t piece = std::min(kSilencePiece, perTrack - done);
                    track->InsertSamples(zeros.data(), piece, done, 1);
                    done += piece;
                    // Progress covers all tracks together: with 3 tracks of 88200 frames,
                    // finishing track 0 reports 100·88200/264600 ≈ 33.
                    if (progress != nullptr)
                        progress(userData, "Creating audio data:",
                                 static_cast<int>(
                                     std::lround(100.0 * (done + perTrack * t) /
                                                 (static_cast<double>(perTrack) * count))));
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure leaves the model without history, player or graphics; errorText
        // names memory and the caller decides what comes next.
        errorText = kNoMemoryForSamples;
        return false;
    } catch (const std::length_error&) {
        errorText = kNoMemoryForSamples;
        return false;
    }
    // Made only after the samples are in, so a failed load leaves these null and the transport and
    // view calls do nothing.
    history = std::make_unique<EditHistory>(mixer.get(), theSampleClipboard);
    player = std::make_unique<CAI_AudioPlayer>(mixer.get(), mixer.get());
    window = std::make_unique<EP_Window>(hostWindow, width, height, this);
    window->EnableTicks(true);
    display =
        new CGP_MultiTrackDisplay(window.get(), window.get(), 0, 0, width, height, mixer.get());
    display->SetAnchors(true, true, true, true);
    // One track fills the room above the time axis, and follows the window's size.
    display->SetTrackHeight(height - CGP_MultiTrackDisplay::kTimeAxisHeight, true);
    display->ShowTrack(shownTrack, true);
    waveform = display->GetWaveform(shownTrack);
    UpdateScrollBars();
    UpdateInfo();
    return true;
}

bool EP_AudioFileEditor::Reopen(const std::string& filePath, CAP_ProgressCallback progress,
                                void* userData) {
    // Host, window size and the DC setting are saved before Teardown frees the objects that hold
    // them; with no window the size is 0 × 0.
    CGN_Wnd* const keptHost = host;
    const int width = window != nullptr ? window->width : 0;
    const int height = window != nullptr ? window->height : 0;
    const bool removeDc = mixer != nullptr && mixer->RemovesDcOffset();
    Teardown();
    // A model left without its graphics is no success, whatever Open said.
    if (!Open(filePath) || !Attach(keptHost, width, height, removeDc, 1.0, progress, userData)) {
        // A second Teardown clears whatever part Open or Attach did build, and errorText is
        // replaced by one generic message.
        Teardown();
        errorText = "Could not reopen target file";
        return false;
    }
    return true;
}

bool EP_AudioFileEditor::SaveTo(const std::string& filePath, int channels, int sampleRate,
                                int fileType, int compression, CAP_ProgressCallback progress,
                                void* userData) {
    errorText.clear();
    CAP_SampleTrack* track = ShownTrack();
    // Saving needs a mixer and a shown track; the track's frame count drives the progress figure.
    if (mixer == nullptr || track == nullptr) {
        errorText = "Error occured while writing audio data";
        return false;
    }
    // Success rests on Commit at the end; an encoder error calls Discard instead.
    ReplacingFile file;
    if (!file.Open(filePath)) {
        errorText = "Couldn't write to file '" + filePath + "'";
        return false;
    }
    std::ostream& stream = file.Stream();
    const std::int64_t total = track->TotalFrames();
    try {
        auto encoder = std::make_unique<CAP_AudioEncoder>(&stream, channels, sampleRate,
                                                          compression, fileType, track->duration,
                                                          mixer->channels, mixer->rate, tags.get());
        // Holds kSaveFrames interleaved frames at the mixer's channel count, so 4096 floats in
        // stereo.
        std::vector<float> frames(static_cast<std::size_t>(kSaveFrames) * mixer->channels);
        std::int64_t position = 0;
        // Ends when ReadFrames gives less than one frame or the stream goes bad; position moves on
        // by the frames actually read.
        while (stream.good()) {
            const int read = mixer->ReadFrames(frames.data(), kSaveFrames, position);
            if (read < 1)
                break;
            encoder->WriteFrames(frames.data(), read, position);
            position += read;
            if (progress != nullptr)
                progress(userData, "Saving audio data:",
                         static_cast<int>(
                             std::lround(100.0 * position / std::max<std::int64_t>(total, 1))));
        }
        encoder.reset();
    } catch (const SoundError& error) {
        // A writer that refuses the settings or the stream: the target stays as it was.
        errorText = error.what();
        file.Discard();
        return false;
    }
    // A final 100 is reported even when the loop ended early.
    if (progress != nullptr)
        progress(userData, "", 100);
    // A failed stream or a failed Commit both give the generic message; only a SoundError passes
    // on its own text.
    if (stream.fail() || !file.Commit()) {
        errorText = "Error occured while writing audio data";
        return false;
    }
    return true;
}

CAP_SampleTrack* EP_AudioFileEditor::ShownTrack() const {
    return mixer != nullptr ? mixer->Track(shownTrack) : nullptr;
}

int EP_AudioFileEditor::PlayerState() const {
    return player != nullptr ? player->GetState() : CAI_AudioPlayer::kIdle;
}

double EP_AudioFileEditor::GetDuration() const {
    return mixer != nullptr ? mixer->duration : 0.0;
}

// Strict: an empty or reversed range counts as no selection.
bool EP_AudioFileEditor::HasSelection() const {
    return waveform != nullptr && waveform->selectionStart < waveform->selectionEnd;
}

// Without a selection, the start is frame 0 when the whole file is wanted, otherwise the cursor's
// frame; a cursor at 2.5 s at 48000 Hz gives 120000.
std::int64_t EP_AudioFileEditor::SelectionStartFrame(bool wholeFileIfNone) const {
    if (waveform == nullptr || mixer == nullptr)
        return 0;
    if (HasSelection())
        return RoundFrames(mixer->rate, waveform->selectionStart);
    return wholeFileIfNone ? 0 : RoundFrames(mixer->rate, waveform->cursorTime);
}

std::int64_t EP_AudioFileEditor::SelectionFrameCount(bool wholeFileIfNone) const {
    if (waveform == nullptr || mixer == nullptr)
        return 0;
    // Both ends are rounded on their own: 1.0–1.5 s at 44100 Hz gives 66150 − 44100 = 22050
    // frames.
    const std::int64_t count = RoundFrames(mixer->rate, waveform->selectionEnd) -
                               RoundFrames(mixer->rate, waveform->selectionStart);
    if (count > 0)
        return count;
    return wholeFileIfNone ? RoundFrames(mixer->rate, GetDuration()) : 0;
}

std::int64_t EP_AudioFileEditor::CursorFrame() const {
    if (waveform == nullptr || mixer == nullptr)
        return 0;
    return RoundFrames(mixer->rate, waveform->cursorTime);
}

std::array<std::int32_t, 4> EP_AudioFileEditor::GetViewState() const {
    if (waveform == nullptr)
        return {0, 0, 0, 0};
    // The two frame values are narrowed to 32 bits; an empty selection gives the cursor's frame
    // and a count of 0.
    return {waveform->x, waveform->width, static_cast<std::int32_t>(SelectionStartFrame(false)),
            static_cast<std::int32_t>(SelectionFrameCount(false))};
}

bool EP_AudioFileEditor::IsWritableFormat() const {
    if (decoder == nullptr)
        return true;
    const int kind = decoder->compressionKind;
    return kind == 2 || kind == 3 || (kind >= 16 && kind <= 20);
}

bool EP_AudioFileEditor::IsOperationAllowed(int op) const {
    // Every answer comes from the player's state, the selection, the format and the pause flags,
    // all read fresh on each call.
    const int state = PlayerState();
    const bool idle = state == CAI_AudioPlayer::kIdle;
    const bool playing = state == CAI_AudioPlayer::kPlaying;
    const bool recording = state == CAI_AudioPlayer::kRecording;
    const bool writable = IsWritableFormat();
    const bool selection = HasSelection();
    const bool audio = waveform != nullptr && waveform->width >= 1;
    const CAP_SampleTrack* track = ShownTrack();
    const std::int64_t frames = track != nullptr ? track->TotalFrames() : 0;
    const bool paused = pausedPlay || pausedLoop || pausedRecord;
    const bool clipboard = theSampleClipboard != nullptr && theSampleClipboard[0] != nullptr;
    switch (op) {
    case kOpUndo:
        return idle && history != nullptr && history->CanUndo();
    case kOpRedo:
        return idle && history != nullptr && history->CanRedo();
    case kOpCut:
    case kOpDelete:
        return writable && idle && selection;
    case kOpCopy:
        return idle && selection;
    case kOpPaste:
    case kOpMix:
        return writable && idle && clipboard;
    case kOpTrim:
        // Trimming a selection that already covers the whole track is refused.
        return writable && idle && selection && SelectionFrameCount(false) < frames;
    case kOpShowMatches:
        return matchMode || idle;
    case kOpSearchBackward:
    case kOpSearchForward:
        return matchMode && !recording;
    case kOpZoomIn:
        // Allowed while the waveform is narrower than the shown track's frame count.
        return waveform != nullptr && waveform->width < frames;
    case kOpZoomOut:
        // Allowed until the waveform is no wider than its visible area.
        return waveform != nullptr && waveform->width > waveform->VisibleWidth();
    case kOpAlways:
        return true;
    case kOpMoveCursorByPixel:
    case kOp17:
    case kOpVolume:
    case kOpFade:
    case kOp20:
        return writable && idle && audio;
    case kOpInsertSilence:
        return writable && idle;
    case kOpPlay:
    case kOpLoop:
        return idle && audio && !pausedRecord;
    case kOpPause:
        return playing || recording || paused;
    case kOpStop:
        if (playing || recording || paused)
            return true;
        // When idle, Stop is still offered if the cursor is away from the selection start, since
        // Stop moves the cursor there.
        return selection && waveform->cursorTime != waveform->selectionStart;
    case kOpRecord:
        return writable && idle && audio && !pausedPlay && !pausedLoop &&
               (decoder == nullptr || decoder->channels <= 2);
    case kOpFindSimilarSounds:
        return idle && audio;
    default:
        // Operations not listed are allowed except while recording.
        return !recording;
    }
}

void EP_AudioFileEditor::ClearPauseFlags() {
    pausedPlay = pausedLoop = pausedRecord = false;
}

// The cursor is shown only when the player ended idle, and any pause is forgotten because the mode
// was either resumed or left.
void EP_AudioFileEditor::EndPlayerControl() {
    if (waveform != nullptr)
        waveform->ShowCursor(PlayerState() == CAI_AudioPlayer::kIdle);
    ClearPauseFlags();
}

void EP_AudioFileEditor::Play() {
    if (waveform == nullptr || player == nullptr)
        return;
    if (PlayerState() == CAI_AudioPlayer::kPlaying) {
        player->Stop(); // a second Play stops
        EndPlayerControl();
        return;
    }
    double start, end;
    if (HasSelection()) {
        // Within 10 ms of the selection end the cursor rewinds to the selection start: with
        // 1.0–3.0 s selected, a cursor at 2.995 s goes back to 1.0 s.
        if (waveform->cursorTime > waveform->selectionEnd - kRewindMargin)
            SetCursor(0, 0, 1);
        const double cursor = waveform->cursorTime;
        const bool within = cursor >= waveform->selectionStart && cursor <= waveform->selectionEnd;
        // A cursor inside the selection is resumed from; otherwise play starts at the selection
        // start.
        start = within ? cursor : waveform->selectionStart;
        end = waveform->selectionEnd;
    } else {
        // With no selection, SetCursor mode 1 rewinds to 0 s, and play runs to the shown track's
        // end.
        if (waveform->cursorTime > GetDuration() - kRewindMargin)
            SetCursor(0, 0, 1);
        start = waveform->cursorTime;
        end = ShownTrack()->duration;
    }
    if (PlayerState() == CAI_AudioPlayer::kIdle)
        player->Play(start, end);
    // Still idle means the device did not open, so Stop puts the cursor back and clears the pause
    // flags.
    if (PlayerState() == CAI_AudioPlayer::kIdle) {
        Stop(); // the device did not open
        return;
    }
    EndPlayerControl();
}

void EP_AudioFileEditor::PlayLoop() {
    if (waveform == nullptr || player == nullptr)
        return;
    if (PlayerState() == CAI_AudioPlayer::kPlaying)
        Stop();
    if (HasSelection()) {
        if (waveform->cursorTime > waveform->selectionEnd - kRewindMargin)
            SetCursor(0, 0, 1);
        const double cursor = waveform->cursorTime;
        const bool within = cursor >= waveform->selectionStart && cursor <= waveform->selectionEnd;
        player->PlayLoop(within ? cursor : waveform->selectionStart, waveform->selectionStart,
                         waveform->selectionEnd);
    } else {
        if (waveform->cursorTime > GetDuration() - kRewindMargin)
            SetCursor(0, 0, 1);
        // With nothing selected the loop bounds are passed as 0 and 0.
        player->PlayLoop(waveform->cursorTime, 0, 0);
    }
    EndPlayerControl();
}

void EP_AudioFileEditor::Record(float dcOffsetLeft, float dcOffsetRight) {
    if (waveform == nullptr || player == nullptr)
        return;
    // Kept so that Pause can resume a paused recording with the same offsets.
    recordDcOffsetLeft = dcOffsetLeft;
    recordDcOffsetRight = dcOffsetRight;
    if (PlayerState() != CAI_AudioPlayer::kIdle)
        player->Stop();
    // An end of 0 means recording has no end when nothing is selected.
    double start = waveform->cursorTime, end = 0.0;
    if (HasSelection()) {
        const bool within = start >= waveform->selectionStart && start <= waveform->selectionEnd;
        if (!within)
            start = waveform->selectionStart;
        end = waveform->selectionEnd;
    }
    if (history != nullptr) {
        // The history reserves the recorded span: a cursor at 1 s in a 5 s sound at 44100 Hz gives
        // frames 44100 to 220500, a length of 176400; a cursor past the end gives 0.
        const std::int64_t first = RoundFrames(mixer->rate, start);
        const std::int64_t last = RoundFrames(mixer->rate, end > 0.0 ? end : GetDuration());
        const EditViewState view = GetViewState();
        history->BeginRecording(std::max<std::int64_t>(last - first, 0), first, -1, &view);
    }
    player->SetDcOffsets(dcOffsetLeft, dcOffsetRight);
    player->Record(start, end);
    EndPlayerControl();
}

void EP_AudioFileEditor::Pause() {
    if (waveform == nullptr || player == nullptr)
        return;
    // A paused mode is resumed by calling it again; it then clears the flags through
    // EndPlayerControl.
    if (pausedPlay) {
        Play();
        return;
    }
    if (pausedLoop) {
        PlayLoop();
        return;
    }
    if (pausedRecord) {
        Record(recordDcOffsetLeft, recordDcOffsetRight);
        return;
    }
    const int state = PlayerState();
    const bool looping = player->IsLooping();
    // The state, the loop mode and the position are all read before Stop, which ends them.
    waveform->SetCursor(player->GetPosition(), 0);
    player->Stop();
    if (state == CAI_AudioPlayer::kRecording)
        waveform->Update();
    waveform->ShowCursor(true);
    // The flag is chosen by precedence: recording, then looping, then plain play.
    if (state == CAI_AudioPlayer::kRecording)
        pausedRecord = true;
    else if (looping)
        pausedLoop = true;
    else
        pausedPlay = true;
}

void EP_AudioFileEditor::Stop() {
    if (waveform == nullptr || player == nullptr)
        return;
    // A paused recording counts too, so the waveform is updated after either.
    const bool wasRecording = PlayerState() == CAI_AudioPlayer::kRecording || pausedRecord;
    player->Stop();
    // Mode 2 places the cursor at the selection start, the spot kOpStop checks for.
    waveform->SetCursor(waveform->selectionStart, 2);
    if (wasRecording)
        waveform->Update();
    OnInfo(kInfoCursor, FormatSeconds(waveform->cursorTime, 3));
    waveform->ShowCursor(true);
    ClearPauseFlags();
}

void EP_AudioFileEditor::UpdateScrollBars() {
    if (window == nullptr || waveform == nullptr)
        return;
    const int visible = waveform->VisibleWidth();
    // The scroll position is -x across the full width, with a page of the visible width and a line
    // step of a tenth: 800 visible pixels step by 80.
    window->SetHorizontalScroll(-waveform->x, waveform->width, visible, visible / 10);
}

void EP_AudioFileEditor::UpdateInfo() {
    if (mixer == nullptr || waveform == nullptr)
        return;
    const CAP_SampleTrack* track = ShownTrack();
    // Frames per waveform unit, with the width floored at 1: 441000 frames over 1000 give "1:441",
    // 1500 over 1000 give "1:1.50", and 12.5 rounds to "1:13".
    const double ratio = static_cast<double>(track != nullptr ? track->TotalFrames() : 0) /
                         std::max(waveform->width, 1);
    const double whole = std::round(ratio);
    OnInfo(kInfoZoom, std::fabs(ratio - whole) > 0.005 && ratio < 10
                          ? Printf("1:%.2f", ratio)
                          : Printf("1:%lld", static_cast<long long>(whole)));
    // The rate shown is the one at pitch 0, not the rate used for playback.
    OnInfo(kInfoSampleRate, Printf("%lld Hz", static_cast<long long>(mixer->RateForPitch(0))));
    OnInfo(kInfoSampleSize,
           Printf("%lld-bit", static_cast<long long>(decoder != nullptr ? decoder->bits : 16)));
    const int channels = mixer->channels;
    OnInfo(kInfoChannels, channels == 1   ? std::string("mono")
                          : channels == 2 ? std::string("stereo")
                                          : Printf("%lld-ch", static_cast<long long>(channels)));
    OnInfo(kInfoCursor, FormatSeconds(waveform->cursorTime, 3));
    const bool selection = HasSelection();
    // The ends are ordered so that the start, end and length read correctly even if the stored
    // range is reversed.
    const double low = std::min(waveform->selectionStart, waveform->selectionEnd);
    const double high = std::max(waveform->selectionStart, waveform->selectionEnd);
    OnInfo(kInfoSelectionStart, selection ? FormatSeconds(low, 3) : std::string());
    OnInfo(kInfoSelectionEnd, selection ? FormatSeconds(high, 3) : std::string());
    OnInfo(kInfoSelectionLength, selection ? FormatSeconds(high - low, 3) : std::string());
    const double pitch = mixer->Pitch();
    // The halftones are rounded to whole numbers, so -2.4 reads "-2 halftones".
    const long long magnitude = std::llround(std::fabs(pitch));
    OnInfo(kInfoPitch, pitch == 0.0
                           ? std::string("Normal")
                           : Printf(pitch > 0 ? "+%lld halftones" : "-%lld halftones", magnitude));
    OnInfo(kInfoDuration, FormatSeconds(GetDuration(), 3));
}

void EP_AudioFileEditor::ZoomIn() {
    if (display == nullptr)
        return;
    // Doubles the zoom, and ZoomOut halves it; both then refresh the scroll bars and the zoom
    // text.
    display->Zoom(2.0);
    UpdateScrollBars();
    UpdateInfo();
}

void EP_AudioFileEditor::ZoomOut() {
    if (display == nullptr)
        return;
    display->Zoom(0.5);
    UpdateScrollBars();
    UpdateInfo();
}

void EP_AudioFileEditor::MoveCursorByPixel(bool left) {
    if (waveform == nullptr)
        return;
    waveform->MoveByPixel(left);
    UpdateInfo();
}

void EP_AudioFileEditor::ToggleColour() {
    if (waveform == nullptr)
        return;
    waveform->SetColored(!waveform->coloured);
}

void EP_AudioFileEditor::RankMatches() {
    // Ranks blocks against the selected span, or against a zero-length span at the cursor when
    // nothing is selected.
    if (CAP_SampleTrack* track = ShownTrack())
        track->RankSimilarBlocks(SelectionFrameCount(false), SelectionStartFrame(false));
}

void EP_AudioFileEditor::SetCursor(double seconds, double lengthSeconds, int how) {
    if (waveform == nullptr)
        return;
    // Mode 0 selects seconds to seconds + length, and a zero length gives just a cursor; mode 1
    // goes to the selection start, or 0; any other mode goes to the selection end, or the
    // duration.
    switch (how) {
    case 0:
        waveform->SetSelection(seconds, seconds + lengthSeconds);
        waveform->SetCursor(seconds, lengthSeconds != 0.0 ? 0 : 2);
        break;
    case 1:
        waveform->SetCursor(HasSelection() ? waveform->selectionStart : 0.0, 2);
        break;
    default:
        waveform->SetCursor(HasSelection() ? waveform->selectionEnd : GetDuration(), 2);
        break;
    }
    // In match mode every cursor move ranks the blocks against the new selection.
    if (matchMode)
        RankMatches();
    waveform->Redraw();
    UpdateScrollBars();
    UpdateInfo();
}

void EP_AudioFileEditor::SetMatchThreshold(int percent) {
    // Always stored, but applied to the waveform only in match mode; ToggleMatches applies it when
    // match mode is turned on.
    matchThreshold = percent;
    if (matchMode && waveform != nullptr)
        waveform->SetMatchThreshold(percent);
}

void EP_AudioFileEditor::ToggleMatches() {
    // The mode flips even when there is no track or waveform yet.
    matchMode = !matchMode;
    CAP_SampleTrack* track = ShownTrack();
    if (track == nullptr || waveform == nullptr)
        return;
    if (!matchMode) {
        track->RankSimilarBlocks(0, 0);
        waveform->SetMatchThreshold(CGP_TrackWaveform::kNoMatches);
    } else {
        RankMatches();
        waveform->SetMatchThreshold(matchThreshold);
    }
}

void EP_AudioFileEditor::Search(bool forward) {
    CAP_SampleTrack* track = ShownTrack();
    if (track == nullptr || waveform == nullptr || mixer == nullptr)
        return;
    // Forward starts one frame past the selection end: a start of 1000 with 500 frames searches
    // from 1501. Backward starts at the selection start. A successful search moves `at` to the
    // match.
    std::int64_t at = forward ? SelectionFrameCount(false) + SelectionStartFrame(false) + 1
                              : SelectionStartFrame(false);
    float score = 0.0f;
    const bool found =
        forward ? track->FindNextMatch(static_cast<float>(matchThreshold), at, score)
                : track->FindPreviousMatch(static_cast<float>(matchThreshold), at, score);
    std::string message = "Match not found";
    if (found) {
        // Playback is paused, moved to the match and resumed through pausedPlay, so it continues
        // from the match.
        if (PlayerState() == CAI_AudioPlayer::kPlaying)
            Pause();
        const double seconds = static_cast<double>(at) / mixer->rate;
        waveform->SetSelection(seconds, seconds);
        waveform->SetCursor(seconds, 2);
        if (pausedPlay)
            Play();
        message = Printf("Found match (%.2f)", static_cast<double>(score));
    }
    UpdateScrollBars();
    UpdateInfo();
    OnInfo(kInfoStatus, message);
}

void EP_AudioFileEditor::SearchForward() {
    Search(true);
}

void EP_AudioFileEditor::SearchBackward() {
    Search(false);
}
