/*
 * Reads VOC sound files: a fixed signature and header, then typed blocks, each a type byte and,
 * except for the end block, a 3-byte little-endian length. The constructor reads blocks up to the
 * first that carries sound, counting silence blocks met before it as leading silence, and takes
 * rate, channels, bit depth and compression from the first block that states each. GetSamples then
 * walks the blocks on demand: sound blocks feed an 8-bit unsigned or 16-bit signed PCM decoder
 * through ReadBytes, silence blocks yield zeros, and repeat blocks seek back to replay a span,
 * with notes printed only the first time a block is read. Output stops at the end block, a render
 * limit, or a long run of blocks without sound.
 */
#include "audio/formats/voc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <istream>
#include <string>

#include "audio/byte_order.h"
#include "audio/codecs/pcm.h"
#include "audio/format_codes.h"
#include "audio/formats/render_limit.h"
#include "audio/sound_error.h"

namespace {

constexpr char kSignature[] = "Creative Voice File\x1A";
// The block compared includes the trailing 0x1A but not the literal's terminating null.
constexpr int kSignatureLength = 20;
// Blocks read in a row without any sound: a repeat of markers only would otherwise loop on.
constexpr int kMaxBlocksWithoutSound = 100000;
// Only this much of a text block reaches the diagnostics.
constexpr std::int64_t kMaxCommentBytes = 4096;

void Diagnostic(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

} // namespace

// Repeated blocks would otherwise print the same note on every pass.
void VocRead::Note(const std::string& text) const {
    if (!replaying) {
        Diagnostic(text);
    }
}

void VocRead::NoteLength(const char* what, std::uint32_t length, std::uint32_t expected) const {
    if (length != expected) {
        Note(std::string(what) + std::to_string(length) + "(should be " + std::to_string(expected) +
             ")\n");
    }
}

VocRead::VocRead(std::istream& stream, std::int64_t byteLength)
    : stream(stream), byteLength(byteLength) {
    fileFormat = FileFormatVoc;
    ReadHeader();
    ReadBlock();
    // Stops at the end block or the first block of types 1, 8 or 9; blocks of type 2 before them
    // are skipped, having no format to decode by.
    while (blockType != 0 && blockType != 1 && blockType != 8 && blockType != 9) {
        if (blockType == 3) {
            // The channel count is still unknown here, so the silence counted is in frames.
            leadingSilence += remaining;
            remaining = 0;
        }
        ReadBlock();
    }
    if (!decompressor) {
        throw SoundError("No sound data in VOC file");
    }
    // Silence read before the channel count was known counted frames.
    leadingSilence *= fileChannels;
}

VocRead::~VocRead() = default;

void VocRead::ReadHeader() {
    char signature[kSignatureLength] = {};
    stream.read(signature, kSignatureLength);
    if (stream.gcount() != kSignatureLength ||
        std::memcmp(signature, kSignature, kSignatureLength) != 0) {
        throw SoundError("Not a VOC file");
    }
    const std::uint32_t headerSize = ReadIntLsb(stream, 2);
    // The signature and three 2-byte fields take 26 bytes, so a smaller stated header size is
    // corrupt.
    if (!stream || headerSize <= 25) {
        throw SoundError("VOC file corrupted");
    }
    const std::uint32_t version = ReadIntLsb(stream, 2);
    const std::uint32_t check = ReadIntLsb(stream, 2);
    // A mismatch is only reported; reading goes on.
    if (((version + check) & 0xFFFF) != 0x1233) {
        Diagnostic("This VOC file may be corrupted.\n");
    }
    if (headerSize > 26) {
        stream.ignore(headerSize - 26);
    }
}

// The first block to state a rate sets it; later blocks cannot change it.
void VocRead::SetRateIfUnset(std::int64_t rate) {
    if (fileRate < 0) {
        fileRate = rate;
    }
}

void VocRead::SkipBlockRest(std::int64_t length, std::int64_t fieldBytes) {
    // Fields are read whatever the stated length; a longer block's extra bytes are passed
    // over so that the next block starts where the file says it does.
    if (length > fieldBytes) {
        stream.ignore(length - fieldBytes);
    }
}

void VocRead::CreateDecoder() {
    // Made once; later format blocks leave the decoder as the first one set it.
    if (decompressor) {
        return;
    }
    if (fileRate <= 0 || fileRate > 0x7FFFFFFF || fileChannels <= 0) {
        throw SoundError("VOC file corrupted");
    }
    const std::int64_t bodyBytes = std::max<std::int64_t>(byteLength - 8, 0);
    switch (compression) {
    case 0:
        decompressor = std::make_unique<DecompressPcm8Unsigned>(this);
        compressionKind = CompressionPcm8;
        // An estimate of the sound's size as 4-byte floats: one sample per byte for 8-bit data,
        // per two bytes for 16-bit.
        dataLength = bodyBytes * 4;
        break;
    case 4:
        decompressor = std::make_unique<DecompressPcm16LsbSigned>(this);
        compressionKind = CompressionPcm16;
        dataLength = bodyBytes / 2 * 4;
        break;
    default:
        throw SoundError("Unsupported VOC compression type: ", compression, true);
    }
    bitsPerSample = decompressor->BitsPerSample();
}

void VocRead::ReadBlock() {
    remaining = 0;
    // GetSamples resets this count whenever it yields samples, so only a long run of silent blocks
    // ends the sound.
    if (++blocksWithoutSound > kMaxBlocksWithoutSound) {
        blockType = 0;
        return;
    }
    // A repeat reads its blocks again, up to 65,536 times at each of five levels: what a
    // block has to say was said the first time it was read.
    const std::int64_t start = static_cast<std::int64_t>(stream.tellg());
    // readUpTo is one past the furthest block start read, so a block starting before it is being
    // read again by a repeat.
    replaying = start >= 0 && start < readUpTo;
    readUpTo = std::max(readUpTo, start + 1);
    const int type = stream.get();
    if (type == std::char_traits<char>::eof() || !stream) {
        blockType = 0;
        return;
    }
    blockType = type;
    if (type == 0) {
        return;
    }
    const std::uint32_t length = ReadIntLsb(stream, 3);
    switch (type) {
    case 1: {
        const std::uint32_t timeConstant = ReadIntLsb(stream, 1);
        const int pack = static_cast<int>(ReadIntLsb(stream, 1));
        // The time-constant byte keeps the divisor between 1 and 256; a constant of 156 gives
        // 10000 Hz.
        SetRateIfUnset(1000000 / (256 - timeConstant));
        if (compression < 0) {
            compression = pack;
        }
        if (fileChannels < 0) {
            fileChannels = 1;
        }
        if (bits < 0) {
            bits = 8;
        }
        CreateDecoder();
        // The block's length includes the two bytes just read; the rest is sound.
        remaining = std::max<std::int64_t>(std::int64_t{length} - 2, 0);
        break;
    }
    case 2:
        if (decompressor) {
            remaining = length;
        } else {
            // Continued sound with nothing before it has no format to decode it by.
            stream.ignore(length);
        }
        break;
    case 3: {
        NoteLength("VOC Silence Block has length ", length, 3);
        // The stored count is one less than the frames of silence.
        const std::uint32_t silence = ReadIntLsb(stream, 2);
        const std::uint32_t timeConstant = ReadIntLsb(stream, 1);
        SkipBlockRest(length, 3);
        SetRateIfUnset(1000000 / (256 - timeConstant));
        // A frame of silence per count, across every channel, so that channels stay aligned.
        remaining = (std::int64_t{silence} + 1) * (fileChannels > 0 ? fileChannels : 1);
        break;
    }
    case 4: {
        NoteLength("VOC Marker Block has length ", length, 2);
        const std::uint32_t marker = ReadIntLsb(stream, 2);
        SkipBlockRest(length, 2);
        Note("VOC Marker: " + std::to_string(marker) + "\n");
        break;
    }
    case 5: {
        // At most 4096 bytes are read; the text ends at its first null byte.
        std::string text(static_cast<std::size_t>(std::min<std::int64_t>(length, kMaxCommentBytes)),
                         '\0');
        stream.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(std::strlen(text.c_str()));
        SkipBlockRest(length, kMaxCommentBytes);
        Note("Comment: " + text + "\n");
        break;
    }
    case 6: {
        NoteLength("VOC Repeat Loop Block has length ", length, 2);
        Note("Start of VOC Repeat Block.\n");
        const std::uint32_t count = ReadIntLsb(stream, 2);
        SkipBlockRest(length, 2);
        // Each open repeat holds its remaining count and the offset just after its own block.
        if (repeatDepth + 1 >= kMaxRepeatDepth) {
            throw SoundError("Too many nested repeats");
        }
        ++repeatDepth;
        repeatCounts[repeatDepth] = static_cast<int>(count);
        repeatPositions[repeatDepth] = static_cast<std::int64_t>(stream.tellg());
        break;
    }
    case 7:
        NoteLength("VOC `End Repeat' block has length ", length, 0);
        SkipBlockRest(length, 0);
        if (repeatDepth < 0) {
            Note("Improper VOC `End Repeat' block.\n");
        } else {
            Note("End of VOC Repeat Block(" + std::to_string(repeatCounts[repeatDepth]) + ")\n");
            // A count of n replays the span n more times; the End Repeat block that finds the
            // count at 0 closes the level.
            if (repeatCounts[repeatDepth] > 0) {
                --repeatCounts[repeatDepth];
                stream.seekg(repeatPositions[repeatDepth]);
            } else {
                --repeatDepth;
            }
        }
        break;
    case 8: {
        NoteLength("VOC Extension Block 8 has length ", length, 4);
        const std::uint32_t timeConstant = ReadIntLsb(stream, 2);
        const int pack = static_cast<int>(ReadIntLsb(stream, 1));
        const int mode = static_cast<int>(ReadIntLsb(stream, 1));
        // Example: a constant of 40536 gives 256000000 / 25000 = 10240, which for stereo is 5120
        // Hz per channel.
        SetRateIfUnset(256000000 / (65536 - timeConstant));
        if (compression < 0) {
            compression = pack;
        }
        if (fileChannels < 0) {
            // Mode 0 is mono and 1 is stereo.
            fileChannels = mode + 1;
            fileRate /= fileChannels;
        }
        if (bits < 0) {
            bits = 8;
        }
        CreateDecoder();
        remaining = std::max<std::int64_t>(std::int64_t{length} - 4, 0);
        break;
    }
    case 9: {
        NoteLength("VOC Extension Block 9 has length ", length, 12);
        const std::uint32_t rate = ReadIntLsb(stream, 4);
        const int sampleBits = static_cast<int>(ReadIntLsb(stream, 1));
        const int channelCount = static_cast<int>(ReadIntLsb(stream, 1));
        const int format = static_cast<int>(ReadIntLsb(stream, 2));
        // The remaining 4 bytes of the 12-byte fields are passed over.
        stream.ignore(4);
        SetRateIfUnset(rate);
        if (bits < 0) {
            bits = sampleBits;
        }
        if (fileChannels < 0) {
            fileChannels = channelCount;
        }
        if (compression < 0) {
            compression = format;
        }
        CreateDecoder();
        remaining = std::max<std::int64_t>(std::int64_t{length} - 12, 0);
        break;
    }
    default:
        // Unknown block types are skipped whole by their length.
        stream.ignore(length);
        break;
    }
    if (stream.fail()) {
        throw SoundError("Premature end to VOC file");
    }
}

// Serves the decoder from the current sound block only; a stream that ends before the block's
// stated length throws.
int VocRead::ReadBytes(std::uint8_t* buffer, int length) {
    const std::int64_t wanted = std::min<std::int64_t>(length, remaining);
    if (wanted <= 0) {
        return 0;
    }
    stream.read(reinterpret_cast<char*>(buffer), wanted);
    const std::int64_t got = stream.gcount();
    if (got < wanted) {
        throw SoundError("Premature end to VOC file");
    }
    remaining -= got;
    return static_cast<int>(got);
}

int VocRead::GetSamples(float* buffer, int count) {
    const std::int64_t limit =
        static_cast<std::int64_t>(kMaxRenderSeconds * static_cast<double>(fileRate)) * fileChannels;
    int done = 0;
    while (done < count && produced < limit && blockType != 0) {
        const int wanted = static_cast<int>(std::min<std::int64_t>(count - done, limit - produced));
        int got = 0;
        // Leading silence is counted in samples across channels, as converted at the end of the
        // constructor.
        if (leadingSilence > 0) {
            got = static_cast<int>(std::min<std::int64_t>(wanted, leadingSilence));
            std::fill_n(buffer + done, got, 0.0f);
            leadingSilence -= got;
        } else if (blockType == 1 || blockType == 2 || blockType == 8 || blockType == 9) {
            if (remaining > 0) {
                got = decompressor->GetSamples(buffer + done, wanted);
            }
            // A sound block that is used up, or whose decoder yields nothing, hands over to the
            // next block.
            if (remaining <= 0 || got == 0) {
                ReadBlock();
            }
        } else if (blockType == 3) {
            got = static_cast<int>(std::min<std::int64_t>(wanted, remaining));
            std::fill_n(buffer + done, got, 0.0f);
            remaining -= got;
            if (remaining <= 0) {
                ReadBlock();
            }
        } else {
            // Markers, comments and repeat blocks yield no samples; reading on reaches the next
            // block.
            ReadBlock();
        }
        if (got > 0) {
            done += got;
            produced += got;
            blocksWithoutSound = 0;
        }
    }
    return done;
}

void VocRead::MinMaxSamplingRate(int& minRate, int& maxRate, int& preferred) {
    minRate = maxRate = preferred = static_cast<int>(fileRate);
}

void VocRead::MinMaxChannels(int& minChannels, int& maxChannels, int& preferred) {
    minChannels = maxChannels = preferred = fileChannels;
}
