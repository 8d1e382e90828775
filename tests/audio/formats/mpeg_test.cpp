/*
 * Checks MpegRead, and WaveRead carrying MPEG data, against libmpg123 decoding the same bytes on
 * its own. A suite-wide setup has sox generate the fixtures in kFiles into one temporary folder,
 * which every test then opens by name. Each test runs a reader over a file or an in-memory stream,
 * pulls float samples through GetSamples, scales them back to 16-bit integers and compares them
 * with ReferenceDecode. Other tests cover seeking, length estimates, truncated and variable-rate
 * data, error messages and randomly damaged input.
 */
#include "audio/formats/mpeg.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/format_codes.h"
#include "audio/formats/wave.h"
#include "audio/sound_error.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sox_files.h"

namespace {

// libmpg123 decoding the whole file on its own, as the reader is set up to: no gapless
// trimming, 16-bit output.
std::vector<std::int16_t> ReferenceDecode(const std::string& path) {
    // With gapless trimming removed, the reference keeps the encoder's delay and padding samples.
    // Quiet mode keeps libmpg123 from printing.
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    std::vector<std::int16_t> samples;
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // Clearing every format and then allowing only signed 16-bit at the file's own rate and
        // channel count forces that output encoding without resampling.
        mpg123_getformat(h, &rate, &channels, &encoding);
        mpg123_format_none(h);
        mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
        unsigned char buffer[8192];
        std::size_t done = 0;
        int result = MPG123_OK;
        // MPG123_NEW_FORMAT only announces the format, so reading goes on. Any other code,
        // including the end of the stream, stops the loop, but only after the bytes of that last
        // call have been kept.
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_read(h, buffer, sizeof buffer, &done);
            const auto* s = reinterpret_cast<const std::int16_t*>(buffer);
            // done counts bytes, so halving it gives the number of 16-bit samples, interleaved
            // across channels.
            samples.insert(samples.end(), s, s + done / 2);
        }
        mpg123_close(h);
    }
    // If the open fails, the vector stays empty, which the property test rejects with
    // ASSERT_FALSE.
    mpg123_delete(h);
    return samples;
}

// Stops after limit samples, so that a reader that never ends fails instead of hanging.
std::vector<std::int16_t> ReadAll(AudioAbstract& reader, int chunk = 1000,
                                  std::size_t limit = std::size_t{1} << 24) {
    std::vector<std::int16_t> out;
    std::vector<float> buffer(chunk);
    // The default limit of 2^24 samples is about 190 seconds of 44.1 kHz stereo, far more than any
    // fixture holds.
    while (out.size() < limit) {
        const int got = reader.GetSamples(buffer.data(), chunk);
        for (int i = 0; i < got; ++i) {
            // Multiplying by 32768 and truncating turns a sample of k/32768 back into exactly k.
            // The equality checks against ReferenceDecode depend on this.
            out.push_back(static_cast<std::int16_t>(buffer[i] * 32768.0f));
        }
        // A short read marks the end. A full chunk that ends exactly at the end costs one more
        // call, which returns zero.
        if (got < chunk) {
            break;
        }
    }
    return out;
}

// Reads the whole file only to count its bytes, which is the length the readers take as their
// second argument.
std::int64_t FileLength(const std::string& path) {
    return static_cast<std::int64_t>(ReadFileBytes(path).size());
}

// One generated fixture and the properties its reader must report. declaresLength marks a file
// whose reported length must equal the decoded count exactly; the others are checked against an
// estimate.
struct MpegFile {
    const char* name;
    const char* sox; // sox arguments that make it from nothing
    int rate;
    int channels;
    int bitRate; // 0: variable, not checked
    int compression;
    bool declaresLength;
};

