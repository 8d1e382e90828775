// Sounds written through the encoder into each file type and read back through the decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <istream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_file_tags.h"
#include "audio/engine/audio_decoder.h"
#include "audio/engine/audio_encoder.h"
#include "audio/engine/replacing_file.h"
#include "audio/file_buffer.h"
#include "audio/sound_error.h"
#include "tests/support/sox_files.h"

namespace {

// Two different tones, so a swapped or mixed channel shows.
std::vector<float> Tones(int frames, int channels, int rate) {
    // Values are interleaved, so channel c of frame i sits at i * channels + c. Channel c plays at
    // 330 + 220c Hz (330 and 550 Hz) with amplitude 0.45.
    std::vector<float> v(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            v[std::size_t(i) * channels + c] =
                static_cast<float>(0.45 * std::sin(2 * M_PI * (330.0 + 220 * c) * i / rate));
        }
    }
    return v;
}

// Writes the samples in the editor's blocks of 2048 frames and finishes the file.
std::string Encode(const std::vector<float>& samples, int channels, int rate, int kind,
                   int fileType, int sourceChannels, int sourceRate,
                   AudioFileTags* tags = nullptr) {
    std::ostringstream out(std::ios::binary);
    // frames counts source frames, so samples must be interleaved by sourceChannels.
    const int frames = static_cast<int>(samples.size()) / sourceChannels;
    {
        // The encoder lives in its own scope, so its destructor finishes the file before out is
        // checked and read. The duration it is given is frames / sourceRate seconds.
        CAP_AudioEncoder encoder(&out, channels, rate, kind, fileType,
                                 static_cast<double>(frames) / sourceRate, sourceChannels,
                                 sourceRate, tags);
        for (int done = 0; done < frames;) {
            // The last block is whatever remains: 5000 frames are written as 2048, 2048 and 904.
            const int n = std::min(2048, frames - done);
            encoder.WriteNext(samples.data() + std::size_t(done) * sourceChannels, n);
            done += n;
        }
    }
    EXPECT_TRUE(out.good());
    return out.str();
}

std::vector<float> DecodeAll(CAP_AudioDecoder& decoder) {
    // One block of 1000 frames, sized for the decoder's channel count. The max with 1 keeps it
    // non-empty when channels is 0.
    std::vector<float> all, block(std::size_t(1000) * std::max(decoder.channels, 1));
    // Reads until ReadNext returns 0 and keeps only got frames of each block, so a short last
    // block adds no stale values.
    for (int got; (got = decoder.ReadNext(block.data(), 1000)) > 0;) {
        all.insert(all.end(), block.begin(), block.begin() + got * decoder.channels);
    }
    return all;
}

const char* Extension(int fileType) {
    // Every other type, 3 included, maps to ".aif".
    return fileType == 1 ? ".wav" : fileType == 2 ? ".au" : ".aif";
}

// Each case gives a file type, a compression kind, the bits the decoder must report, and the
// largest error allowed per sample, from 0.02 for 8-bit kinds down to 1e-7 for 32-bit ones.
TEST(AudioFileRoundTripTest, EachFileTypeAndCompressionKindReadsBackAsWritten) {
    const struct {
        int fileType, kind, bits;
        double tolerance;
    } cases[] = {
        {1, 2, 8, 0.02},   {1, 3, 8, 0.02},   {1, 16, 8, 0.004}, {1, 17, 16, 2e-5},
        {1, 18, 24, 1e-6}, {1, 19, 32, 1e-7}, {1, 20, 32, 1e-7}, {2, 2, 8, 0.02},
        {2, 3, 8, 0.02},   {2, 16, 8, 0.004}, {2, 17, 16, 2e-5}, {2, 18, 24, 1e-6},
        {3, 2, 8, 0.02},   {3, 3, 8, 0.02},   {3, 16, 8, 0.004}, {3, 17, 16, 2e-5},
        {3, 18, 24, 1e-6},
    };
    for (const auto& c : cases) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << Extension(c.fileType) << " kind " << c.kind << ", "
                                            << channels << " channels");
            const int rate = 22050, frames = 5000;
            const auto samples = Tones(frames, channels, rate);
            std::istringstream in(
                Encode(samples, channels, rate, c.kind, c.fileType, channels, rate),
                std::ios::binary);
            CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(in.str().size()),
                                     Extension(c.fileType), false);
            ASSERT_EQ(decoder.ErrorText(), "");
            EXPECT_EQ(decoder.rate, rate);
            EXPECT_EQ(decoder.channels, channels);
            EXPECT_EQ(decoder.fileFormat, c.fileType);
            EXPECT_EQ(decoder.compressionKind, c.kind);
            EXPECT_EQ(decoder.bits, c.bits);
            // The 1e-9 margin keeps a duration a hair below 5000/22050 from converting to 4999
            // frames.
            EXPECT_EQ(decoder.SecondsToFrames(decoder.duration + 1e-9), frames);
            const auto back = DecodeAll(decoder);
            ASSERT_EQ(back.size(), samples.size());
            double worst = 0;
            for (std::size_t i = 0; i < back.size(); ++i) {
                worst = std::max(worst, double(std::abs(back[i] - samples[i])));
            }
            // worst is the largest absolute error over every sample of both channels.
            EXPECT_LE(worst, c.tolerance);
        }
    }
}

