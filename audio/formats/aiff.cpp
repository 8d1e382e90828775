/*
 * Reads and writes AIFF and AIFF-C sound files. AiffRead walks the IFF chunks with an IffChunkWalk
 * whose handler keeps the COMM body and text chunks as it passes them, stops at the sound data in
 * SSND, saves the walk's state there and picks a decompressor from COMM's channels, bits, rate and
 * compression type; Seek later returns to that saved state. AiffWrite writes the whole header,
 * sized from its encoding and text chunks, before the samples. EncodeAiffRate and DecodeAiffRate
 * convert the rate to and from the 80-bit extended float that COMM stores.
 */
#include "audio/formats/aiff.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "audio/byte_order.h"
#include "audio/codecs/g711.h"
#include "audio/codecs/ima_adpcm.h"
#include "audio/codecs/pcm.h"
#include "audio/format_codes.h"
#include "audio/formats/stream_read.h"
#include "audio/sound_error.h"

namespace {

constexpr std::uint32_t kForm = FourCc("FORM");
constexpr std::uint32_t kComm = FourCc("COMM");
constexpr std::uint32_t kSsnd = FourCc("SSND");
constexpr std::uint32_t kAifcVersion = 0xA2805140;

// AIFF-C COMM bodies end in a short name of the compression; anything near this is not COMM.
constexpr std::int64_t kMaxCommSize = 1024;

constexpr ItemChunkId kTextIds[] = {
    {ItemTitle, FourCc("NAME")},
    {ItemArtist, FourCc("AUTH")},
    {ItemCopyright, FourCc("(c) ")},
    {ItemComment, FourCc("ANNO")},
};

// Bytes of one uncompressed sample as the reader decodes it.
int PcmBytes(int bits) {
    return bits <= 8 ? 1 : bits <= 16 ? 2 : 3;
}

std::string Letters(std::uint32_t id) {
    return {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
            static_cast<char>(id)};
}

} // namespace

