/*
 * Decodes MPEG audio layers 1 to 3 through libmpg123, fed from a std::istream in fixed-size
 * blocks, and converts its signed 16-bit output to floats. The constructor scans for the first
 * frame header, reads a Xing or Info frame count if present, and settles the sound's length from
 * that count, the source's stated length, or a bit-rate estimate, checking each against what the
 * byte count could hold. frameOffsets, the byte offsets of frames by number, grows as decoding
 * passes each frame and as Seek steps from header to header. Seek restarts the decoder a few
 * frames before the target and drops samples up to it. MpegRead wraps one decoder for a standalone
 * file after an optional ID3 tag; NewWaveMpegDecoder builds one for MPEG data held in a WAVE file.
 */
#include "audio/formats/mpeg.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>

#include "audio/byte_order.h"
#include "audio/format_codes.h"
#include "audio/formats/id3.h"
#include "audio/sound_error.h"

namespace {

// Bytes read per feed; a shorter read marks the end of the input.
constexpr int kFeedBytes = 1024;
// How far past a frame's nominal end a seek looks for the next frame's sync.
constexpr int kSyncSearchBytes = 2048;
// Seven frames of 1152 stereo samples: a seek decodes and drops through it.
constexpr int kSeekScratchSamples = 16128;
// Decoding restarts this many frames before a seek target, so that the bit reservoir and
// the filter banks hold what a sequential decode would have left in them.
constexpr int kSeekLeadFrames = 6;

// kbit/s by [MPEG-1 ? 0 : 1][layer - 1][index]
constexpr int kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
// MPEG-2 halves these and MPEG-2.5 quarters them, by the shift in ParseMpegFrameHeader.
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

// Frame size in bytes; layer 1 counts 4-byte slots. Example: layer 3 MPEG-1 at 128 kbit/s and
// 44100 Hz gives 1152 / 8 = 144, 144 * 128000 / 44100 = 417, plus 1 with padding. A zero
// (free-format) bit rate gives 0.
int FrameLength(const MpegFrameHeader& h, int bitRate, int padding) {
    if (bitRate == 0) {
        return 0;
    }
    if (h.layer == 1) {
        return (12 * bitRate * 1000 / h.samplingRate + padding) * 4;
    }
    return h.samplesPerFrame / 8 * bitRate * 1000 / h.samplingRate + padding;
}

// The smallest frame this stream's version and layer allow, to bound a declared frame count.
int SmallestFrameLength(const MpegFrameHeader& h) {
    // Uses index 1, the lowest nonzero bit rate; the max keeps the divisor positive for callers.
    return std::max(1, FrameLength(h, kBitRates[h.mpeg1 ? 0 : 1][h.layer - 1][1], 0));
}

// Only version, layer and rate are compared, since bit rate and channel mode may change between
// frames of one stream.
bool SameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
    return a.mpeg1 == b.mpeg1 && a.layer == b.layer && a.samplingRate == b.samplingRate;
}

void EnsureLibrary() {
    // mpg123_init is required once per process by older libraries and harmless in newer.
    static const bool initialised = (mpg123_init(), true);
    (void)initialised;
}

// -1 when the stream cannot report its position.
std::int64_t Position(std::istream& in) {
    return static_cast<std::int64_t>(in.tellg());
}

void SeekTo(std::istream& in, std::int64_t offset) {
    // A short read leaves failbit set, and seekg does nothing on a failed stream.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
}

int ReadUpTo(std::istream& in, std::uint8_t* buffer, int length) {
    in.read(reinterpret_cast<char*>(buffer), length);
    // The count actually read, below length at the end of input.
    return static_cast<int>(in.gcount());
}

