/*
 * Keeps one channel of samples as a doubly linked chain of blocks sized from the rate, and carries
 * out every read, edit and display query by walking that chain. Locate turns a frame number into a
 * block and offset, starting from the first block, the last block or the last one found. Edits
 * split blocks at their edges, link new half-full blocks in, and rebalance short neighbours. Each
 * block whose samples change has its marks dissolved and its pyramid, signature and colour
 * rebuilt, and the track's size change is then reported to the registered viewers.
 */
#include "audio/engine/sample_track.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Caps the number of pyramid levels that SetLayout counts, whatever the block capacity.
constexpr int kMaxPyramidLevels = 9;

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
std::int64_t RoundHalfAway(double x) {
    return static_cast<std::int64_t>(x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

// Entries at a pyramid level, where each entry covers 8^level frames, rounded up. For 4410 frames,
// level 1 holds (4410+7)/8 = 552 entries and level 2 holds 69.
std::int64_t LevelEntries(std::int64_t frames, int level) {
    const std::int64_t group = std::int64_t{1} << (3 * level);
    return (frames + group - 1) / group;
}

} // namespace

CAP_SampleTrack::CAP_SampleTrack(int rate) {
    channels = 1;
    this->rate = rate;
    SetLayout();
}

// Frees every block of the chain, each through SampleBlock's own operator delete.
CAP_SampleTrack::~CAP_SampleTrack() {
    for (SampleBlock* block = first_; block;) {
        SampleBlock* next = block->next;
        delete block;
        block = next;
    }
}

void CAP_SampleTrack::SetLayout() {
    // 0.1 s with bit 0 cleared, so that half a block is a whole number of frames; never less
    // than 2 so that every block can take at least one frame.
    capacity_ = std::max<int>(2, static_cast<int>(RoundHalfAway(0.1 * rate)) & ~1);
    // Counts the levels at which capacity_ still spans at least one whole group of 8^k frames. At
    // 44100 Hz the capacity is 4410, and the shifts by 3, 6, 9 and 12 are 551, 68, 8 and 1, so
    // there are 4 levels.
    levels_ = 0;
    while (levels_ < kMaxPyramidLevels && (capacity_ >> (3 * (levels_ + 1))) > 0)
        ++levels_;
}

void CAP_SampleTrack::UpdateDuration() {
    // A zero rate gives a duration of 0 rather than a division by zero.
    duration = rate > 0 ? static_cast<double>(totalFrames_) / rate : 0.0;
}

void CAP_SampleTrack::NotifyShift(double seconds) {
    for (CAP_AudioViewer* viewer : viewers_)
        viewer->OnShift(seconds);
}

void CAP_SampleTrack::NotifyChange(double start, double length) {
    for (CAP_AudioViewer* viewer : viewers_)
        viewer->OnChange(start, length);
}

void CAP_SampleTrack::AddViewer(CAP_AudioViewer* viewer) {
    // A null viewer is ignored. The same viewer added twice is told of each change twice.
    if (viewer)
        viewers_.push_back(viewer);
}

void CAP_SampleTrack::RemoveViewer(CAP_AudioViewer* viewer) {
    // Removes every copy of the viewer, keeping the rest in their order.
    viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), viewer), viewers_.end());
}

// --- the chain ---------------------------------------------------------------------------

CAP_SampleTrack::Location CAP_SampleTrack::Locate(std::int64_t frame) {
    // An empty Location (null block) is returned for an empty track, and for frames at or past the
    // end once the last block is full.
    Location at;
    if (!first_)
        return at;
    // A position at the end resolves to the tail of the last block when it has room, so appends
    // can fill it. With capacity 4410, a last block of 2205 frames and 10000 frames in all, this
    // gives that block at offset 2205, starting at frame 7795.
    if (frame >= totalFrames_) {
        // The end of the last block when it still has room; else no block.
        if (last_->frames < capacity_) {
            at.block = last_;
            at.offset = last_->frames;
            at.blockStart = totalFrames_ - last_->frames;
        }
        return at;
    }
    // Negative frames are treated as frame 0.
    frame = std::max<std::int64_t>(frame, 0);
    // Walk from whichever known block lies nearest: the first, the last or the last located.
    SampleBlock* block = first_;
    std::int64_t start = 0;
    std::int64_t distance = frame;
    const std::int64_t lastStart = totalFrames_ - last_->frames;
    if (std::abs(lastStart - frame) < distance) {
        block = last_;
        start = lastStart;
        distance = std::abs(lastStart - frame);
    }
    if (hintBlock_ && std::abs(hintStart_ - frame) < distance) {
        block = hintBlock_;
        start = hintStart_;
    }
    // Walks back from the chosen starting block, then forward, until the frame lies inside [start,
    // start + frames).
    while (frame < start) {
        block = block->previous;
        start -= block->frames;
    }
    while (frame >= start + block->frames) {
        start += block->frames;
        block = block->next;
    }
    // Remembers the block found, so the next nearby lookup walks only a block or two.
    hintBlock_ = block;
    hintStart_ = start;
    at.block = block;
    at.offset = frame - start;
    at.blockStart = start;
    return at;
}