// Covers Layer III at a fixed and a variable bit rate, the 22050 Hz and 11025 Hz rates of MPEG-2
// and MPEG-2.5, Layer II, and a file with tag items. Each sox string contains its own output name,
// which SetUpTestSuite finds by searching for it.
const MpegFile kFiles[] = {
    {"cbr.mp3", "-r 44100 -c 2 -C 128 cbr.mp3 synth 3 sine 440 sine 660", 44100, 2, 128,
     CompressionMpegLayer3, false},
    {"vbr.mp3", "-r 44100 -c 2 -C -4.2 vbr.mp3 synth 3 sine 300-3000 pinknoise", 44100, 2, 0,
     CompressionMpegLayer3, true},
    {"mpeg2.mp3", "-r 22050 -c 1 -C 32 mpeg2.mp3 synth 2 sine 440", 22050, 1, 32,
     CompressionMpegLayer3, false},
    {"mpeg25.mp3", "-r 11025 -c 1 -C 16 mpeg25.mp3 synth 2 sine 440", 11025, 1, 16,
     CompressionMpegLayer3, false},
    {"layer2.mp2", "-r 48000 -c 2 -C 192 layer2.mp2 synth 2 sine 440 sine 550", 48000, 2, 192,
     CompressionMpegLayer2, false},
    {"tagged.mp3",
     "-r 44100 -c 1 -C 64 --comment \"Comment=A quiet bell\" --add-comment \"Genre=(17)\" "
     "--add-comment \"Title=Bells\" tagged.mp3 synth 1 sine 440",
     44100, 1, 64, CompressionMpegLayer3, false},
};

class MpegReadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempFolder;
        for (const MpegFile& f : kFiles) {
            // Inserting the folder path at the first occurrence of the file name turns the bare
            // output name into a path inside the folder. For example, "cbr.mp3 synth" becomes the
            // folder path followed by "cbr.mp3 synth". The "-n" gives sox no input file.
            ASSERT_TRUE(RunSox("-n " + std::string(f.sox).replace(std::string(f.sox).find(f.name),
                                                                  0, folder->Path("").c_str())))
                << f.name;
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::string Path(const char* name) { return folder->Path(name); }
    // A file whose first byte is 'I' is taken to start with an ID3v2 tag, whose header begins
    // "ID3". at throws on an empty file.
    static bool Tagged(const std::string& path) { return ReadFileBytes(path).at(0) == 'I'; }

    // Shared by every test in the suite. It is created in SetUpTestSuite before any test runs and
    // deleted after the last one.
    static TempFolder* folder;
};

TempFolder* MpegReadTest::folder = nullptr;

TEST_F(MpegReadTest, PropertiesAndSamplesMatchLibmpg123Alone) {
    for (const MpegFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::string path = Path(f.name);
        std::ifstream in(path, std::ios::binary);
        // The third argument tells the reader whether a tag comes before the audio.
        MpegRead reader(in, FileLength(path), Tagged(path));
        EXPECT_EQ(reader.SamplingRate(), f.rate);
        EXPECT_EQ(reader.Channels(), f.channels);
        EXPECT_EQ(reader.FileFormat(), FileFormatMpeg);
        EXPECT_EQ(reader.CompressionKind(), f.compression);
        EXPECT_EQ(reader.BitsPerSample(), 16);
        if (f.bitRate != 0) {
            EXPECT_EQ(reader.BitRate(), f.bitRate);
        }
        const std::vector<std::int16_t> expected = ReferenceDecode(path);
        ASSERT_FALSE(expected.empty());
        // DataLength counts 4 bytes per float sample, so a quarter of it is the interleaved sample
        // count. It is read before any decoding happens.
        const std::int64_t declared = reader.DataLength() / 4;
        EXPECT_EQ(ReadAll(reader), expected);
        // The bound of 2 × 1152 × channels is two frames of 1152 samples per channel, which is
        // 4608 for stereo. Frames in the MPEG-2 and MPEG-2.5 fixtures hold fewer samples, so the
        // bound is looser for them.
        if (f.declaresLength) {
            EXPECT_EQ(declared, static_cast<std::int64_t>(expected.size()));
        } else {
            // Estimated from the bit rate: within two frames.
            EXPECT_NEAR(static_cast<double>(declared), static_cast<double>(expected.size()),
                        2.0 * 1152 * f.channels);
        }
    }
}

