/*
 * Reads and writes AU sound files: a 24-byte big-endian header of six 4-byte fields, then the
 * sample data in one of five encodings. One table maps each AU encoding number to the program's
 * compression code, its bits per sample, and factory functions for its decoder and encoder. The
 * reader looks rows up by encoding number and the writer by compression code. AuRead parses the
 * header from its first rate or channel query, and until then sample reads and seeks throw.
 * ReadBytes serves raw bytes to the decoder from the data span, whose remaining count Seek
 * recomputes.
 */
#include "audio/formats/au.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>

#include "audio/byte_order.h"
#include "audio/codecs/g711.h"
#include "audio/codecs/pcm.h"
#include "audio/format_codes.h"
#include "audio/formats/stream_read.h"
#include "audio/sound_error.h"

namespace {

constexpr std::uint32_t kMagic = FourCc(".snd");
// Fields in order: magic, header size, data size, encoding, rate, channel count; any bytes between
// this and the stated header size are an annotation.
constexpr std::uint32_t kHeaderBytes = 24;
// Data sizes above this mark an unknown size.
constexpr std::uint32_t kUnknownSize = 0x0FFFFFFF;

// Turns a codec's constructor into a plain function so that it fits the table's function-pointer
// field.
template <class Codec> std::unique_ptr<AbstractDecompressor> MakeDecoder(AudioAbstract* reader) {
    return std::make_unique<Codec>(reader);
}

struct AuEncoding {
    std::uint32_t encoding;
    int code;
    int bits;
    std::unique_ptr<AbstractDecompressor> (*decoder)(AudioAbstract*);
    std::unique_ptr<AbstractCompressor> (*encoder)(AudioAbstract*);
};

// Encoding numbers are distinct, so the linear search in ByEncoding finds at most one row for
// each.
constexpr AuEncoding kAuEncodings[] = {
    {1, CompressionMuLaw, 8, MakeDecoder<DecompressG711MuLaw>, MakeEncoder<CompressG711MuLaw>},
    {2, CompressionPcm8, 8, MakeDecoder<DecompressPcm8Signed>, MakeEncoder<CompressPcm8Signed>},
    {3, CompressionPcm16, 16, MakeDecoder<DecompressPcm16MsbSigned>,
     MakeEncoder<CompressPcm16MsbSigned>},
    {4, CompressionPcm24, 24, MakeDecoder<DecompressPcm24MsbSigned>,
     MakeEncoder<CompressPcm24MsbSigned>},
    {27, CompressionALaw, 8, MakeDecoder<DecompressG711ALaw>, MakeEncoder<CompressG711ALaw>},
};

// A null result makes ReadHeader reject the file as an unsupported format.
const AuEncoding* ByEncoding(std::uint32_t encoding) {
    for (const AuEncoding& entry : kAuEncodings) {
        if (entry.encoding == encoding) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

AuRead::AuRead(std::istream& stream, std::int64_t byteLength)
    : stream(stream), byteLength(byteLength) {
    fileFormat = FileFormatAu;
}

AuRead::~AuRead() = default;

void AuRead::ReadHeader() {
    // Set before parsing, so a header that throws is not parsed again; later reads then fail in
    // RequireHeader because no decompressor exists.
    headerRead = true;
    std::uint8_t header[kHeaderBytes];
    stream.read(reinterpret_cast<char*>(header), sizeof header);
    const std::int64_t headerSize = BytesToIntMsb(header + 4, 4);
    if (stream.gcount() < static_cast<std::streamsize>(sizeof header) ||
        BytesToIntMsb(header, 4) != kMagic || headerSize < kHeaderBytes) {
        throw SoundError("Input file is not a AU format");
    }
    const std::uint32_t dataSize = BytesToIntMsb(header + 8, 4);
    const std::uint32_t encoding = BytesToIntMsb(header + 12, 4);
    const std::uint32_t rate = BytesToIntMsb(header + 16, 4);
    const std::uint32_t channelCount = BytesToIntMsb(header + 20, 4);
    // Later stages divide by both.
    if (channelCount < 1 || channelCount > INT_MAX) {
        throw SoundError("Bad number of channels in AU file: ", channelCount, false);
    }
    if (rate < 1 || rate > INT_MAX) {
        throw SoundError("Bad sampling rate in AU file: ", rate, false);
    }
    fileChannels = static_cast<int>(channelCount);
    fileRate = static_cast<int>(rate);

    SkipBytes(stream, headerSize - kHeaderBytes);
    // The header's size holds, as far as the file goes: bytes after it (an annotation
    // appended later, junk) are no sound. An unknown size means the rest of the file.
    const std::int64_t toTheEnd = std::max<std::int64_t>(0, byteLength - headerSize);
    // Example: a 1000-byte file with a 28-byte header gives 972 bytes to the end; a stated size of
    // 2000 is cut to 972, an unknown size also gives 972, and with no known file length the stated
    // size stands.
    if (dataSize > kUnknownSize) {
        dataBytes = toTheEnd;
    } else if (byteLength > 0) {
        dataBytes = std::min<std::int64_t>(dataSize, toTheEnd);
    } else {
        dataBytes = dataSize;
    }
    remaining = dataBytes;
    // tellg gives -1 where the stream cannot report its position; the header size is then taken as
    // the data's offset.
    const auto position = static_cast<std::int64_t>(stream.tellg());
    dataStart = position >= 0 ? position : headerSize;

    const AuEncoding* entry = ByEncoding(encoding);
    if (entry == nullptr) {
        throw SoundError("Unsupported AU format: ", encoding, true);
    }
    decompressor = entry->decoder(this);
    compressionKind = entry->code;
    // Size of the decoded sound as 4-byte floats: one sample per byte for 8 bits, per two bytes
    // for 16, per three for 24; 300 bytes of 24-bit data give 100 samples, so 400.
    dataLength = entry->bits == 8    ? dataBytes * 4
                 : entry->bits == 16 ? dataBytes * 2
                                     : dataBytes * 4 / 3;
    bitsPerSample = decompressor->BitsPerSample();
}

void AuRead::RequireHeader() const {
    if (!decompressor) {
        throw SoundError("AU data read before its header");
    }
}

void AuRead::MinMaxSamplingRate(int& minRate, int& maxRate, int& preferred) {
    if (!headerRead) {
        ReadHeader();
    }
    minRate = maxRate = preferred = fileRate;
}

void AuRead::MinMaxChannels(int& minChannels, int& maxChannels, int& preferred) {
    if (!headerRead) {
        ReadHeader();
    }
    minChannels = maxChannels = preferred = fileChannels;
}

int AuRead::GetSamples(float* buffer, int count) {
    RequireHeader();
    return decompressor->GetSamples(buffer, count);
}

// The copy is bounded by remaining, the bytes left in the data span as set by ReadHeader and Seek.
int AuRead::ReadBytes(std::uint8_t* buffer, int length) {
    RequireHeader();
    return ReadWithin(stream, buffer, length, remaining);
}

bool AuRead::Seek(std::int64_t sampleIndex) {
    RequireHeader();
    // The decoder turns the sample index into a byte offset within the data; negative offsets
    // start at the data's beginning.
    const std::int64_t offset = std::max<std::int64_t>(decompressor->PrepareSeek(sampleIndex), 0);
    // Clears end-of-file and fail flags left by an earlier read, which would otherwise make seekg
    // fail.
    stream.clear();
    stream.seekg(dataStart + offset);
    if (stream.fail()) {
        return false;
    }
    // An offset past the data's end leaves no bytes to read rather than a negative count.
    remaining = std::max<std::int64_t>(dataBytes - offset, 0);
    return true;
}

// ---------------------------------------------------------------------------------------------

AuWrite::AuWrite(std::ostream& stream, std::int64_t frames, int channels, int rate,
                 int compressionCode)
    : AudioFileWriter(stream, frames, channels, rate, compressionCode,
                      EncodingOf(kAuEncodings, compressionCode).bits) {
    // The header written is 28 bytes: the 24 fixed bytes plus the 4 zero annotation bytes written
    // last.
    const AuEncoding& entry = EncodingOf(kAuEncodings, compressionCode);
    const std::int64_t data = DataBytesFor(28);
    WriteIntMsb(stream, kMagic, 4);
    WriteIntMsb(stream, 28, 4);
    WriteIntMsb(stream, static_cast<std::uint32_t>(data), 4);
    WriteIntMsb(stream, entry.encoding, 4);
    WriteIntMsb(stream, static_cast<std::uint32_t>(rate), 4);
    // The base class's stored channel count, not the constructor parameter.
    WriteIntMsb(stream, static_cast<std::uint32_t>(this->channels), 4);
    WriteIntMsb(stream, 0, 4);
    MarkDataStart();
}

AuWrite::~AuWrite() {
    FinishData(false);
}

// The compressor comes from the same table row as the encoding number written in the header.
std::unique_ptr<AbstractCompressor> AuWrite::MakeCompressor() {
    return EncodingOf(kAuEncodings, compressionCode).encoder(this);
}