// Blocks were added, removed or resized: forget every position that named one.
void CAP_SampleTrack::StructureChanged() {
    hintBlock_ = nullptr;
    readBlock_ = nullptr;
    readWanted_ = 0;
}

// A block's samples take only the room they need: new blocks are half full, and an hour of
// sound would otherwise hold twice its size.
SampleBlock* CAP_SampleTrack::NewBlock() {
    return new SampleBlock;
}

// A null before links the block in as the new first block. The neighbours' links, first_ and last_
// are all updated, so the chain stays consistent at either end.
void CAP_SampleTrack::LinkAfter(SampleBlock* before, SampleBlock* block) {
    block->previous = before;
    block->next = before ? before->next : first_;
    if (block->next)
        block->next->previous = block;
    else
        last_ = block;
    if (before)
        before->next = block;
    else
        first_ = block;
    StructureChanged();
}

// Detaches the block, leaving it unowned; the caller deletes it or hands it back.
void CAP_SampleTrack::Unlink(SampleBlock* block) {
    if (block->previous)
        block->previous->next = block->next;
    else
        first_ = block->next;
    if (block->next)
        block->next->previous = block->previous;
    else
        last_ = block->previous;
    block->previous = block->next = nullptr;
    StructureChanged();
}

// Sizes the pyramid as minima plus maxima for each level above the samples. Each entry of a level
// summarises 8 entries of the level below, and the last entry takes only what remains. For 4410
// frames, level-1 entry 551 covers samples 4408 and 4409.
void CAP_SampleTrack::BuildPyramid(SampleBlock* block) const {
    const std::int64_t frames = block->frames;
    std::int64_t size = 0;
    for (int level = 1; level <= levels_; ++level)
        size += 2 * LevelEntries(frames, level);
    // Built aside and swapped in: a block never holds a pyramid of another length.
    SoundVector<float> pyramid(static_cast<std::size_t>(size));
    if (frames == 0) {
        block->pyramid.swap(pyramid);
        return;
    }
    float* out = pyramid.data();
    // Level 1 reads the samples for both its minima and its maxima.
    const float* lowMin = block->samples.data();
    const float* lowMax = block->samples.data();
    std::int64_t lowCount = frames;
    for (int level = 1; level <= levels_; ++level) {
        const std::int64_t count = LevelEntries(frames, level);
        float* mins = out;
        float* maxs = out + count;
        for (std::int64_t j = 0; j < count; ++j) {
            const std::int64_t end = std::min(lowCount, j * 8 + 8);
            float lo = lowMin[j * 8];
            float hi = lowMax[j * 8];
            for (std::int64_t i = j * 8 + 1; i < end; ++i) {
                lo = std::min(lo, lowMin[i]);
                hi = std::max(hi, lowMax[i]);
            }
            mins[j] = lo;
            maxs[j] = hi;
        }
        // The next level reads this level's minima and maxima, which lie just behind out.
        lowMin = mins;
        lowMax = maxs;
        lowCount = count;
        out += 2 * count;
    }
    block->pyramid.swap(pyramid);
}

// Resets the score, run and selection of every block, and the track-wide flag that any marks
// exist.
void CAP_SampleTrack::ClearAllMarks() {
    for (SampleBlock* block = first_; block; block = block->next) {
        block->score = 0.0f;
        block->groupHead = nullptr;
        block->selected = false;
    }
    hasMarks_ = false;
}