TEST_F(MpegReadTest, TaggedFileCarriesItsItems) {
    const std::string path = Path("tagged.mp3");
    std::ifstream in(path, std::ios::binary);
    MpegRead reader(in, FileLength(path), true);
    std::size_t size = 0;
    const auto text = [&](int code) {
        // FindItem reports the item's size through size. The data is read as a NUL-terminated
        // string, so the test relies on each item ending in a zero byte.
        const std::uint8_t* data = reader.Chunks()->FindItem(code, size);
        return data == nullptr ? std::string("<none>")
                               : std::string(reinterpret_cast<const char*>(data));
    };
    EXPECT_EQ(text(ItemTitle), "Bells");
    EXPECT_EQ(text(ItemComment), "A quiet bell");
    // The genre is written as "(17)" and must come back as its name, since genre 17 is Rock in the
    // ID3 genre list.
    EXPECT_EQ(text(ItemGenre), "Rock");
    // An ID3v2 header is 10 bytes long and stores the tag size seven bits per byte in bytes 6 to
    // 9. Only bytes 8 and 9 are read here, so the tag must stay under 16384 bytes. For example,
    // bytes 0x01 and 0x05 give a tag of 10 + 128 + 5 = 143 bytes.
    const std::int64_t tagSize =
        10 + ((ReadFileBytes(path)[8] & 0x7F) << 7) + (ReadFileBytes(path)[9] & 0x7F);
    // InputLength must cover only the bytes that follow the tag.
    EXPECT_EQ(reader.InputLength(), FileLength(path) - tagSize);
}

TEST_F(MpegReadTest, SeekThenReadEqualsSequentialRead) {
    for (const char* name : {"cbr.mp3", "vbr.mp3", "mpeg2.mp3", "layer2.mp2"}) {
        SCOPED_TRACE(name);
        const std::string path = Path(name);
        const std::vector<std::int16_t> all = ReferenceDecode(path);
        std::ifstream in(path, std::ios::binary);
        MpegRead reader(in, FileLength(path), false);
        // Targets count interleaved samples, so positions measured in frames are scaled by the
        // channel count.
        const std::int64_t ch = reader.Channels();
        const std::int64_t size = static_cast<std::int64_t>(all.size());
        // Forward and backward, into the index and past what was decoded so far.
        const std::int64_t targets[] = {size / 2, 0,        ch * 1152 * 7 + ch * 5, size - ch * 100,
                                        ch * 3,   size / 3, ch * 1152 * 20};
        for (std::int64_t target : targets) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(reader.Seek(target));
            std::vector<float> buffer(4000);
            const int got = reader.GetSamples(buffer.data(), 4000);
            // Near the end, fewer than 4000 samples remain, and min gives the count the reader
            // must return.
            const std::int64_t expectedCount = std::min<std::int64_t>(4000, size - target);
            ASSERT_EQ(got, expectedCount);
            for (int i = 0; i < got; ++i) {
                // The decoder's float rounding may differ by one step after a restart.
                ASSERT_NEAR(buffer[i] * 32768.0f, all[target + i], 1.0) << "at " << i;
            }
        }
        // A seek past the end leaves nothing to read.
        ASSERT_TRUE(reader.Seek(size * 4));
        float sample = 0;
        EXPECT_EQ(reader.GetSamples(&sample, 1), 0);
    }
}

TEST_F(MpegReadTest, FreshReaderSeeksBeforeAnyDecode) {
    const std::string path = Path("vbr.mp3");
    const std::vector<std::int16_t> all = ReferenceDecode(path);
    std::ifstream in(path, std::ios::binary);
    MpegRead reader(in, FileLength(path), false);
    // Lands about three quarters of the way in, on a reader that has not yet decoded a single
    // sample.
    const std::int64_t target = static_cast<std::int64_t>(all.size()) / 8 * 6 + 14;
    ASSERT_TRUE(reader.Seek(target));
    std::vector<float> buffer(2000);
    ASSERT_EQ(reader.GetSamples(buffer.data(), 2000), 2000);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_NEAR(buffer[i] * 32768.0f, all[target + i], 1.0) << i;
    }
}