TEST(AudioFileRoundTripTest, KindsAWriterCannotStoreAreRefusedBeforeAnythingIsWritten) {
    // Kinds 19 and 20 are written for type 1 in the test above, but refused for types 2 and 3.
    const struct { int fileType, kind; } cases[] = {{2, 19}, {2, 20}, {3, 19}, {3, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << Extension(c.fileType) << " kind " << c.kind);
        std::ostringstream out(std::ios::binary);
        try {
            CAP_AudioEncoder encoder(&out, 1, 8000, c.kind, c.fileType, 1.0, 1, 8000, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const SoundError& e) {
            EXPECT_STREQ(e.what(), "Compression type not supported for output");
        }
        // The refusal comes from the constructor, before any byte reaches the stream.
        EXPECT_EQ(out.str(), "");
    }
    std::ostringstream out(std::ios::binary);
    // File type 4, outside the three used elsewhere, is refused in the same way.
    EXPECT_THROW(CAP_AudioEncoder(&out, 1, 8000, 17, 4, 1.0, 1, 8000, nullptr), SoundError);
    EXPECT_EQ(out.str(), "");
}

TEST(AudioFileRoundTripTest, AdpcmAskedOfTheEncoderIsWrittenAsSixteenBitPcm) {
    const auto samples = Tones(1000, 1, 8000);
    // Kind 9 is asked for, yet the file reads back as kind 17 at 16 bits, the pair the round-trip
    // table lists for 16-bit output.
    std::istringstream in(Encode(samples, 1, 8000, 9, 1, 1, 8000), std::ios::binary);
    CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(in.str().size()), ".wav", false);
    ASSERT_EQ(decoder.ErrorText(), "");
    EXPECT_EQ(decoder.compressionKind, 17);
    EXPECT_EQ(decoder.bits, 16);
}

TEST(AudioFileRoundTripTest, AnotherRateAndChannelCountGiveTheDeclaredLength) {
    // 1.5 s of a mono tone at 22050 Hz saved as stereo at 44100 Hz.
    const auto samples = Tones(33075, 1, 22050);
    // A mono source at 22050 Hz is encoded as stereo 16-bit WAV at 44100 Hz.
    std::istringstream in(Encode(samples, 2, 44100, 17, 1, 1, 22050), std::ios::binary);
    CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(in.str().size()), ".wav", false);
    ASSERT_EQ(decoder.ErrorText(), "");
    EXPECT_EQ(decoder.channels, 2);
    const auto back = DecodeAll(decoder);
    // 33075 frames at 22050 Hz last 1.5 s, which at 44100 Hz is 66150 frames of two samples each.
    ASSERT_EQ(back.size(), 2u * 66150);
    // The reference is the same tone computed directly at 44100 Hz.
    const auto exact = Tones(66150, 1, 44100);
    double worst = 0;
    for (std::size_t i = 0; i < 66150; ++i) {
        // The mono source is copied to both channels, so the two samples of each frame are
        // identical.
        ASSERT_EQ(back[2 * i], back[2 * i + 1]);
        // The whole sound, up to its last frames: the converter's tail was written.
        if (i > 100 && i + 3 < 66150) {
            worst = std::max(worst, double(std::abs(back[2 * i] - exact[i])));
        }
    }
    // The first 100 and the last 3 frames are left out of this bound.
    EXPECT_LT(worst, 0.003);
}