// A null block, or a block that is part of the selection, clears every mark, since all scores were
// measured against the selection. Any other block clears its own mark and those of the following
// blocks in its run.
void CAP_SampleTrack::DissolveMarks(SampleBlock* block) {
    if (!hasMarks_)
        return;
    if (!block || block->selected) {
        ClearAllMarks();
        return;
    }
    SampleBlock* head = block->groupHead;
    block->score = 0.0f;
    block->groupHead = nullptr;
    if (!head)
        return;
    for (SampleBlock* b = block->next; b && b->groupHead == head; b = b->next) {
        b->score = 0.0f;
        b->groupHead = nullptr;
    }
}

// Marks go first because the scores were measured on the old samples. The pyramid, signature and
// colour are then rebuilt from the block's current samples, read with a stride of 1 at the track's
// rate.
void CAP_SampleTrack::Recompute(SampleBlock* block) {
    DissolveMarks(block);
    BuildPyramid(block);
    ComputeSignatureOfFrames(block->samples.data(), 0, block->frames, 1, rate, 0.0f,
                             &block->signature, &block->colour);
}

// Offsets of 0 or at the end would leave an empty block, so they do nothing. The tail is filled
// while still owned by unique_ptr, so a failed allocation frees it and leaves the block untouched.
void CAP_SampleTrack::Split(SampleBlock* block, int offset) {
    if (offset <= 0 || offset >= block->frames)
        return;
    std::unique_ptr<SampleBlock> made(NewBlock());
    made->samples.assign(block->samples.begin() + offset, block->samples.end());
    SampleBlock* tail = made.release();
    tail->frames = block->frames - offset;
    block->samples.resize(static_cast<std::size_t>(offset));
    block->frames = offset;
    LinkAfter(block, tail);
    Recompute(block);
    Recompute(tail);
}

// The blocks are merged only when together they fit one block. The next block's marks are
// dissolved while it is still linked, because DissolveMarks follows next pointers.
void CAP_SampleTrack::MergeWithNext(SampleBlock* block) {
    SampleBlock* next = block->next;
    if (!next || block->frames + next->frames > capacity_)
        return;
    block->samples.insert(block->samples.end(), next->samples.begin(), next->samples.end());
    block->frames += next->frames;
    DissolveMarks(next);
    Unlink(next);
    delete next;
    Recompute(block);
}

// Merges a block shorter than half capacity with what follows until it reaches half. When both
// together would overflow, the next block's last half-capacity frames are split off first. With
// capacity 4410, a block of 1000 and a next block of 4000 become blocks of 2795 and 2205.
void CAP_SampleTrack::Rebalance(SampleBlock* block) {
    const int half = capacity_ / 2;
    try {
        while (block && block->next && block->frames < half) {
            SampleBlock* next = block->next;
            if (block->frames + next->frames > capacity_)
                Split(next, next->frames - half);
            MergeWithNext(block);
        }
    } catch (const std::bad_alloc&) {
        // Balance only saves room: short blocks are as valid as full ones.
    }
}

// An insert that could not finish takes its new blocks out again, so the track holds what
// it held before.
void CAP_SampleTrack::DropNewBlocks(SampleBlock* before, SampleBlock* after) {
    // Removes exactly the blocks between before and after, which an insert linked in. A split made
    // by OpenGap stays, and the samples are the same either way.
    SampleBlock* block = before ? before->next : first_;
    while (block && block != after) {
        SampleBlock* next = block->next;
        Unlink(block);
        delete block;
        block = next;
    }
}

// The block that starts at frame after splitting the one holding it; null at the end.
SampleBlock* CAP_SampleTrack::SplitAt(std::int64_t frame) {
    Location at = Locate(frame);
    // Returns null when the frame has no block or lies at the end of the track.
    if (!at.block || at.offset >= at.block->frames)
        return nullptr;
    if (at.offset == 0)
        return at.block;
    Split(at.block, static_cast<int>(at.offset));
    return at.block->next;
}

// --- reading -----------------------------------------------------------------------------

const float* CAP_SampleTrack::BeginBlockRead(std::int64_t start, int& count, std::int64_t wanted) {
    // The read cursor is reset first, so a failed call also ends any earlier walk.
    count = 0;
    readBlock_ = nullptr;
    readWanted_ = 0;
    if (start < 0 || wanted <= 0 || start >= totalFrames_)
        return nullptr;
    Location at = Locate(start);
    // The count is capped at what remains of the block. The rest of wanted is left for
    // NextBlockRead.
    count = static_cast<int>(std::min<std::int64_t>(at.block->frames - at.offset, wanted));
    readBlock_ = at.block;
    readWanted_ = wanted - count;
    return at.block->samples.data() + at.offset;
}