// Scans forward from the stream's position for the first frame header; its offset, or -1.
std::int64_t FindFirstFrame(std::istream& in, MpegFrameHeader& header) {
    // Three extra bytes hold the tail of the previous block, so a header split across two reads is
    // still found.
    std::uint8_t block[4096 + 3];
    int carried = 0;
    std::int64_t blockStart = Position(in);
    if (blockStart < 0) {
        return -1;
    }
    for (;;) {
        const int got = ReadUpTo(in, block + carried, 4096);
        const int available = carried + got;
        // Scans the last, partial block too before the end-of-input test below returns.
        for (int i = 0; i + 4 <= available; ++i) {
            if (block[i] == 0xFF && ParseMpegFrameHeader(block + i, header)) {
                return blockStart + i;
            }
        }
        if (got == 0) {
            return -1;
        }
        // Positions in the last three bytes lack the four bytes a header needs, so they are kept
        // for the next read. Example: a full first block checks 0 to 4092, moves 4093 to 4095 to
        // the front and advances blockStart by 4093.
        carried = std::min(available, 3);
        std::memmove(block, block + available - carried, carried);
        blockStart += available - carried;
    }
}

} // namespace

// Reads only the four header bytes at b, so the caller must supply four. Rejects missing sync, the
// reserved version, layer bits 0, bit-rate index 15 and rate index 3.
bool ParseMpegFrameHeader(const std::uint8_t* b, MpegFrameHeader& h) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int version = (b[1] >> 3) & 3; // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
    const int layerBits = (b[1] >> 1) & 3;
    const int bitRateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitRateIndex == 15 || rateIndex == 3) {
        return false;
    }
    h.mpeg1 = version == 3;
    // Layer bits 3, 2, 1 mean layers 1, 2, 3.
    h.layer = 4 - layerBits;
    // Example: rate index 0 gives 44100 for MPEG-1, 22050 for MPEG-2 and 11025 for MPEG-2.5.
    h.samplingRate = kMpeg1Rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.bitRate = kBitRates[h.mpeg1 ? 0 : 1][h.layer - 1][bitRateIndex];
    // Channel mode 3 is single channel; every other mode carries two.
    h.channels = (b[3] >> 6) == 3 ? 1 : 2;
    // Layer 3 of MPEG-2 and 2.5 carries half the samples of MPEG-1's 1152.
    h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 3 && !h.mpeg1) ? 576 : 1152;
    // Bit 1 of the third byte is the padding flag.
    h.length = FrameLength(h, h.bitRate, (b[2] >> 1) & 1);
    return true;
}