TEST(AudioFileRoundTripTest, TagsTravelIntoTheFileAndBackOut) {
    AudioFileTags tags;
    tags.SetText(4, "Harbour bell");
    tags.SetText(0, "Ilse Varga");
    const auto samples = Tones(100, 1, 8000);
    // Only types 1 and 3 are checked here.
    for (int fileType : {1, 3}) {
        SCOPED_TRACE(Extension(fileType));
        std::istringstream in(Encode(samples, 1, 8000, 17, fileType, 1, 8000, &tags),
                              std::ios::binary);
        CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(in.str().size()),
                                 Extension(fileType), true);
        ASSERT_EQ(decoder.ErrorText(), "");
        AudioFileTags back;
        decoder.CopyChunksTo(back);
        char text[64];
        // Text items 4 and 0 come back with the texts that were set.
        ASSERT_TRUE(back.GetText(4, text, sizeof text));
        EXPECT_STREQ(text, "Harbour bell");
        ASSERT_TRUE(back.GetText(0, text, sizeof text));
        EXPECT_STREQ(text, "Ilse Varga");
    }
}

TEST(AudioFileRoundTripTest, DecoderRateBoundsHoldForRealFiles) {
    const struct {
        int rate;
        const char* error;
    } cases[] = {
        {4000, "Sample rate of 4000 Hz is not supported: it must be between 8000 and 96000 Hz"},
        {8000, ""},
        {96000, ""},
        {96001, "Sample rate of 96001 Hz is not supported: it must be between 8000 and 96000 Hz"},
        {192000,
         "Sample rate of 192000 Hz is not supported: it must be between 8000 and 96000 Hz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // A tenth of a second at each rate; the encoder writes even the rates the decoder refuses.
        const auto samples = Tones(c.rate / 10, 1, c.rate);
        std::istringstream in(Encode(samples, 1, c.rate, 17, 1, 1, c.rate), std::ios::binary);
        CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(in.str().size()), ".wav", false);
        // Files at 4000, 96001 and 192000 Hz are refused with the same text a reader at those
        // rates gets.
        EXPECT_EQ(decoder.ErrorText(), c.error);
    }
    // 300 repeated letters carry no valid header, which gives the general error text.
    std::istringstream nonsense(std::string(300, 'x'), std::ios::binary);
    CAP_AudioDecoder decoder(&nonsense, 300, ".wav", false);
    EXPECT_EQ(decoder.ErrorText(), "Could not decode audio");
}

TEST(AudioFileRoundTripTest, ReadingPastTheEndThenFromFrameZeroGivesTheSameSoundAgain) {
    TempFolder folder;
    const std::string mp3 = folder.Path("44100-2.mp3");
    // A 1.2 s stereo MP3 and a 0.7 s mono WAV, so both a compressed and an uncompressed file are
    // read.
    ASSERT_TRUE(RunSox("-n -r 44100 -c 2 " + mp3 + " synth 1.2 sine 440 sine 660"));
    const std::string wav = folder.Path("22050-1.wav");
    ASSERT_TRUE(RunSox("-n -r 22050 -c 1 -b 16 " + wav + " synth 0.7 sine 500"));
    for (const std::string& path : {mp3, wav}) {
        SCOPED_TRACE(path);
        const auto bytes = ReadFileBytes(path);
        std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(bytes.size()),
                                 path.substr(path.rfind('.')).c_str(), false);
        ASSERT_EQ(decoder.ErrorText(), "");
        const auto first = DecodeAll(decoder);
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(decoder.AtEnd());
        std::vector<float> block(2 * 1000);
        EXPECT_EQ(decoder.ReadNext(block.data(), 1000), 0);
        // Asking for frame 0 again restarts the sound, and its first 1000 frames must match the
        // first pass.
        ASSERT_GT(decoder.ReadFrames(block.data(), 1000, 0), 0);
        EXPECT_FALSE(decoder.AtEnd());
        EXPECT_TRUE(
            std::equal(block.begin(), block.begin() + 1000 * decoder.channels, first.begin()));

        // Far past the end, even where frames x channels would not fit: nothing, and the
        // reader can still come back.
        for (std::int64_t start : {std::int64_t{1} << 40, INT64_MAX}) {
            EXPECT_EQ(decoder.ReadFrames(block.data(), 1000, start), 0);
            EXPECT_TRUE(decoder.AtEnd());
        }
        // A full 1000 frames after the far starts show that the reader was not left broken.
        ASSERT_EQ(decoder.ReadFrames(block.data(), 1000, 0), 1000);
        EXPECT_TRUE(
            std::equal(block.begin(), block.begin() + 1000 * decoder.channels, first.begin()));
    }
}

} // namespace