TEST_F(MpegReadTest, UnknownLengthStillDecodesTheWholeFile) {
    const std::string path = Path("cbr.mp3");
    std::ifstream in(path, std::ios::binary);
    // A byte length of 0 gives the reader no size to estimate from, yet the read must still reach
    // the stream's end.
    MpegRead reader(in, 0, false);
    EXPECT_EQ(ReadAll(reader), ReferenceDecode(path));
}

TEST_F(MpegReadTest, LengthEstimateHoldsBeyond32Bits) {
    // A byte length far beyond the file: the estimate overflows 32-bit arithmetic, and the
    // decode still runs to the real end rather than stopping at a wrong count.
    const std::string path = Path("cbr.mp3");
    const std::int64_t claimed = 3'000'000'000;
    std::ifstream in(path, std::ios::binary);
    MpegRead reader(in, claimed, false);
    // 3e9 bytes × 8 / 128000 bit/s is 187500 s. Multiplied by 44100, that is 8,268,750,000 samples
    // per channel. With 2 channels and 4 bytes, DataLength should be 66,150,000,000, far past
    // 2^32.
    const double samplesPerChannel = claimed * 8.0 / 128000.0 * 44100.0;
    EXPECT_NEAR(static_cast<double>(reader.DataLength()), samplesPerChannel * 2 * 4, 64.0);
    // ReadAll's 2^24-sample limit would cut off a reader that trusted the estimate. Equality
    // therefore shows that the decode ended at the stream's real end.
    EXPECT_EQ(ReadAll(reader), ReferenceDecode(path));
}

TEST_F(MpegReadTest, LostFramesOfADeclaredLengthBecomeSilence) {
    const std::vector<std::uint8_t> whole = ReadFileBytes(Path("vbr.mp3"));
    // Keeps only the first half of the bytes, so the later frames are lost.
    const std::vector<std::uint8_t> half(whole.begin(), whole.begin() + whole.size() / 2);
    std::istringstream in(std::string(half.begin(), half.end()), std::ios::binary);
    // The Xing header still declares the whole sound.
    MpegRead reader(in, static_cast<std::int64_t>(whole.size()), false);
    const std::vector<std::int16_t> expected = ReferenceDecode(Path("vbr.mp3"));
    const std::vector<std::int16_t> got = ReadAll(reader);
    // The lost frames are filled out up to the declared length.
    ASSERT_EQ(got.size(), expected.size());
    // The final sample lies in the lost half, so it must be zero.
    EXPECT_EQ(got.back(), 0);
    // The first 10000 samples come from intact frames and must match exactly.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10000, expected.begin()));
}

TEST_F(MpegReadTest, VariableRateWithoutXingHeaderIsRefused) {
    std::vector<std::uint8_t> bytes = ReadFileBytes(Path("vbr.mp3"));
    MpegFrameHeader header;
    // The first frame of vbr.mp3 is its Xing frame, and its parsed length is the number of bytes
    // to drop.
    ASSERT_TRUE(ParseMpegFrameHeader(bytes.data(), header));
    bytes.erase(bytes.begin(), bytes.begin() + header.length); // drop the Xing frame
    std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    // Without that frame, the reader sees frame bit rates that vary. The constructor sits outside
    // the try, so the error must come from reading, not from opening.
    MpegRead reader(in, static_cast<std::int64_t>(bytes.size()), false);
    try {
        ReadAll(reader);
        ADD_FAILURE() << "no error";
    } catch (const SoundError& e) {
        EXPECT_STREQ(e.what(), "MPEG bitrate not constant");
    }
}

// Layer III data in a WAVE file (format tag 85), as some recorders write it.
Bytes MpegWave(const std::vector<std::uint8_t>& mp3, int channels, int rate,
               std::int64_t factSamples) {
    // Format tag 85 marks Layer III data in WAVE. The fact chunk is written only for a positive
    // count. It carries the sample count per channel, truncated to 32 bits.
    Bytes chunks = Chunk(ByteOrder::Little, "fmt ", WaveFmt(85, channels, rate, 0, Le(12, 2)));
    if (factSamples > 0) {
        chunks = Cat({chunks, Chunk(ByteOrder::Little, "fact",
                                    Le(static_cast<std::uint32_t>(factSamples), 4))});
    }
    return RiffWave(Cat({chunks, Chunk(ByteOrder::Little, "data", mp3)}));
}