DecompressMpeg123::DecompressMpeg123(AudioAbstract* source)
    : AbstractDecompressor(source), in(source->InputStream()) {
    if (in == nullptr) {
        throw SoundError("MPEG file may be corrupted");
    }
    // Every offset below is absolute in the stream, taken from this starting point.
    const std::int64_t start = Position(*in);
    if (start < 0) {
        throw SoundError("MPEG file may be corrupted");
    }

    // Some files wrap the stream in a small "AiD" header of their own.
    std::uint8_t lead[4] = {};
    if (ReadUpTo(*in, lead, 4) == 4 && std::memcmp(lead, "AiD\x01", 4) == 0) {
        // The two little-endian bytes after the tag give the wrapper's length counting those six
        // bytes; a stated 32 resumes at start + 32, and anything below six skips just the six.
        const int headerLength = static_cast<int>(ReadIntLsb(*in, 2));
        SeekTo(*in, start + 6 + std::max(0, headerLength - 6));
    } else {
        SeekTo(*in, start);
    }

    const std::int64_t first = FindFirstFrame(*in, firstHeader);
    // A free-format first frame has bit rate 0, which the estimate and frame lengths below cannot
    // use.
    if (first < 0 || firstHeader.bitRate <= 0 || firstHeader.channels <= 0 ||
        firstHeader.samplesPerFrame <= 0) {
        throw SoundError("MPEG file may be corrupted");
    }
    info.channels = firstHeader.channels;
    info.samplingRate = firstHeader.samplingRate;
    info.bitRate = firstHeader.bitRate;
    info.layer = firstHeader.layer;
    info.samplesPerFrame = firstHeader.samplesPerFrame;

    const std::int64_t inputLength = source->InputLength();
    const std::int64_t audioBytes =
        inputLength > 0 ? std::max<std::int64_t>(0, start + inputLength - first) : 0;

    // A Xing header (LAME names it "Info" in constant-rate files) counts the frames.
    std::uint8_t head[64] = {};
    SeekTo(*in, first);
    const int headBytes = ReadUpTo(*in, head, sizeof head);
    const bool mono = firstHeader.channels == 1;
    // The tag follows the 4-byte header and the side information: 32 bytes for MPEG-1 stereo, 17
    // for MPEG-1 mono or MPEG-2 stereo, 9 for MPEG-2 mono.
    const int xingAt = firstHeader.mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    bool infoFrame = false;
    if (headBytes >= xingAt + 8 && (std::memcmp(head + xingAt, "Xing", 4) == 0 ||
                                    std::memcmp(head + xingAt, "Info", 4) == 0)) {
        infoFrame = true;
        const std::uint32_t flags = BytesToIntMsb(head + xingAt + 4, 4);
        // Flag bit 0 says a frame count field follows.
        if ((flags & 1) != 0 && headBytes >= xingAt + 12) {
            info.xingFrames = BytesToIntMsb(head + xingAt + 8, 4);
        }
        // A count the file cannot hold is a damaged header, not a length to trust.
        if (audioBytes > 0 && info.xingFrames > audioBytes / SmallestFrameLength(firstHeader)) {
            info.xingFrames = 0;
        }
    }
    // Samples per channel, as are declared and totalSamples below.
    info.totalSamples = info.xingFrames * info.samplesPerFrame;

    // WAVE-held streams skip the constant-bit-rate check in DecodeNextFrame.
    inWave = source->FileFormat() == FileFormatWave;
    std::int64_t declared =
        std::max(info.totalSamples, source->DataLength() / (std::int64_t{info.channels} * 4));
    // A length the data cannot hold even in its smallest frames (a WAVE file's damaged fact
    // chunk) is not the sound's: the stream's own count or estimate stands instead.
    if (audioBytes > 0 && declared > (audioBytes / SmallestFrameLength(firstHeader) + 1) *
                                         std::int64_t{info.samplesPerFrame}) {
        declared = info.totalSamples;
    }
    totalSamples = declared;
    if (totalSamples == 0 && audioBytes > 0) {
        // Seconds at the first frame's bit rate times the rate: 1000000 bytes at 128 kbit/s is
        // 62.5 s, or 2756250 samples at 44100 Hz.
        totalSamples = static_cast<std::int64_t>(static_cast<double>(audioBytes) * 8.0 /
                                                 (info.bitRate * 1000.0) * info.samplingRate);
    }
    if (info.xingFrames > 0) {
        declaredFrames = info.xingFrames;
    } else if (declared > 0) {
        // Rounds up: 2000 samples at 1152 per frame give 2 frames.
        declaredFrames = (declared - 1) / info.samplesPerFrame + 1;
    }
    // Silence stands in for lost frames only where the file could hold the declared count,
    // so that a damaged length cannot make an endless sound out of a short file.
    padToDeclared = audioBytes > 0 && declaredFrames > 0 &&
                    declaredFrames <= audioBytes / SmallestFrameLength(firstHeader) + 1;

    // The info frame holds no sound: libmpg123 reads it and skips it, so the first frame of
    // sound follows it.
    frameOffsets.push_back(infoFrame && firstHeader.length > 0 ? first + firstHeader.length
                                                               : first);

    EnsureLibrary();
    int error = MPG123_OK;
    // A null decoder name asks the library for its default decoder.
    decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr) {
        throw SoundError("Error decoding Mpeg file!");
    }
    // Gapless decoding would trim the encoder's delay and break the match between decoded
    // frames and the Xing count; the info frame stays parsed so it is not decoded as sound.
    mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    // Keeps the library's own messages off the console.
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Junk between frames is skipped however long it is; the input's end bounds the search.
    mpg123_param(decoder, MPG123_RESYNC_LIMIT, -1, 0.0);
    // Clears every output format the library would accept, so only the signed 16-bit format set
    // next, at the stream's rate and channels, is delivered.
    mpg123_format_none(decoder);
    if (mpg123_format(decoder, info.samplingRate, info.channels, MPG123_ENC_SIGNED_16) !=
        MPG123_OK) {
        // A throwing constructor never runs its destructor, so the handle is freed here.
        mpg123_delete(decoder);
        decoder = nullptr;
        throw SoundError("Error decoding Mpeg file!");
    }
    // One frame of interleaved zeros, handed out for frames missing before the declared count.
    silence.assign(static_cast<std::size_t>(info.samplesPerFrame) * info.channels, 0);
    // Decoding starts at the first header, info frame included, which the library passes over.
    ResetDecoder(first);
}