const float* CAP_SampleTrack::NextBlockRead(int& count) {
    count = 0;
    // The walk stops when it was never started, when an edit reset it through StructureChanged,
    // when wanted is used up, or at the last block.
    if (!readBlock_ || readWanted_ <= 0 || !readBlock_->next) {
        readBlock_ = nullptr;
        return nullptr;
    }
    readBlock_ = readBlock_->next;
    count = static_cast<int>(std::min<std::int64_t>(readBlock_->frames, readWanted_));
    readWanted_ -= count;
    return readBlock_->samples.data();
}

// Copies from consecutive blocks starting at startFrame. At the end of the track it returns fewer
// frames than asked for.
int CAP_SampleTrack::ReadFrames(float* floats, int frames, std::int64_t startFrame) {
    if (!floats || frames <= 0 || startFrame < 0 || startFrame >= totalFrames_)
        return 0;
    Location at = Locate(startFrame);
    int done = 0;
    for (SampleBlock* block = at.block; block && done < frames; block = block->next) {
        const std::int64_t n = std::min<std::int64_t>(block->frames - at.offset, frames - done);
        std::memcpy(floats + done, block->samples.data() + at.offset,
                    static_cast<std::size_t>(n) * sizeof(float));
        done += static_cast<int>(n);
        // Only the first block is read from an offset; later ones are read from their start.
        at.offset = 0;
    }
    return done;
}

// --- editing -----------------------------------------------------------------------------

void CAP_SampleTrack::OpenGap(std::int64_t at, SampleBlock*& before, SampleBlock*& after) {
    // No block at the position means the end of a full last block, so new blocks go after it.
    Location where = Locate(at);
    if (!where.block) {
        before = last_;
        after = nullptr;
    } else if (where.offset == 0) {
        before = where.block->previous;
        after = where.block;
    } else {
        Split(where.block, static_cast<int>(where.offset));
        before = where.block;
        after = before->next;
    }
}

void CAP_SampleTrack::FinishInsert(SampleBlock* before, SampleBlock* lastNew, SampleBlock* after,
                                   std::int64_t at, std::int64_t frames) {
    // After, then the last new block, then before: each merge only ever frees a block that
    // follows the one being rebalanced.
    Rebalance(after);
    Rebalance(lastNew);
    Rebalance(before);
    totalFrames_ += frames;
    UpdateDuration();
    NotifyShift(static_cast<double>(frames) / rate);
    NotifyChange(static_cast<double>(at) / rate, static_cast<double>(totalFrames_ - at) / rate);
}

void CAP_SampleTrack::InsertSamples(const float* samples, std::int64_t frames, std::int64_t at,
                                    int step) {
    if (!samples || frames <= 0)
        return;
    // Positions are clamped into 0..totalFrames_, and a step below 1 becomes 1.
    at = std::clamp<std::int64_t>(at, 0, totalFrames_);
    step = std::max(step, 1);
    SampleBlock* before;
    SampleBlock* after;
    OpenGap(at, before, after);
    const int half = capacity_ / 2;
    SampleBlock* lastNew = before;
    try {
        // The frames are cut into new blocks of half capacity each. At 44100 Hz, 10000 frames
        // become four blocks of 2205 and one of 1180. Half-full blocks leave room for later
        // inserts without an immediate split.
        for (std::int64_t done = 0; done < frames;) {
            const int n = static_cast<int>(std::min<std::int64_t>(frames - done, half));
            std::unique_ptr<SampleBlock> made(NewBlock());
            made->samples.resize(static_cast<std::size_t>(n));
            const float* in = samples + done * step;
            for (int i = 0; i < n; ++i)
                made->samples[i] = in[static_cast<std::int64_t>(i) * step];
            made->frames = n;
            SampleBlock* block = made.release();
            LinkAfter(lastNew, block);
            Recompute(block);
            lastNew = block;
            done += n;
        }
    } catch (...) {
        DropNewBlocks(before, after);
        throw;
    }
    FinishInsert(before, lastNew, after, at, frames);
}

