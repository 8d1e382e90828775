#include "audio/codecs/g711.h"

#include <algorithm>
#include <array>

#include "audio/audio_abstract.h"
#include "audio/codecs/pcm.h"

namespace {

constexpr float k2Pow15 = 1.0f / 32768.0f;
constexpr int kEncodeRun = 4096;
constexpr int kMuLawBias = 0x84;

using Table = std::array<float, 256>;

// The published G.711 mu-law: the stored byte is the complement of sign, segment and step,
// and both 0xFF and 0x7F decode to zero.
Table BuildMuLaw() {
    Table table{};
    for (int b = 0; b < 256; ++b) {
        const int u = ~b & 0xFF;
        const int magnitude = ((((u & 15) << 3) + kMuLawBias) << ((u >> 4) & 7)) - kMuLawBias;
        table[b] = static_cast<float>((u & 0x80) != 0 ? -magnitude : magnitude) * k2Pow15;
    }
    return table;
}

Table BuildALaw() {
    Table table{};
    for (int b = 0; b < 256; ++b) {
        const int a = b ^ 0x55;
        const int m = (a & 15) * 16;
        const int e = (a >> 4) & 7;
        const int magnitude = e == 0 ? m + 8 : e == 1 ? m + 264 : (m + 264) << (e - 1);
        table[b] = static_cast<float>((a & 0x80) != 0 ? magnitude : -magnitude) * k2Pow15;
    }
    return table;
}

} // namespace

const float* MuLawTable() {
    // Built once, thread-safely, on first use.
    static const Table table = BuildMuLaw();
    return table.data();
}

const float* ALawTable() {
    static const Table table = BuildALaw();
    return table.data();
}

std::uint8_t LinearToMuLaw(int sample) {
    // The law works on 14 bits. The 16-bit value is rounded to them, not cut, as the
    // files of other programs are: a cut would move every negative value a step down.
    static constexpr int kSegmentEnd[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
    static constexpr int kClip = 8159;
    int v = std::min(sample + 2, 32767) >> 2;
    int mask = 0xFF;
    if (v < 0) {
        v = -v;
        mask = 0x7F;
    }
    v = std::min(v, kClip) + (kMuLawBias >> 2);
    for (int segment = 0; segment < 8; ++segment) {
        if (v <= kSegmentEnd[segment]) {
            return static_cast<std::uint8_t>(((segment << 4) | ((v >> (segment + 1)) & 15)) ^ mask);
        }
    }
    return static_cast<std::uint8_t>(0x7F ^ mask);
}

std::uint8_t LinearToALaw(int sample) {
    // The law works on 13 bits, rounded as for mu-law: a cut would move a tenth of all
    // values a step away from what other programs write for the same sound.
    static constexpr int kSegmentEnd[8] = {31, 63, 127, 255, 511, 1023, 2047, 4095};
    int v = std::min(sample + 4, 32767) >> 3;
    int mask = 0xD5;
    if (v < 0) {
        v = ~v;
        mask = 0x55;
    }
    for (int segment = 0; segment < 8; ++segment) {
        if (v <= kSegmentEnd[segment]) {
            const int shift = segment < 2 ? 1 : segment;
            return static_cast<std::uint8_t>(((segment << 4) | ((v >> shift) & 15)) ^ mask);
        }
    }
    return static_cast<std::uint8_t>(0x7F ^ mask);
}

int G711Decompressor::GetSamples(float* buffer, int count) {
    int produced = 0;
    while (produced < count) {
        // The bytes land at the start of the samples' own storage and are expanded from the
        // last to the first, so each byte is read before its slot is overwritten.
        auto* bytes = reinterpret_cast<std::uint8_t*>(buffer + produced);
        const int got = source->ReadBytes(bytes, count - produced);
        if (got <= 0) {
            break;
        }
        for (int i = got - 1; i >= 0; --i) {
            buffer[produced + i] = table[bytes[i]];
        }
        produced += got;
    }
    return produced;
}

int G711Compressor::PutSamples(const float* buffer, int count) {
    std::uint8_t bytes[kEncodeRun];
    int consumed = 0;
    while (consumed < count) {
        const int run = std::min(count - consumed, kEncodeRun);
        for (int i = 0; i < run; ++i) {
            bytes[i] = encode(Pcm16Value(buffer[consumed + i]));
        }
        const int written = writer->WriteBytes(bytes, run);
        if (written <= 0) {
            break;
        }
        consumed += written;
    }
    return consumed;
}