namespace {

// The editor's case: a sound saved over the very file it is still being read from.
TEST(AudioFileRoundTripTest, ASoundIsSavedOverItsOwnFileWhileItIsStillBeingRead) {
    TempFolder folder;
    const std::string path = folder.Path("44100-2-16.wav");
    // One second of 44100 Hz stereo: 44100 frames.
    const auto samples = Tones(44100, 2, 44100);
    const std::string original = Encode(samples, 2, 44100, 17, 1, 2, 44100);
    WriteFileBytes(path, std::vector<std::uint8_t>(original.begin(), original.end()));

    // Read the way the editor reads, through its own file buffer.
    std::vector<char> storage(176400);
    // 176400 bytes is one second of 16-bit stereo at 44100 Hz (44100 x 2 x 2).
    CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::in | std::ios::binary));
    std::istream source(&buffer);
    CAP_AudioDecoder decoder(&source, static_cast<std::int64_t>(original.size()), ".wav", true);
    ASSERT_EQ(decoder.ErrorText(), "");
    ReplacingFile file;
    // The ReplacingFile is opened on the same path. Its stream only reaches that path on Commit,
    // as the size check before Commit shows.
    ASSERT_TRUE(file.Open(path));
    {
        // The encoder turns the stereo 44100 Hz sound into mono at 22050 Hz while the decoder is
        // still reading the file.
        CAP_AudioEncoder encoder(&file.Stream(), 1, 22050, 17, 1, decoder.duration,
                                 decoder.channels, decoder.rate, nullptr);
        std::vector<float> block(2 * 2048);
        for (int got; (got = decoder.ReadNext(block.data(), 2048)) > 0;) {
            encoder.WriteNext(block.data(), got);
        }
    }
    // All 44100 frames were read before the save was committed.
    EXPECT_EQ(decoder.readPosition, 44100);
    // Until the save is committed the file is the one being read.
    EXPECT_EQ(ReadFileBytes(path).size(), original.size());
    ASSERT_TRUE(file.Commit());

    const auto saved = ReadFileBytes(path);
    std::istringstream in(std::string(saved.begin(), saved.end()), std::ios::binary);
    CAP_AudioDecoder again(&in, static_cast<std::int64_t>(saved.size()), ".wav", false);
    ASSERT_EQ(again.ErrorText(), "");
    EXPECT_EQ(again.rate, 22050);
    EXPECT_EQ(again.channels, 1);
    // One second of mono at 22050 Hz is 22050 samples.
    EXPECT_EQ(DecodeAll(again).size(), 22050u);
}

} // namespace

namespace {

// Damaged files end early or fail with a text; they never crash or read past their bytes.
TEST(AudioFileRoundTripTest, TruncatedAndMutatedFilesGiveWhatTheyHoldOrAnErrorText) {
    // A fixed seed makes every round damage the file in the same way on every run.
    std::mt19937 random(20261210);
    for (int fileType : {1, 2, 3}) {
        const auto samples = Tones(3000, 2, 16000);
        const std::string whole = Encode(samples, 2, 16000, 17, fileType, 2, 16000);
        for (int round = 0; round < 150; ++round) {
            std::string bytes = whole;
            if (round % 2 == 0) {
                // Even rounds cut the file to a random length below its full size, possibly 0.
                bytes.resize(random() % whole.size());
            } else {
                // Odd rounds overwrite 1 to 4 bytes among the first 64, and the modulo by the size
                // keeps each write inside the file.
                for (int flips = 1 + random() % 4; flips > 0; --flips) {
                    bytes[random() % 64 % bytes.size()] = static_cast<char>(random());
                }
            }
            SCOPED_TRACE(testing::Message() << Extension(fileType) << " round " << round);
            std::istringstream in(bytes, std::ios::binary);
            CAP_AudioDecoder decoder(&in, static_cast<std::int64_t>(bytes.size()),
                                     Extension(fileType), round % 3 == 0);
            // An error text is an allowed outcome; only decoders that opened are read.
            if (!decoder.ErrorText().empty()) {
                continue;
            }
            const auto back = DecodeAll(decoder);
            // The frames read may not exceed rate x duration, so damage never yields more sound
            // than declared.
            EXPECT_LE(back.size() / decoder.channels,
                      static_cast<std::size_t>(std::llround(decoder.rate * decoder.duration)));
            std::vector<float> block(std::size_t(100) * decoder.channels);
            // A read from frame 0 after the end must not crash, and its count is not checked.
            decoder.ReadFrames(block.data(), 100, 0);
        }
    }
}

} // namespace