void CAP_SampleTrack::InsertFromTrack(const CAP_SampleTrack& source, std::int64_t frames,
                                      std::int64_t at, std::int64_t sourceStart) {
    if (&source == this) {
        // Copy first: the source's blocks are about to change under the walk.
        std::vector<float> copy(static_cast<std::size_t>(std::max<std::int64_t>(
            0, std::min(frames, totalFrames_ - std::max<std::int64_t>(sourceStart, 0)))));
        // The copy is clamped to the frames the track holds from sourceStart; ReadFrames reports
        // how many it actually copied.
        const int got = ReadFrames(copy.data(), static_cast<int>(copy.size()), sourceStart);
        InsertSamples(copy.data(), got, at, 1);
        return;
    }
    if (sourceStart < 0 || sourceStart >= source.totalFrames_)
        return;
    frames = std::min(frames, source.totalFrames_ - sourceStart);
    if (frames <= 0)
        return;
    at = std::clamp<std::int64_t>(at, 0, totalFrames_);
    SampleBlock* before;
    SampleBlock* after;
    OpenGap(at, before, after);
    // Find the source block holding sourceStart without disturbing the source's cursors.
    const SampleBlock* from = source.first_;
    // Walks the source from its first block, because the source is const and Locate would move its
    // hint.
    std::int64_t offset = sourceStart;
    while (offset >= from->frames) {
        offset -= from->frames;
        from = from->next;
    }
    // The pyramid shape depends only on capacity, and signatures are computed at a given rate.
    // Stored analysis is therefore reused only when both match.
    const bool sameLayout = source.capacity_ == capacity_ && source.rate == rate;
    const int half = capacity_ / 2;
    SampleBlock* lastNew = before;
    try {
        for (std::int64_t done = 0; done < frames; from = from->next, offset = 0) {
            const std::int64_t take = std::min<std::int64_t>(from->frames - offset, frames - done);
            if (sameLayout && offset == 0 && take == from->frames) {
                // A whole block keeps its signature, colour and pyramid; not its match marks.
                std::unique_ptr<SampleBlock> made(NewBlock());
                made->frames = from->frames;
                made->samples = from->samples;
                made->pyramid = from->pyramid;
                made->signature = from->signature;
                made->colour = from->colour;
                SampleBlock* block = made.release();
                LinkAfter(lastNew, block);
                lastNew = block;
            } else {
                // Partial blocks, and all blocks when layouts differ, are copied in pieces of at
                // most half capacity and analysed afresh.
                for (std::int64_t part = 0; part < take;) {
                    const int n = static_cast<int>(std::min<std::int64_t>(take - part, half));
                    std::unique_ptr<SampleBlock> made(NewBlock());
                    const auto first = from->samples.begin() + (offset + part);
                    made->samples.assign(first, first + n);
                    made->frames = n;
                    SampleBlock* block = made.release();
                    LinkAfter(lastNew, block);
                    Recompute(block);
                    lastNew = block;
                    part += n;
                }
            }
            done += take;
        }
    } catch (...) {
        DropNewBlocks(before, after);
        throw;
    }
    FinishInsert(before, lastNew, after, at, frames);
}

void CAP_SampleTrack::DeleteSamples(std::int64_t frames, std::int64_t at) {
    // The count is clamped so the deletion stops at the end of the track.
    if (at < 0 || at >= totalFrames_ || frames <= 0)
        return;
    frames = std::min(frames, totalFrames_ - at);
    SampleBlock* doomed = SplitAt(at);
    SampleBlock* after = SplitAt(at + frames);
    // Taken after both splits, so before is the block just ahead of the deleted range.
    SampleBlock* before = doomed->previous;
    while (doomed != after) {
        SampleBlock* next = doomed->next;
        // Marks are dissolved while the block is still linked, so its run can be followed.
        DissolveMarks(doomed);
        Unlink(doomed);
        delete doomed;
        doomed = next;
    }
    // The two sides of the seam become one block whenever they fit one.
    if (before && after && before->frames + after->frames <= capacity_)
        MergeWithNext(before);
    // Rebalances from the block ahead of the seam, or from the new first block when the deletion
    // started at frame 0.
    Rebalance(before ? before : after);
    totalFrames_ -= frames;
    UpdateDuration();
    NotifyShift(-static_cast<double>(frames) / rate);
    NotifyChange(static_cast<double>(at) / rate, static_cast<double>(totalFrames_ - at) / rate);
}