TEST_F(MpegReadTest, LayerThreeInsideWaveDecodesAndSeeks) {
    const std::string path = Path("cbr.mp3");
    const std::vector<std::int16_t> all = ReferenceDecode(path);
    const Bytes file =
        MpegWave(ReadFileBytes(path), 2, 44100, static_cast<std::int64_t>(all.size() / 2));
    std::istringstream in(std::string(file.begin(), file.end()), std::ios::binary);
    WaveRead reader(in, static_cast<std::int64_t>(file.size()), false);
    EXPECT_EQ(reader.CompressionKind(), CompressionMpegLayer3);
    // With a fact chunk, the length is exact: frames × 2 channels × 4 bytes equals all.size() × 4.
    EXPECT_EQ(reader.DataLength(), static_cast<std::int64_t>(all.size()) * 4);
    EXPECT_EQ(ReadAll(reader), all);

    // 100 samples past the middle, after the whole file has already been read once.
    const std::int64_t target = static_cast<std::int64_t>(all.size()) / 2 + 100;
    ASSERT_TRUE(reader.Seek(target));
    std::vector<float> buffer(3000);
    ASSERT_EQ(reader.GetSamples(buffer.data(), 3000), 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_NEAR(buffer[i] * 32768.0f, all[target + i], 1.0) << i;
    }
}

TEST_F(MpegReadTest, ImplausibleWaveLengthAddsNoSilence) {
    const std::string path = Path("cbr.mp3");
    // 0x7FFFFFFF frames is far more than the stream holds. The reader must stop at the stream's
    // end without padding up to that count.
    const Bytes file = MpegWave(ReadFileBytes(path), 2, 44100, 0x7FFFFFFF);
    std::istringstream in(std::string(file.begin(), file.end()), std::ios::binary);
    WaveRead reader(in, static_cast<std::int64_t>(file.size()), false);
    EXPECT_EQ(ReadAll(reader), ReferenceDecode(path));
}

// A fact chunk claiming more than the data could hold in its smallest frames (128 kbit/s data
// holds at most four times its frames at 32 kbit/s): the file is listed with the length of its
// stream, not hours of sound it does not have.
TEST_F(MpegReadTest, ImplausibleWaveLengthGivesTheStreamsLength) {
    const std::string path = Path("cbr.mp3");
    const auto frames = static_cast<std::int64_t>(ReferenceDecode(path).size() / 2);
    // Two large fixed counts, plus five times the real frame count, which just exceeds the
    // four-times bound described above.
    for (const std::int64_t fact : {std::int64_t{0x7FFFFFFF}, std::int64_t{0xFFFFFF}, frames * 5}) {
        SCOPED_TRACE(fact);
        const Bytes file = MpegWave(ReadFileBytes(path), 2, 44100, fact);
        std::istringstream in(std::string(file.begin(), file.end()), std::ios::binary);
        WaveRead reader(in, static_cast<std::int64_t>(file.size()), false);
        // Estimated from the bit rate: within a frame of the decoded length.
        EXPECT_NEAR(static_cast<double>(reader.DataLength() / 8), static_cast<double>(frames),
                    1152.0);
    }
}

