/*
 * Tests VocRead on VOC byte streams built block by block with VocFileBuilder, and on two files
 * made by sox. Decode runs a reader over the bytes and gathers every sample with ReadAllSamples
 * while capturing stderr. That is where the reader prints what blocks such as markers, text and
 * repeats report. Expected samples come from Unsigned8 or from sox's own 16-bit conversion. The
 * tests cover rates set by time constants, silence and repeat blocks, reading through
 * CUP_FileBuffer, error messages, the render limit on nested repeats and damaged input.
 */
#include "audio/formats/voc.h"

#include <gtest/gtest.h>

#include <sstream>

#include "audio/file_buffer.h"
#include "audio/format_codes.h"
#include "audio/sound_error.h"
#include "tests/support/sample_stream_checks.h"
#include "tests/support/sox_files.h"
#include "tests/support/voc_file_builder.h"

namespace {

// Copies the bytes into a string stream, the in-memory source that most tests hand to the reader.
std::istringstream StreamOf(const std::vector<std::uint8_t>& bytes) {
    return std::istringstream(std::string(bytes.begin(), bytes.end()));
}

// rate and channels, when given, receive the reader's values before any sample is read. stderr
// stays captured for the whole decode. On an exception the capture is closed before rethrowing,
// because gtest allows only one capture at a time and the next one would fail.
std::vector<float> Decode(const std::vector<std::uint8_t>& bytes, int* rate = nullptr,
                          int* channels = nullptr) {
    auto in = StreamOf(bytes);
    testing::internal::CaptureStderr();
    std::vector<float> samples;
    try {
        VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
        if (rate != nullptr) {
            *rate = reader.SamplingRate();
        }
        if (channels != nullptr) {
            *channels = reader.Channels();
        }
        samples = ReadAllSamples(reader);
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }
    testing::internal::GetCapturedStderr();
    return samples;
}

std::string ErrorOf(const std::vector<std::uint8_t>& bytes) {
    // Returns what SoundErrorText gives for a full decode of the bytes, which the error cases
    // compare with the reader's messages.
    return SoundErrorText([&] { Decode(bytes); });
}

// Unsigned 8-bit bytes as the reader decodes them.
float Unsigned8(std::uint8_t b) {
    // 128 maps to 0, 0 to -1 and 255 to 0.9921875. This equals (b - 128) × 256 / 32768, the value
    // sox's 16-bit conversion yields.
    return b / 128.0f - 1.0f;
}

struct SoxCase {
    const char* name;
    int channels;
    int rate;
};

// Runs once per SoxCase, with the name field naming each instance.
class VocFromSox : public testing::TestWithParam<SoxCase> {};

TEST_P(VocFromSox, DecodesToSoxSamples) {
    const SoxCase& c = GetParam();
    TempFolder folder;
    const std::string voc = folder.Path("tone.voc");
    const std::string raw = folder.Path("tone.raw");
    // sox writes 8-bit unsigned sound; the case names say which block kind each file is expected
    // to use. The second call converts the same file to little-endian 16-bit raw, which gives the
    // expected samples.
    ASSERT_TRUE(RunSox("-n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                       " -b 8 -e unsigned-integer " + voc + " synth 0.3 sine 440 sine 300"));
    ASSERT_TRUE(RunSox(voc + " -t raw -e signed-integer -b 16 -L " + raw));
    const std::vector<std::int16_t> expected = Int16Samples(ReadFileBytes(raw));

    int rate = 0;
    int channels = 0;
    const std::vector<float> samples = Decode(ReadFileBytes(voc), &rate, &channels);
    // A time constant stores the rate to within one hertz.
    EXPECT_NEAR(rate, c.rate, 1);
    EXPECT_EQ(channels, c.channels);
    ASSERT_EQ(samples.size(), expected.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Exact equality holds because both sides are k/32768 for the same integer k.
        ASSERT_EQ(samples[i], expected[i] / 32768.0f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sox, VocFromSox,
                         testing::Values(SoxCase{"MonoSoundBlock", 1, 8000},
                                         SoxCase{"StereoExtendedBlock", 2, 11025}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VocRead, ReportsFormatAndPcmCodes) {
    // Time constant 156 gives 1000000 / (256 - 156) = 10000 Hz.
    const auto bytes = VocFileBuilder().Sound(156, {128, 129}).Terminator().Bytes();
    auto in = StreamOf(bytes);
    VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(reader.FileFormat(), FileFormatVoc);
    EXPECT_EQ(reader.CompressionKind(), CompressionPcm8);
    EXPECT_EQ(reader.BitsPerSample(), 8);
    EXPECT_EQ(reader.SamplingRate(), 10000); // time constant 156
    // A seek, even one to the start, is refused.
    EXPECT_FALSE(reader.Seek(0));
    // The length follows from the file size: all bytes except 8, at 4 bytes per float sample.
    EXPECT_EQ(reader.DataLength(), (static_cast<std::int64_t>(bytes.size()) - 8) * 4);
    // With the file length unknown, so is the sound's.
    auto again = StreamOf(bytes);
    EXPECT_EQ(VocRead(again, 0).DataLength(), 0);
}

TEST(VocRead, SilenceBlockPlaysItsLengthPlusOneZerosWhereItStands) {
    const std::vector<std::uint8_t> before{200, 201, 202};
    const std::vector<std::uint8_t> after{50, 51};
    // A silence length of 999 plays 1000 zero samples. They fill indices 3 to 1002, between the
    // two runs of sound.
    const auto bytes =
        VocFileBuilder().Sound(156, before).Silence(999, 156).Continued(after).Terminator().Bytes();
    const std::vector<float> samples = Decode(bytes);
    ASSERT_EQ(samples.size(), 3u + 1000u + 2u);
    EXPECT_EQ(samples[2], Unsigned8(202));
    for (std::size_t i = 3; i < 1003; ++i) {
        ASSERT_EQ(samples[i], 0.0f) << i;
    }
    EXPECT_EQ(samples[1003], Unsigned8(50));
}

TEST(VocRead, SilenceBeforeTheFirstSoundIsKept) {
    // Length 4 gives five zeros ahead of the single sound sample.
    const auto bytes = VocFileBuilder().Silence(4, 156).Sound(156, {255}).Terminator().Bytes();
    const std::vector<float> samples = Decode(bytes);
    EXPECT_EQ(samples, (std::vector<float>{0, 0, 0, 0, 0, Unsigned8(255)}));
}

TEST(VocRead, StereoSilenceCoversWholeFrames) {
    // Rate 22050 stored for the frame pair, halved for two channels.
    const auto bytes = VocFileBuilder()
                           .Extended(65536 - 256000000 / 22050, 0, 1)
                           .Sound(0, {10, 20, 30, 40})
                           .Silence(1, 0)
                           .Continued({60, 70})
                           .Terminator()
                           .Bytes();
    // 256000000 / 22050 truncates to 11609, so the extended block stores 53927. The sound block's
    // own time constant is 0, and the rate is taken from the extended block. Silence(1, 0) lasts
    // two frames, which is four samples in stereo, so the continued bytes land at indices 8 and 9.
    int rate = 0;
    int channels = 0;
    const std::vector<float> samples = Decode(bytes, &rate, &channels);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 11025);
    ASSERT_EQ(samples.size(), 4u + 4u + 2u);
    EXPECT_EQ(samples[8], Unsigned8(60));
    EXPECT_EQ(samples[9], Unsigned8(70));
}

TEST(VocRead, RepeatBlockPlaysItsContentsCountPlusOneTimes) {
    // The first sound block is empty and only sets the rate, and the marker is reported, not
    // played. RepeatStart(2) plays the two enclosed samples three times, and then the final sample
    // follows.
    const auto bytes = VocFileBuilder()
                           .Sound(156, {})
                           .Marker(7)
                           .RepeatStart(2)
                           .Continued({1, 2})
                           .RepeatEnd()
                           .Continued({3})
                           .Terminator()
                           .Bytes();
    const float a = Unsigned8(1);
    const float b = Unsigned8(2);
    const std::vector<float> expected{a, b, a, b, a, b, Unsigned8(3)};
    EXPECT_EQ(Decode(bytes), expected);

    // The same through a file, where the repeat seeks back in the file itself.
    TempFolder folder;
    // Read back through CUP_FileBuffer over a 4096-byte buffer that the test owns and keeps alive
    // while the reader runs.
    WriteFileBytes(folder.Path("repeat.voc"), bytes);
    std::vector<char> storage(4096);
    CUP_FileBuffer file(storage.data(), static_cast<int>(storage.size()));
    ASSERT_TRUE(file.Open(folder.Path("repeat.voc").c_str(), std::ios::in | std::ios::binary));
    std::istream in(&file);
    VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadAllSamples(reader), expected);
    testing::internal::GetCapturedStderr();
}

// A repeat reads its blocks again on every pass; what they report is written the first
// time only, not 65,536 times a read.
TEST(VocRead, RepeatedBlocksReportOnce) {
    // A repeat count of 0xFFFF plays the block 65536 times, one sample each. The sample after the
    // repeat brings the total to 65537.
    const auto bytes = VocFileBuilder()
                           .Sound(156, {})
                           .RepeatStart(0xFFFF)
                           .Marker(5)
                           .Continued({1})
                           .RepeatEnd()
                           .Marker(6)
                           .Continued({2})
                           .Terminator()
                           .Bytes();
    TempFolder folder;
    WriteFileBytes(folder.Path("loop.voc"), bytes);
    for (bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "file" : "memory");
        std::vector<char> storage(4096);
        CUP_FileBuffer file(storage.data(), static_cast<int>(storage.size()));
        std::istringstream memory(std::string(bytes.begin(), bytes.end()));
        if (onDisk) {
            ASSERT_TRUE(
                file.Open(folder.Path("loop.voc").c_str(), std::ios::in | std::ios::binary));
        }
        // One istream reads either the file buffer or the string's buffer, so both sources must
        // give the same samples and the same report.
        std::istream in(onDisk ? static_cast<std::streambuf*>(&file) : memory.rdbuf());
        testing::internal::CaptureStderr();
        VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
        const std::vector<float> samples = ReadAllSamples(reader);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        ASSERT_EQ(samples.size(), 65537u);
        EXPECT_EQ(samples.back(), Unsigned8(2));
        // Marker 5 and the repeat's start and end are each reported once, despite 65536 passes.
        EXPECT_EQ(diagnostics, "Start of VOC Repeat Block.\nVOC Marker: 5\n"
                               "End of VOC Repeat Block(65535)\nVOC Marker: 6\n");
    }
}

TEST(VocRead, LongHeaderIsSkippedAndTextBlocksOnlyReport) {
    // The builder writes a 32-byte header, longer than the standard 26 bytes, and the reader must
    // skip past it to reach the first block.
    const auto bytes =
        VocFileBuilder(32).Text("made by hand").Sound(156, {1, 2}).Terminator().Bytes();
    auto in = StreamOf(bytes);
    testing::internal::CaptureStderr();
    VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
    const std::vector<float> samples = ReadAllSamples(reader);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(samples, (std::vector<float>{Unsigned8(1), Unsigned8(2)}));
    // The text is reported on stderr but adds no samples.
    EXPECT_NE(diagnostics.find("Comment: made by hand\n"), std::string::npos);
}

TEST(VocRead, SixteenBitNewFormatBlockAndEndWithoutTerminator) {
    const auto bytes =
        VocFileBuilder().NewFormat(44100, 16, 1, 4, {0x00, 0x40, 0x00, 0xC0, 0x01}).Bytes();
    auto in = StreamOf(bytes);
    testing::internal::CaptureStderr(); // every block 9 with data is longer than its fields
    VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reader.SamplingRate(), 44100);
    EXPECT_EQ(reader.CompressionKind(), CompressionPcm16);
    // The odd last byte is half a sample and is dropped.
    EXPECT_EQ(ReadAllSamples(reader), (std::vector<float>{0.5f, -0.5f}));
}

TEST(VocRead, ErrorsNameTheFault) {
    std::vector<std::uint8_t> notVoc = VocFileBuilder().Sound(156, {1}).Bytes();
    notVoc[0] = 'c';
    std::vector<std::uint8_t> shortHeader = VocFileBuilder().Sound(156, {1}).Bytes();
    // The header-size field at offset 20 is overwritten.
    shortHeader[20] = 25;
    VocFileBuilder deep;
    // Six nested RepeatStart blocks go deeper than the reader accepts.
    for (int i = 0; i < 6; ++i) {
        deep.RepeatStart(1);
    }
    deep.Sound(156, {1});
    std::vector<std::uint8_t> truncated = VocFileBuilder().Sound(156, {1, 2, 3, 4, 5}).Bytes();
    // Dropping the last two bytes leaves the sound block shorter than its stated length.
    truncated.resize(truncated.size() - 2);

    // The ADPCM case passes compression type 1 as Sound's third argument. The last two cases write
    // a zero rate and zero channels into a NewFormat block.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"signature", notVoc, "Not a VOC file"},
        {"header size", shortHeader, "VOC file corrupted"},
        {"six nested repeats", deep.Bytes(), "Too many nested repeats"},
        {"truncated sound", truncated, "Premature end to VOC file"},
        {"ADPCM", VocFileBuilder().Sound(156, {1}, 1).Bytes(),
         "Unsupported VOC compression type: 1"},
        {"no sound block", VocFileBuilder().Silence(10, 156).Marker(1).Terminator().Bytes(),
         "No sound data in VOC file"},
        {"rate 0", VocFileBuilder().NewFormat(0, 8, 1, 0, {1}).Bytes(), "VOC file corrupted"},
        {"no channels", VocFileBuilder().NewFormat(8000, 8, 0, 0, {1}).Bytes(),
         "VOC file corrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.bytes), c.error);
    }
}

TEST(VocRead, NestedMaximalRepeatsStopAtTheRenderLimit) {
    // Each level repeats 65536 times around one silence of 65536 samples. Without a limit, the
    // count would be 65536 raised to one more than the depth.
    VocFileBuilder builder;
    builder.Sound(0, {});
    for (int i = 0; i < VocRead::kMaxRepeatDepth; ++i) {
        builder.RepeatStart(0xFFFF);
    }
    builder.Silence(0xFFFF, 0);
    for (int i = 0; i < VocRead::kMaxRepeatDepth; ++i) {
        builder.RepeatEnd();
    }
    const auto bytes = builder.Bytes();
    auto in = StreamOf(bytes);
    VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
    // 1000000 / 256 = 3906 Hz for four hours: about 56 million samples, not 2^80.
    std::vector<float> block(1 << 20);
    std::int64_t total = 0;
    testing::internal::CaptureStderr();
    // Reads in blocks of 2^20 samples until GetSamples returns 0. The capture hides the repeat
    // reports.
    for (int got; (got = reader.GetSamples(block.data(), static_cast<int>(block.size()))) > 0;) {
        total += got;
    }
    testing::internal::GetCapturedStderr();
    // 3906 × 4 × 3600 is 56,246,400 samples, which is four hours at the rate given by time
    // constant 0.
    EXPECT_EQ(total, std::int64_t{3906} * 4 * 3600);
}

TEST(VocRead, MalformedInputGivesErrorsNotCrashes) {
    // The valid file holds a text block, a repeat played four times around extended, sound and
    // silence blocks, and a 16-bit NewFormat block. Damage can therefore land in every kind of
    // block it contains.
    const auto valid = VocFileBuilder()
                           .Text("x")
                           .RepeatStart(3)
                           .Extended(40000, 0, 1)
                           .Sound(156, {1, 2, 3, 4, 5, 6})
                           .Silence(20, 156)
                           .RepeatEnd()
                           .NewFormat(8000, 16, 1, 4, {1, 2, 3, 4})
                           .Terminator()
                           .Bytes();
    testing::internal::CaptureStderr();
    // Reads are capped at 1,000,000 samples so a corrupted repeat or length cannot run long. Only
    // SoundError is caught, so any other exception, or a crash, fails the test.
    for (const auto& bytes : MalformedCopies(valid, 2000, 15)) {
        auto in = StreamOf(bytes);
        try {
            VocRead reader(in, static_cast<std::int64_t>(bytes.size()));
            reader.SamplingRate();
            reader.Channels();
            ReadAllSamples(reader, 1'000'000);
        } catch (const SoundError&) {
        }
    }
    testing::internal::GetCapturedStderr();
}

} // namespace