std::int64_t CAP_SampleTrack::MixSamples(const float* samples, std::int64_t frames, std::int64_t at,
                                         int step, int newGain, int oldGain) {
    if (!samples || frames <= 0 || at < 0)
        return 0;
    step = std::max(step, 1);
    // The gap between the end and at is filled with silence through InsertSamples, which also
    // notifies the viewers of it.
    if (at > totalFrames_) {
        // Frames written past the end land where they were asked to, after silence.
        const std::vector<float> silence(static_cast<std::size_t>(at - totalFrames_), 0.0f);
        InsertSamples(silence.data(), at - totalFrames_, totalFrames_, 1);
    }
    // Only frames before the end are mixed into existing blocks; the remainder is appended below.
    const std::int64_t overlap = std::min(frames, totalFrames_ - at);
    if (overlap > 0) {
        Location where = Locate(at);
        std::int64_t done = 0;
        // 100% new and 0% old is a plain overwrite, skipping the arithmetic and the clipping.
        const bool copy = newGain == 100 && oldGain == 0;
        for (SampleBlock* block = where.block; block && done < overlap; block = block->next) {
            const std::int64_t n =
                std::min<std::int64_t>(block->frames - where.offset, overlap - done);
            float* out = block->samples.data() + where.offset;
            const float* in = samples + done * step;
            for (std::int64_t i = 0; i < n; ++i) {
                const float x = in[i * step];
                if (copy) {
                    out[i] = x;
                } else {
                    // With gains 50 and 50, an input of 0.8 over 0.6 gives 0.7. With 100 and 100
                    // it gives 1.4, clipped to 1.0.
                    const float mixed = newGain * x / 100.0f + oldGain * out[i] / 100.0f;
                    out[i] = std::clamp(mixed, -1.0f, 1.0f);
                }
            }
            Recompute(block);
            done += n;
            where.offset = 0;
        }
    }
    // The input past the end is appended with the same step, continuing from the first frame that
    // was not mixed.
    if (frames > overlap)
        InsertSamples(samples + std::max<std::int64_t>(overlap, 0) * step,
                      frames - std::max<std::int64_t>(overlap, 0), totalFrames_, step);
    // Appended frames were reported by InsertSamples, so only the mixed stretch is reported here.
    if (overlap > 0)
        NotifyChange(static_cast<double>(at) / rate, static_cast<double>(overlap) / rate);
    return frames;
}

int CAP_SampleTrack::WriteFrames(const float* floats, int frames, std::int64_t startFrame) {
    // A plain overwrite: 100% of the input, 0% of what was there.
    return static_cast<int>(MixSamples(floats, frames, startFrame, 1, 100, 0));
}

void CAP_SampleTrack::RefreshRange(std::int64_t frames, std::int64_t start) {
    if (start < 0 || start >= totalFrames_ || frames <= 0)
        return;
    Location at = Locate(start);
    std::int64_t covered = 0;
    for (SampleBlock* block = at.block; block && covered < frames; block = block->next) {
        Recompute(block);
        // Counts whole blocks, so the reported length can reach past start + frames to the end of
        // the last block touched.
        covered += block->frames - at.offset;
        at.offset = 0;
    }
    NotifyChange(static_cast<double>(start) / rate, static_cast<double>(covered) / rate);
}

void CAP_SampleTrack::SetRate(int newRate) {
    if (newRate <= 0 || newRate == rate)
        return;
    // Viewers first hear that the whole track is gone, shifted back by its length at the old rate.
    // The re-inserts then report its frames again at the new rate.
    NotifyShift(-static_cast<double>(totalFrames_) / rate);
    NotifyChange(0.0, 0.0);
    // The old chain is detached and rebuilt block by block at the new capacity. Each old block is
    // freed once its samples have been copied.
    SampleBlock* old = first_;
    first_ = last_ = nullptr;
    totalFrames_ = 0;
    hasMarks_ = false;
    StructureChanged();
    rate = newRate;
    SetLayout();
    UpdateDuration();
    while (old) {
        SampleBlock* next = old->next;
        InsertSamples(old->samples.data(), old->frames, totalFrames_, 1);
        delete old;
        old = next;
    }
}

// --- analysis ----------------------------------------------------------------------------