DecompressMpeg123::~DecompressMpeg123() {
    if (decoder != nullptr) {
        mpg123_delete(decoder);
    }
}

// Reopening the feed discards what the decoder had buffered; streamPosition then counts the bytes
// fed from offset.
void DecompressMpeg123::ResetDecoder(std::int64_t offset) {
    SeekTo(*in, offset);
    streamPosition = offset;
    if (mpg123_open_feed(decoder) != MPG123_OK) {
        throw SoundError("Error decoding Mpeg file!");
    }
    decoderExhausted = false;
    info.endOfInput = false;
    info.bufferedBytes = 0;
    pending = nullptr;
    pendingCount = 0;
}

void DecompressMpeg123::MinMaxSamplingRate(int& minRate, int& maxRate, int& preferred) {
    minRate = maxRate = preferred = info.samplingRate;
}

void DecompressMpeg123::MinMaxChannels(int& minChannels, int& maxChannels, int& preferred) {
    minChannels = maxChannels = preferred = info.channels;
}

// count is in interleaved samples. pending points into the library's output buffer, which the next
// decode call replaces, so it is used up before DecodeNextFrame runs again.
int DecompressMpeg123::GetSamples(float* buffer, int count) {
    int produced = 0;
    while (produced < count) {
        if (pendingCount == 0 && !DecodeNextFrame()) {
            break;
        }
        const int n = static_cast<int>(std::min<std::int64_t>(pendingCount, count - produced));
        // Maps the 16-bit range -32768..32767 onto -1 up to just under 1.
        constexpr float kScale = 1.0f / 32768.0f;
        for (int i = 0; i < n; ++i) {
            buffer[produced + i] = pending[i] * kScale;
        }
        pending += n;
        pendingCount -= n;
        produced += n;
    }
    return produced;
}

bool DecompressMpeg123::FeedDecoder() {
    if (info.endOfInput) {
        return false;
    }
    std::uint8_t bytes[kFeedBytes];
    const int got = ReadUpTo(*in, bytes, kFeedBytes);
    if (got < kFeedBytes) {
        info.endOfInput = true;
        // Clears the short read's flags so that later seeks on the stream work.
        in->clear();
    }
    streamPosition += got;
    if (got > 0 && mpg123_feed(decoder, bytes, got) != MPG123_OK) {
        throw SoundError("Error decoding Mpeg file!");
    }
    return got > 0;
}