TEST_F(MpegReadTest, LayerThreeInsideWaveErrors) {
    const std::vector<std::uint8_t> mp3 = ReadFileBytes(Path("cbr.mp3"));
    // Every case expects the constructor to throw with the given message. A byte length of 0
    // leaves the fact chunk as the only possible source of length. The cases are: 3000 bytes of
    // 0x11 that never form a frame header, a file with neither a fact chunk nor a byte length, and
    // an fmt chunk declaring one channel for a stereo stream.
    const struct {
        const char* name;
        Bytes file;
        std::int64_t byteLength;
        const char* message;
    } cases[] = {
        {"NoSync", MpegWave(std::vector<std::uint8_t>(3000, 0x11), 2, 44100, 1000), 0,
         "MP3 Frame header not found"},
        {"NoLengthAnywhere", MpegWave(mp3, 2, 44100, 0), 0, "Cant get size of Mp3/WAV content"},
        {"FmtDisagreesWithStream", MpegWave(mp3, 1, 44100, 1000), 0, "MPEG file may be corrupted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(std::string(c.file.begin(), c.file.end()), std::ios::binary);
        try {
            WaveRead reader(in, c.byteLength, false);
            ADD_FAILURE() << "no error";
        } catch (const SoundError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(MpegReadTest, NoFrameIsCorrupted) {
    // An empty stream, 3000 zero bytes, and two 204-byte inputs that open with four-byte headers
    // the reader cannot use. Each one must fail at construction with the same message.
    for (const std::string& bytes : {std::string(), std::string(3000, '\0'),
                                     std::string("\xFF\xFB\xF0\x00", 4) + std::string(200, 'a'),
                                     std::string("\xFF\xFB\x00\x44", 4) + std::string(200, 'a')}) {
        SCOPED_TRACE(bytes.size());
        std::istringstream in(bytes, std::ios::binary);
        try {
            MpegRead reader(in, static_cast<std::int64_t>(bytes.size()), false);
            ADD_FAILURE() << "no error";
        } catch (const SoundError& e) {
            EXPECT_STREQ(e.what(), "MPEG file may be corrupted");
        }
    }
}

// Nonsense, truncations and mutated headers: an error or a short sound, never a crash.
TEST_F(MpegReadTest, MalformedInputGivesErrorsNotCrashes) {
    // A fixed seed gives the same inputs on every run.
    std::mt19937 random(5);
    std::vector<std::vector<std::uint8_t>> inputs;
    for (int i = 0; i < 8; ++i) {
        // Noise lengths run from 1 to 6000 bytes.
        std::vector<std::uint8_t> noise(1 + random() % 6000);
        for (auto& b : noise) {
            b = static_cast<std::uint8_t>(random());
        }
        // A first byte of 0xFF, with the top three bits of the second byte set, matches the sync
        // pattern that an MPEG frame header starts with.
        noise[0] = 0xFF;
        noise[1] = static_cast<std::uint8_t>(0xE0 | random());
        inputs.push_back(noise);
    }
    for (const char* name : {"cbr.mp3", "vbr.mp3", "tagged.mp3", "layer2.mp2"}) {
        const std::vector<std::uint8_t> good = ReadFileBytes(Path(name));
        for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{40}, std::size_t{300},
                                good.size() / 2, good.size() - 1}) {
            // min keeps each cut within the file. A cut of 1 leaves a single byte.
            inputs.emplace_back(good.begin(), good.begin() + std::min(cut, good.size()));
        }
        for (int i = 0; i < 12; ++i) {
            std::vector<std::uint8_t> mutated = good;
            for (int j = 0; j < 6; ++j) {
                // Six bytes are overwritten within the first 700, or anywhere in a shorter file.
                // This is where frame headers and the tag sit.
                mutated[random() % std::min<std::size_t>(mutated.size(), 700)] =
                    static_cast<std::uint8_t>(random());
            }
            inputs.push_back(mutated);
        }
    }
    int opened = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::uint8_t>& bytes = inputs[i];
        std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
        try {
            MpegRead reader(in, static_cast<std::int64_t>(bytes.size()),
                            bytes.size() >= 3 && bytes[0] == 'I' && bytes[1] == 'D');
            ++opened;
            // Reading may go past the declared count by at most 1152 × 2 × 4 = 9216 samples.
            const std::int64_t limit = reader.DataLength() / 4 + 1152 * 2 * 4;
            EXPECT_LE(static_cast<std::int64_t>(ReadAll(reader).size()), limit);
            // The seek's result is ignored. Only a crash or a hang fails here.
            reader.Seek(5000);
            ReadAll(reader);
        } catch (const SoundError&) {
        }
    }
    // At least one input must open, or only the error path would have been exercised.
    EXPECT_GT(opened, 0);
}

} // namespace