bool CAP_SampleTrack::ComputeSignature(std::int64_t frames, std::int64_t start,
                                       SoundSignature* signatureOut, std::uint32_t* colourOut,
                                       CAP_ProgressCallback callback, void* user) {
    static const char kText[] = "Processing audio data:";
    // Uses a fresh analyzer for each call, fed every sample of the range in order.
    SignatureAnalyzerPtr analyzer(CreateSignatureAnalyzer(rate));
    bool answer = true;
    if (callback)
        answer = callback(user, kText, 0);
    if (start >= 0 && start < totalFrames_ && frames > 0) {
        Location at = Locate(start);
        std::int64_t done = 0;
        for (SampleBlock* block = at.block; block && done < frames; block = block->next) {
            const std::int64_t n = std::min<std::int64_t>(block->frames - at.offset, frames - done);
            const float* in = block->samples.data() + at.offset;
            for (std::int64_t i = 0; i < n; ++i)
                AddSignatureSample(analyzer.get(), QuantizeSignatureSample(in[i]));
            done += n;
            at.offset = 0;
            // Reports the percentage after each block. With 4410 frames wanted, 2205 done reports
            // 50.
            if (callback)
                answer =
                    callback(user, kText, static_cast<int>(RoundHalfAway(100.0 * done / frames)));
        }
    }
    FinishSignature(analyzer.get(), signatureOut);
    // The colour is derived only when both output pointers are given.
    if (colourOut && signatureOut)
        *colourOut = SignatureToColor(signatureOut);
    return answer;
}

void CAP_SampleTrack::BlockPeaks(const SampleBlock& block, std::int64_t lo, std::int64_t hi,
                                 float& minimum, float& maximum) const {
    // Accumulates into the given minimum and maximum, which are left unchanged for an empty range.
    // Level 0 reads the samples for both, as BuildPyramid does.
    const float* mins = block.samples.data();
    const float* maxs = mins;
    const float* levelBase = block.pyramid.data();
    for (int level = 0;; ++level) {
        // Rounds lo up and hi down to multiples of 8. Everything between them is covered by whole
        // entries one level up.
        const std::int64_t lo8 = (lo + 7) & ~std::int64_t{7};
        const std::int64_t hi8 = hi & ~std::int64_t{7};
        if (level == levels_ || lo8 >= hi8) {
            for (std::int64_t i = lo; i < hi; ++i) {
                minimum = std::min(minimum, mins[i]);
                maximum = std::max(maximum, maxs[i]);
            }
            return;
        }
        // The unaligned head and tail at this level, the aligned middle one level up.
        for (std::int64_t i = lo; i < lo8; ++i) {
            minimum = std::min(minimum, mins[i]);
            maximum = std::max(maximum, maxs[i]);
        }
        for (std::int64_t i = hi8; i < hi; ++i) {
            minimum = std::min(minimum, mins[i]);
            maximum = std::max(maximum, maxs[i]);
        }
        // Example: lo 3 and hi 70 scan samples 3–7 and 64–69, then level-1 entries 1–7, which
        // cover samples 8–63.
        lo = lo8 / 8;
        hi = hi8 / 8;
        const std::int64_t count = LevelEntries(block.frames, level + 1);
        mins = levelBase;
        maxs = levelBase + count;
        levelBase += 2 * count;
    }
}

void CAP_SampleTrack::GetColumnPeaks(double start, double perColumn, int columns, float* minima,
                                     float* maxima, std::uint32_t* colours) {
    if (!minima || !maxima)
        return;
    for (int i = 0; i < columns; ++i) {
        // Columns map to frames by rounding. At 44100 Hz with perColumn 0.01, column 0 covers
        // frames 0 to 440.
        const std::int64_t from =
            std::max<std::int64_t>(0, RoundHalfAway(rate * (start + i * perColumn)));
        const std::int64_t to = RoundHalfAway(rate * (start + (i + 1) * perColumn));
        if (from >= totalFrames_)
            return; // the blocks ran out: the remaining columns stay as they were
        Location at = Locate(from);
        // Starts empty, so a column whose range holds no frames keeps 1.0 over -1.0.
        minima[i] = 1.0f;
        maxima[i] = -1.0f;
        if (colours)
            colours[i] = at.block->colour;
        std::int64_t position = from;
        for (SampleBlock* block = at.block; block && position < to; block = block->next) {
            // Stops inside the block once the column's last frame is reached.
            const std::int64_t end =
                std::min<std::int64_t>(block->frames, at.offset + to - position);
            BlockPeaks(*block, at.offset, end, minima[i], maxima[i]);
            position += end - at.offset;
            at.offset = 0;
        }
    }
}