bool DecompressMpeg123::DecodeNextFrame() {
    // Frames past the declared count, such as trailing data, are not delivered.
    if (declaredFrames > 0 && framesDecoded >= declaredFrames) {
        return false;
    }
    while (!decoderExhausted) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int result = mpg123_decode_frame(decoder, &frameNumber, &audio, &bytes);
        if (result == MPG123_NEED_MORE) {
            if (!FeedDecoder()) {
                decoderExhausted = true;
            }
            continue;
        }
        if (result == MPG123_DONE) {
            decoderExhausted = true;
            break;
        }
        // A format notice with no samples is the decoder settling its output, not a frame.
        if (result == MPG123_NEW_FORMAT && bytes == 0) {
            continue;
        }
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            throw SoundError("Error decoding Mpeg file!");
        }
        if (bytes == 0) {
            continue;
        }
        mpg123_frameinfo2 frame{};
        // A length estimated from the first frame's bit rate holds only if the rate never changes,
        // so standalone streams without a frame count must keep it; the library's bit rate is in
        // kbit/s, as is info.bitRate.
        if (!inWave && info.xingFrames == 0 && mpg123_info2(decoder, &frame) == MPG123_OK &&
            frame.bitrate != info.bitRate) {
            throw SoundError("MPEG bitrate not constant");
        }
        pending = reinterpret_cast<const std::int16_t*>(audio);
        // Interleaved 16-bit samples, two bytes each.
        pendingCount = static_cast<std::int64_t>(bytes / 2);
        ++framesDecoded;
        long buffered = 0;
        double unused = 0;
        // Bytes fed to the decoder but not yet consumed.
        if (mpg123_getstate2(decoder, MPG123_BUFFERFILL, &buffered, &unused) == MPG123_OK) {
            info.bufferedBytes = buffered;
        }
        // Records, once per frame, the input offset the decoder has not yet consumed, taken as the
        // next frame's start.
        if (framesDecoded == static_cast<std::int64_t>(frameOffsets.size())) {
            frameOffsets.push_back(streamPosition - info.bufferedBytes);
        }
        return true;
    }
    // A frame the decoder rejected must not shorten a sound whose length the stream
    // declares: what is missing at the end is silence.
    if (padToDeclared && framesDecoded < declaredFrames) {
        pending = silence.data();
        pendingCount = static_cast<std::int64_t>(silence.size());
        ++framesDecoded;
        return true;
    }
    return false;
}

// Extends frameOffsets by one from its last entry without decoding. The frame's length comes from
// its header, or else from the stream's nominal rate: 1152 * 128000 / (44100 * 8) = 417 bytes.
bool DecompressMpeg123::StepToNextFrame() {
    const std::int64_t from = frameOffsets.back();
    std::uint8_t head[4] = {};
    SeekTo(*in, from);
    MpegFrameHeader header;
    std::int64_t length = 0;
    if (ReadUpTo(*in, head, 4) == 4 && ParseMpegFrameHeader(head, header) && header.length > 0) {
        length = header.length;
    } else {
        length = std::int64_t{info.samplesPerFrame} * info.bitRate * 1000 /
                 (std::int64_t{info.samplingRate} * 8);
    }
    SeekTo(*in, from + std::max<std::int64_t>(length, 1));
    std::uint8_t window[kSyncSearchBytes + 3];
    const int got = ReadUpTo(*in, window, sizeof window);
    // Looks past the nominal end for a header of the same stream, covering padding and junk
    // between frames; none within the window returns false.
    for (int i = 0; i + 4 <= got; ++i) {
        if (window[i] == 0xFF && (window[i + 1] & 0xE0) == 0xE0 &&
            ParseMpegFrameHeader(window + i, header) && SameStream(header, firstHeader)) {
            frameOffsets.push_back(from + std::max<std::int64_t>(length, 1) + i);
            return true;
        }
    }
    return false;
}

// sampleIndex counts interleaved samples; true is returned even when the target lies past the end,
// where dropping stops at the first empty read.
bool DecompressMpeg123::Seek(std::int64_t sampleIndex) {
    sampleIndex = std::max<std::int64_t>(sampleIndex, 0);
    const std::int64_t perChannel = sampleIndex / info.channels;
    std::int64_t frame =
        std::max<std::int64_t>(perChannel / info.samplesPerFrame - kSeekLeadFrames, 0);
    if (declaredFrames > 0) {
        frame = std::min(frame, declaredFrames);
    }
    while (static_cast<std::int64_t>(frameOffsets.size()) <= frame && StepToNextFrame()) {
    }
    // If stepping stopped early, decoding restarts at the last frame found.
    frame = std::min<std::int64_t>(frame, static_cast<std::int64_t>(frameOffsets.size()) - 1);

    ResetDecoder(frameOffsets[frame]);
    // Keeps the declared-frame limit in DecodeNextFrame counting from the restart frame.
    framesDecoded = frame;
    // Continuing the example: (1000000 - 993024) * 2 = 13952 samples are decoded and dropped.
    std::int64_t drop = (perChannel - frame * info.samplesPerFrame) * info.channels;
    std::vector<float> scratch(kSeekScratchSamples);
    while (drop > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(drop, kSeekScratchSamples));
        const int got = GetSamples(scratch.data(), n);
        if (got == 0) {
            break;
        }
        drop -= got;
    }
    return true;
}