// Writes the rate as an IEEE 754 80-bit extended float: sign and a 15-bit exponent biased by
// 16383, then a 64-bit mantissa whose top bit is the leading 1. For 44100 the highest set bit is
// bit 15, so the exponent is 16398 (0x400E) and the mantissa is 44100 shifted left by 48. Zero
// stays all zero bytes.
void EncodeAiffRate(int rate, std::uint8_t bytes[10]) {
    for (int i = 0; i < 10; ++i) {
        bytes[i] = 0;
    }
    if (rate == 0) {
        return;
    }
    std::uint64_t magnitude = rate < 0 ? -static_cast<std::int64_t>(rate) : rate;
    int top = 63;
    while ((magnitude >> top) == 0) {
        --top;
    }
    const std::uint64_t mantissa = magnitude << (63 - top);
    const std::uint32_t signAndExponent = (rate < 0 ? 0x8000u : 0u) | (16383u + top);
    bytes[0] = static_cast<std::uint8_t>(signAndExponent >> 8);
    bytes[1] = static_cast<std::uint8_t>(signAndExponent);
    for (int i = 0; i < 8; ++i) {
        bytes[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
    }
}

// Takes only the top 32 mantissa bits and shifts them right until the integer part is left,
// dropping any fraction. For 44100 encoded as above, (30 - 16398) & 31 is 16, and 44100 shifted
// left by 16 and back is 44100.
int DecodeAiffRate(const std::uint8_t bytes[10]) {
    const int signAndExponent = static_cast<int>(BytesToIntMsb(bytes, 2));
    const std::uint32_t mantissaHigh = BytesToIntMsb(bytes + 2, 4);
    // A mask, not %: the difference is negative for every real rate.
    const std::uint32_t rate = mantissaHigh >> ((30 - signAndExponent) & 31);
    // A value past INT_MAX gives 0, which SelectDecoder rejects as a corrupt COMM.
    return rate > INT_MAX ? 0 : static_cast<int>(rate);
}

AiffRead::AiffRead(std::istream& stream, std::int64_t byteLength)
    : stream(stream), byteLength(byteLength), walk(stream) {
    fileFormat = FileFormatAiff;
    const IffChunkWalk::Handler handler = [this](IffChunkWalk& w) { HandleChunk(w); };
    walk.Step(handler);
    // The first step must enter a FORM container at the top level whose form type is AIFF or AIFC;
    // anything else is refused before another chunk is read.
    const std::uint32_t type = walk.Top() == 0 ? walk.At(0).containerType : 0;
    if (walk.Top() != 0 || walk.At(0).chunkId != kForm || !walk.At(0).isContainer ||
        (type != FourCc("AIFF") && type != FourCc("AIFC"))) {
        throw SoundError("Unexpected chunk in AIFF file");
    }
    bool found = true;
    // Chunks before SSND pass through HandleChunk, so a COMM placed after SSND is never read and
    // the file is reported as lacking COMM, an error that is checked before missing data.
    while (!walk.InnermostIs(kSsnd)) {
        if (!walk.Step(handler)) {
            found = false;
            break;
        }
    }
    if (comm.empty()) {
        throw SoundError("COMM chunk not found");
    }
    if (!found) {
        throw SoundError("No audio data in AIFF file");
    }
    // HandleChunk has already read SSND's offset and block size, so the stream stands at the first
    // sample byte; Seek measures from here and restores the walk to the state saved here.
    dataStart = static_cast<std::int64_t>(stream.tellg());
    atData = walk.Save();
    SelectDecoder();
}

AiffRead::~AiffRead() = default;

void AiffRead::HandleChunk(IffChunkWalk& w) {
    IffChunkState& chunk = w.Innermost();
    switch (chunk.chunkId) {
    case FourCc("FVER"):
        if (w.ReadInt(4) != kAifcVersion) {
            throw SoundError("Unrecognized AIFC file format");
        }
        return;
    case kComm:
        if (w.Top() != 1) {
            FormatDiagnostic("COMM chunk seen at wrong level?!?!\n");
        }
        // The size is checked before reading so a damaged size cannot ask for a huge body; the
        // body is checked again since a cut-off file may yield fewer bytes than the header claims.
        if (chunk.size < 18 || chunk.size > kMaxCommSize) {
            throw SoundError("Corrupted COMM chunk in AIFF file");
        }
        comm = w.ReadBody(chunk.size);
        if (comm.size() < 18) {
            throw SoundError("Corrupted COMM chunk in AIFF file");
        }
        return;
    case kSsnd:
        // Offset and block size; the offset is not applied.
        w.ReadInt(4);
        w.ReadInt(4);
        return;
    default:
        break;
    }
    const int itemCode = ItemCodeOfChunkId(kTextIds, chunk.chunkId);
    if (itemCode != 0) {
        std::vector<std::uint8_t> text = w.ReadBody(chunk.size);
        // The NUL ends the text for SetItem; TextChunksOf strips such bytes again when writing.
        text.push_back(0);
        chunks.SetItem(itemCode, text.data(), text.size());
    }
}

void AiffRead::SelectDecoder() {
    // COMM holds, big-endian, the channel count in 2 bytes, the frame count in 4, the bits per
    // sample in 2 and the rate in 10 from offset 8; an AIFF-C body adds a 4-byte compression type
    // at offset 18, and a shorter body counts as uncompressed.
    const int channelCount = static_cast<int>(BytesToIntMsb(comm.data(), 2));
    const std::int64_t frames = BytesToIntMsb(comm.data() + 2, 4);
    const int bits = static_cast<int>(BytesToIntMsb(comm.data() + 6, 2));
    const int rate = DecodeAiffRate(comm.data() + 8);
    // Later stages divide by both.
    if (channelCount < 1 || rate < 1) {
        throw SoundError("Corrupted COMM chunk in AIFF file");
    }
    fileChannels = channelCount;
    fileRate = rate;
    const std::uint32_t type =
        comm.size() < 22 ? FourCc("NONE") : BytesToIntMsb(comm.data() + 18, 4);
    // The header's count, but never more than the sound data and the file hold: a damaged
    // or cut-off file must not be listed as hours of sound it does not have.
    std::int64_t dataBytes = atData.stack[static_cast<std::size_t>(atData.top)].remaining;
    if (byteLength > 0) {
        dataBytes = std::min(dataBytes, std::max<std::int64_t>(byteLength - dataStart, 0));
    }
    // Caps the frames at what dataBytes holds. For stereo 16-bit PCM with 1000 data bytes, a frame
    // takes 2 * 2 = 4 bytes, so at most 250 frames count and dataLength is 2 * 250 * 4 = 2000,
    // whatever COMM claims.
    const auto heldFrames = [&](std::int64_t bytesPerFrame) {
        return std::min(frames, dataBytes / bytesPerFrame);
    };
    switch (type) {
    case FourCc("NONE"):
        dataLength = std::int64_t{channelCount} * heldFrames(channelCount * PcmBytes(bits)) * 4;
        // Any width up to 8 bits decodes as 8-bit, 9 to 16 as 16-bit and 17 to 24 as 24-bit,
        // matching PcmBytes.
        if (bits <= 8) {
            compressionKind = CompressionPcm8;
            decompressor = std::make_unique<DecompressPcm8Signed>(this);
        } else if (bits <= 16) {
            compressionKind = CompressionPcm16;
            decompressor = std::make_unique<DecompressPcm16MsbSigned>(this);
        } else if (bits <= 24) {
            compressionKind = CompressionPcm24;
            decompressor = std::make_unique<DecompressPcm24MsbSigned>(this);
        } else {
            // A plain AIFF file has no compression type: name what is not supported.
            SoundError error(std::to_string(bits) +
                             "-bit samples in an AIFF file are not supported");
            error.unsupported = true;
            throw error;
        }
        break;
    case FourCc("ulaw"):
        dataLength = std::int64_t{channelCount} * heldFrames(channelCount) * 4;
        compressionKind = CompressionMuLaw;
        decompressor = std::make_unique<DecompressG711MuLaw>(this);
        break;
    case FourCc("alaw"):
        dataLength = std::int64_t{channelCount} * heldFrames(channelCount) * 4;
        compressionKind = CompressionALaw;
        decompressor = std::make_unique<DecompressG711ALaw>(this);
        break;
    case FourCc("ima4"):
        // The frame count counts packets of 64 samples.
        compressionKind = CompressionImaAdpcmApple;
        decompressor = std::make_unique<DecompressImaAdpcmApple>(this, channelCount);
        // Each channel's packet of 64 samples takes kPacketBytes, so a frame of packets takes
        // channelCount * kPacketBytes bytes, and 256 is 64 samples times the factor of 4 the other
        // types apply.
        dataLength =
            std::int64_t{channelCount} *
            heldFrames(std::int64_t{channelCount} * DecompressImaAdpcmApple::kPacketBytes) * 256;
        break;
    default:
        break;
    }
    // A compression type outside the cases above leaves no decompressor and is refused by its four
    // letters.
    if (!decompressor) {
        throw SoundError("Unsupported AIFF-C compression type ", Letters(type));
    }
    bitsPerSample = decompressor->BitsPerSample();
}

int AiffRead::GetSamples(float* buffer, int count) {
    return decompressor->GetSamples(buffer, count);
}

int AiffRead::ReadBytes(std::uint8_t* buffer, int length) {
    const IffChunkWalk::Handler handler = [this](IffChunkWalk& w) { HandleChunk(w); };
    // Steps the walk until it is inside SSND again, handing each chunk passed to HandleChunk; if
    // the walk ends first, no bytes are read.
    while (!walk.InnermostIs(kSsnd)) {
        if (!walk.Step(handler)) {
            return 0;
        }
    }
    return walk.Read(buffer, length);
}

bool AiffRead::Seek(std::int64_t sampleIndex) {
    // The decompressor turns the sample index into a byte offset into the sound data, clamped to
    // 0. clear() drops an end-of-file flag from earlier reads, which would make seekg fail. The
    // restored walk's remaining count is cut by the same offset, so it still ends where SSND ends.
    const std::int64_t offset = std::max<std::int64_t>(decompressor->PrepareSeek(sampleIndex), 0);
    stream.clear();
    stream.seekg(dataStart + offset);
    if (stream.fail()) {
        return false;
    }
    walk.Restore(atData);
    IffChunkState& data = walk.Innermost();
    data.remaining = std::max<std::int64_t>(data.remaining - offset, 0);
    return true;
}

void AiffRead::MinMaxSamplingRate(int& minRate, int& maxRate, int& preferred) {
    minRate = maxRate = preferred = fileRate;
}

void AiffRead::MinMaxChannels(int& minChannels, int& maxChannels, int& preferred) {
    minChannels = maxChannels = preferred = fileChannels;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct AiffEncoding {
    int code;
    int bits;
    std::uint32_t compressionType; // 0: plain AIFF
    // The AIFF-C COMM chunk names its compression after the type, as a Pascal string.
    std::string_view compressionName;
    std::unique_ptr<AbstractCompressor> (*make)(AudioAbstract*);
};

// Entries with a compression type give an AIFF-C file naming it; the PCM entries, with type 0,
// give a plain AIFF file.
constexpr AiffEncoding kAiffEncodings[] = {
    {CompressionMuLaw, 8, FourCc("ulaw"), "CCITT G.711 u-law", MakeEncoder<CompressG711MuLaw>},
    {CompressionALaw, 8, FourCc("alaw"), "CCITT G.711 A-law", MakeEncoder<CompressG711ALaw>},
    {CompressionPcm8, 8, 0, {}, MakeEncoder<CompressPcm8Signed>},
    {CompressionPcm16, 16, 0, {}, MakeEncoder<CompressPcm16MsbSigned>},
    {CompressionPcm24, 24, 0, {}, MakeEncoder<CompressPcm24MsbSigned>},
};

// The compression name as a Pascal string: its length in one byte, the letters, and a zero
// byte when that makes the total odd.
std::string PascalString(std::string_view text) {
    // For "CCITT G.711 u-law", 17 letters, the length byte makes 18 bytes, an even total, so no
    // pad is added.
    std::string out(1, static_cast<char>(text.size()));
    out += text;
    if ((out.size() & 1) != 0) {
        out.push_back(0);
    }
    return out;
}

// A chunk of the list that goes into the file: an item with an AIFF text id, without its
// trailing NUL bytes, or a foreign chunk read from an AIFF file.
struct TextChunk {
    std::uint32_t id = 0;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

std::vector<TextChunk> TextChunksOf(const AudioChunkList* list) {
    std::vector<TextChunk> out;
    for (std::size_t i = 0; list != nullptr && i < list->Count(); ++i) {
        const AudioChunk& chunk = list->At(i);
        TextChunk text{0, chunk.data.data(), chunk.size};
        // Items take their AIFF id from kTextIds and lose the trailing NULs the reader added;
        // foreign chunks keep their id only when they came from an AIFF file; anything left with
        // id 0 is dropped.
        if (chunk.itemCode != 0) {
            text.id = ChunkIdOfItemCode(kTextIds, chunk.itemCode);
            while (text.size > 0 && text.data[text.size - 1] == 0) {
                --text.size;
            }
        } else if (chunk.formatCode == FileFormatAiff) {
            text.id = static_cast<std::uint32_t>(chunk.chunkId);
        }
        if (text.id != 0) {
            out.push_back(text);
        }
    }
    return out;
}

} // namespace

AiffWrite::AiffWrite(std::ostream& stream, std::int64_t frames, int channels, int rate,
                     int compressionCode, const AudioChunkList* chunkList)
    : AudioFileWriter(stream, frames, channels, rate, compressionCode,
                      EncodingOf(kAiffEncodings, compressionCode).bits) {
    const AiffEncoding& encoding = EncodingOf(kAiffEncodings, compressionCode);
    const bool aifc = encoding.compressionType != 0;
    const std::string name = aifc ? PascalString(encoding.compressionName) : std::string();
    // For u-law this is 18 + 4 + 18 = 40 bytes; for plain AIFF, 18.
    const std::int64_t commBytes = 18 + (aifc ? 4 + static_cast<std::int64_t>(name.size()) : 0);
    const std::vector<TextChunk> texts = TextChunksOf(chunkList);
    std::int64_t textBytes = 0;
    // Each text chunk takes an 8-byte id and size plus its body rounded up to even.
    for (const TextChunk& text : texts) {
        textBytes += 8 + static_cast<std::int64_t>(text.size + (text.size & 1));
    }
    // FORM size without the data: the form type, FVER, COMM, the text chunks and the SSND
    // header.
    const std::int64_t header = 4 + (aifc ? 12 : 0) + 8 + commBytes + textBytes + 16;
    const std::int64_t data = DataBytesFor(header + 1);

    // For plain 16-bit AIFF with no text chunks, header is 4 + 8 + 18 + 16 = 46, so the FORM size
    // is 46 plus the data and its pad byte.
    WriteIntMsb(stream, kForm, 4);
    // The pad byte after odd data belongs to the FORM as well.
    WriteIntMsb(stream, static_cast<std::uint32_t>(header + data + (data & 1)), 4);
    WriteIntMsb(stream, aifc ? FourCc("AIFC") : FourCc("AIFF"), 4);
    if (aifc) {
        WriteIntMsb(stream, FourCc("FVER"), 4);
        WriteIntMsb(stream, 4, 4);
        WriteIntMsb(stream, kAifcVersion, 4);
    }
    WriteIntMsb(stream, kComm, 4);
    WriteIntMsb(stream, static_cast<std::uint32_t>(commBytes), 4);
    WriteIntMsb(stream, static_cast<std::uint32_t>(this->channels), 2);
    WriteIntMsb(stream, static_cast<std::uint32_t>(this->frames), 4);
    WriteIntMsb(stream, static_cast<std::uint32_t>(bits), 2);
    std::uint8_t extended[10];
    EncodeAiffRate(rate, extended);
    stream.write(reinterpret_cast<const char*>(extended), sizeof extended);
    if (aifc) {
        WriteIntMsb(stream, encoding.compressionType, 4);
        stream.write(name.data(), static_cast<std::streamsize>(name.size()));
    }
    for (const TextChunk& text : texts) {
        WriteIntMsb(stream, text.id, 4);
        // The size field counts the pad, and the pad is written as a space rather than a NUL.
        WriteIntMsb(stream, static_cast<std::uint32_t>(text.size + (text.size & 1)), 4);
        stream.write(reinterpret_cast<const char*>(text.data),
                     static_cast<std::streamsize>(text.size));
        if ((text.size & 1) != 0) {
            stream.put(' ');
        }
    }
    WriteIntMsb(stream, kSsnd, 4);
    // The SSND size covers its offset and block size fields, both written as zero, as well as the
    // data; MarkDataStart then marks where samples begin.
    WriteIntMsb(stream, static_cast<std::uint32_t>(data + 8), 4);
    WriteIntMsb(stream, 0, 4);
    WriteIntMsb(stream, 0, 4);
    MarkDataStart();
}

AiffWrite::~AiffWrite() {
    FinishData(true);
}

// Builds the encoder from the same table entry the constructor used for the header, so bits and
// compression type agree with what was written.
std::unique_ptr<AbstractCompressor> AiffWrite::MakeCompressor() {
    return EncodingOf(kAiffEncodings, compressionCode).make(this);
}