std::unique_ptr<DecompressMpeg123> NewWaveMpegDecoder(AudioAbstract* wave) {
    std::istream& in = *wave->InputStream();
    const std::int64_t start = Position(in);
    std::uint8_t window[kSyncSearchBytes];
    const int got = ReadUpTo(in, window, kSyncSearchBytes);
    SeekTo(in, start);
    bool found = false;
    // Looks for sync bits with layer bits 01, a layer 3 header; the stream is then rewound so the
    // decoder scans from the same point.
    for (int i = 0; i + 1 < got && !found; ++i) {
        found =
            window[i] == 0xFF && (window[i + 1] & 0xE0) == 0xE0 && (window[i + 1] & 0x06) == 0x02;
    }
    if (start < 0 || !found) {
        throw SoundError("MP3 Frame header not found");
    }
    auto decoder = std::make_unique<DecompressMpeg123>(wave);
    int minimum = 0;
    int maximum = 0;
    int rate = 0;
    int channels = 0;
    // minimum and maximum are only scratch here; the decoder's rate and channels must match the
    // WAVE header's preferred values.
    wave->MinMaxSamplingRate(minimum, maximum, rate);
    wave->MinMaxChannels(minimum, maximum, channels);
    if (decoder->StreamInfo().samplingRate != rate || decoder->StreamInfo().channels != channels) {
        throw SoundError("MPEG file may be corrupted");
    }
    return decoder;
}

MpegRead::MpegRead(std::istream& stream, std::int64_t byteLength, bool hasId3Tag) : stream(stream) {
    fileFormat = FileFormatMpeg;
    inputLength = byteLength;
    if (hasId3Tag) {
        const std::int64_t tagSize = ReadId3Tag(stream, byteLength, chunks);
        if (byteLength > 0) {
            // Takes the tag's size off the length so that the decoder's byte count covers frames
            // only.
            inputLength = byteLength - tagSize;
        }
    }
    // The decoder reads its stream and input length back from this object.
    decompressor = std::make_unique<DecompressMpeg123>(this);
    bitsPerSample = decompressor->BitsPerSample();
}

MpegRead::~MpegRead() = default;

int MpegRead::GetSamples(float* buffer, int count) {
    return decompressor->GetSamples(buffer, count);
}

bool MpegRead::Seek(std::int64_t sampleIndex) {
    return decompressor->Seek(sampleIndex);
}

void MpegRead::MinMaxSamplingRate(int& minRate, int& maxRate, int& preferred) {
    decompressor->MinMaxSamplingRate(minRate, maxRate, preferred);
}

void MpegRead::MinMaxChannels(int& minChannels, int& maxChannels, int& preferred) {
    decompressor->MinMaxChannels(minChannels, maxChannels, preferred);
}

std::int64_t MpegRead::DataLength() {
    if (dataLength != 0) {
        return dataLength;
    }
    if (decompressor == nullptr || decompressor->StreamInfo().bitRate <= 0) {
        return 0;
    }
    // Samples per channel times channels times 4 bytes per float.
    return decompressor->TotalSamples() * decompressor->StreamInfo().channels * 4;
}

int MpegRead::CompressionKind() {
    // Layer n maps to CompressionMpegLayer1 + n - 1.
    return decompressor != nullptr ? CompressionMpegLayer1 + decompressor->StreamInfo().layer - 1
                                   : 0;
}

int MpegRead::BitRate() {
    return decompressor != nullptr ? decompressor->StreamInfo().bitRate : 0;
}
