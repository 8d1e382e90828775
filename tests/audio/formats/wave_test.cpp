/*
 * Tests the WAVE reader and writer against RIFF files built byte by byte in memory, files that sox
 * writes, and mutated copies of both. Read tests open the bytes through ReaderOver<WaveRead> and
 * check the data length, INFO items, compression kind and samples, or else the exact SoundError
 * message. The third constructor argument decides whether chunks after the data chunk are walked
 * too; many tests run both ways. Write tests drive WaveWrite into a string stream inside its own
 * scope, so the file is finished before the bytes are taken. They then compare the header byte for
 * byte and read the result back with WaveRead and with sox.
 */
#include "audio/formats/wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "audio/file_buffer.h"
#include "audio/format_codes.h"
#include "audio/sound_error.h"
#include "tests/support/audio_file_checks.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sox_files.h"

namespace {

constexpr ByteOrder kLe = ByteOrder::Little;

// Builds an integer PCM fmt chunk (tag 1, 16 bits), mono at 8000 Hz unless told otherwise; WaveFmt
// takes tag, channels, rate and bits in that order throughout.
Bytes Pcm16Fmt(int channels = 1, int rate = 8000) {
    return Chunk(kLe, "fmt ", WaveFmt(1, channels, rate, 16));
}

// Four 16-bit samples: 0, 16384, -16384, 32767.
const Bytes kFourSamples = Cat({Le(0, 2), Le(0x4000, 2), Le(0xC000, 2), Le(0x7FFF, 2)});

// Wraps the given chunks, in order, in a LIST chunk of type INFO.
Bytes Info(std::initializer_list<Bytes> items) {
    return Container(kLe, "LIST", "INFO", Cat(items));
}

struct WalkCase {
    const char* name;
    Bytes file;
    // Passed as the third reader argument; the cases show that true makes the reader also visit
    // chunks after the data.
    bool trailing;
    std::int64_t byteLength; // -1: the file's own length
    const char* error;       // nullptr: the file opens
    // Expected DataLength, which is four per sample: the four 16-bit samples give 16, and 300
    // bytes of 24-bit data, 100 samples, give 400.
    std::int64_t dataLength;
    const char* title; // the INAM item, or "<none>"
};

// Each case either opens, and then must report its data length, its title and the first two
// samples, or it throws exactly the listed message.
TEST(WaveReadTest, ChunkWalkCases) {
    const Bytes data = Chunk(kLe, "data", kFourSamples);
    const Bytes title = Info({Chunk(kLe, "INAM", Text("abc"))});
    // The 3-byte junk chunk is followed by a pad byte, so the walk must skip 4 bytes to land on
    // fmt. The six nested levels are RIFF, four LISTs and INAM. The streamed header declares sizes
    // near 2 GB that the file does not hold. The fact of 3 samples gives 3 × 4 = 12. A data chunk
    // declaring 50 bytes but holding 16 is read as 16.
    const WalkCase cases[] = {
        {"plain", RiffWave(Cat({Pcm16Fmt(), data})), false, -1, nullptr, 16, "<none>"},
        {"odd chunk then its pad byte",
         RiffWave(Cat({Chunk(kLe, "junk", Text("xyz")), Pcm16Fmt(), title, data})), false, -1,
         nullptr, 16, "abc"},
        {"fmt after data, walked", RiffWave(Cat({data, Pcm16Fmt()})), true, -1, nullptr, 16,
         "<none>"},
        {"fmt after data, not walked", RiffWave(Cat({data, Pcm16Fmt()})), false, -1,
         "fmt chunk not found", 0, ""},
        {"INFO after data, walked", RiffWave(Cat({Pcm16Fmt(), data, title})), true, -1, nullptr, 16,
         "abc"},
        {"INFO after data, not walked", RiffWave(Cat({Pcm16Fmt(), data, title})), false, -1,
         nullptr, 16, "<none>"},
        {"DISP before INFO keeps the walk in step",
         RiffWave(Cat({Pcm16Fmt(), Chunk(kLe, "DISP", Text("12345")), title, data})), false, -1,
         nullptr, 16, "abc"},
        {"truncated trailing chunk",
         RiffWave(Cat({Pcm16Fmt(), data, ChunkWithSize(kLe, "LIST", 5000, Text("INFOINAM"))})),
         true, -1, nullptr, 16, "<none>"},
        {"streamed header, length known",
         Cat({Text("RIFF"), Le(0x7FFFF024, 4), Text("WAVE"), Pcm16Fmt(),
              ChunkWithSize(kLe, "data", 0x7FFFF000, kFourSamples)}),
         false, -1, "Corrupted chunk size in wav file", 0, ""},
        {"chunk size of 2 GB", RiffWave(Cat({ChunkWithSize(kLe, "junk", 0x80000000, {}), data})),
         false, 0, "Corrupted chunk size in wav file", 0, ""},
        {"second fmt larger than the first",
         RiffWave(Cat({Pcm16Fmt(), Chunk(kLe, "fmt ", WaveFmt(1, 1, 8000, 16, Le(0, 4))), data})),
         false, -1, "Corrupted WAVE file\n", 0, ""},
        {"fmt shorter than its fields", RiffWave(Cat({Chunk(kLe, "fmt ", Le(1, 4)), data})), false,
         -1, "Corrupted WAVE file\n", 0, ""},
        {"six nested chunks",
         RiffWave(Container(
             kLe, "LIST", "a   ",
             Container(kLe, "LIST", "b   ",
                       Container(kLe, "LIST", "c   ",
                                 Container(kLe, "LIST", "d   ", Chunk(kLe, "INAM", Text("x"))))))),
         false, -1, "Chunks nested too deeply in WAVE file", 0, ""},
        {"not RIFF", Container(kLe, "RIFX", "WAVE", data), false, -1, "RIFF chunk not found", 0,
         ""},
        {"RIFF of another type", Container(kLe, "RIFF", "AVI ", data), false, -1,
         "Unexpected chunk in WAVE file", 0, ""},
        {"RIFF inside a LIST", RiffWave(Container(kLe, "LIST", "INFO", RiffWave(data))), false, -1,
         "RIFF chunk found at wrong level", 0, ""},
        {"fmt inside a LIST", RiffWave(Cat({Container(kLe, "LIST", "INFO", Pcm16Fmt()), data})),
         false, -1, "FMT chunk found at wrong level", 0, ""},
        {"fmt of 513 bytes", RiffWave(Cat({Chunk(kLe, "fmt ", Bytes(513, 0)), data})), false, -1,
         "Corrupted WAVE file\n", 0, ""},
        {"no data", RiffWave(Pcm16Fmt()), false, -1, "Sound data not found", 0, ""},
        {"24-bit, 300 bytes, no fact",
         RiffWave(Cat({Chunk(kLe, "fmt ", WaveFmt(1, 1, 8000, 24)),
                       Chunk(kLe, "data", Cat({Le(0, 3), Le(0x400000, 3), Bytes(294)}))})),
         false, -1, nullptr, 400, "<none>"},
        {"fact shorter than the data",
         RiffWave(Cat({Pcm16Fmt(), Chunk(kLe, "fact", Le(3, 4)), data})), false, -1, nullptr, 12,
         "<none>"},
        {"data longer than the file",
         RiffWave(Cat({Pcm16Fmt(), ChunkWithSize(kLe, "data", 50, kFourSamples)})), false, -1,
         nullptr, 16, "<none>"},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A negative byteLength stands for the real file size; only the 2 GB case passes 0.
        const std::int64_t length =
            c.byteLength < 0 ? static_cast<std::int64_t>(c.file.size()) : c.byteLength;
        try {
            ReaderOver<WaveRead> open(c.file, length, c.trailing);
            // Opening without a throw is only right when the case expects no error.
            ASSERT_EQ(c.error, nullptr);
            EXPECT_EQ(open.reader->DataLength(), c.dataLength);
            // Comparing through c_str stops at the first NUL, so only the visible text of the
            // title counts.
            EXPECT_EQ(ItemText(*open.reader, ItemTitle).c_str(), std::string(c.title));
            // The walk leaves the stream at the first sample, whatever came after the data.
            const std::vector<float> samples = ReadAll(*open.reader);
            ASSERT_GE(samples.size(), 2u);
            // Sample 0 is 0; sample 1 is 16384 / 32768 = 0.5 in 16-bit, and 0x400000 / 0x800000 =
            // 0.5 in the 24-bit case, so both checks fit every case that opens.
            EXPECT_EQ(samples[0], 0.0f);
            EXPECT_EQ(samples[1], 0.5f);
        } catch (const SoundError& e) {
            // A throw is only right when the case names an error; the message is printed
            // otherwise.
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

struct FmtCase {
    const char* name;
    Bytes fmt;
    const char* error; // nullptr: opens
    // Expected CompressionKind; ignored for cases that must fail.
    int compression;
};

// Each fmt body goes into a file with a 64-byte data chunk, and must yield a decoder kind or the
// exact error.
TEST(WaveReadTest, DecoderFromFmt) {
    // Extension size 2, then 1012 samples per block.
    const Bytes adpcmExtra = Cat({Le(2, 2), Le(1012, 2)});
    // Two MS ADPCM coefficient pairs, (256, 0) and (512, -256), with 0xFF00 read as a signed
    // 16-bit value.
    const Bytes msCoefficients = Cat({Le(256, 2), Le(0, 2), Le(512, 2), Le(0xFF00, 2)});
    // Widths round up to whole bytes: 12 bits decode as 16-bit PCM, 20 bits as 24-bit. Extensible
    // fmts carry extension size 22, valid bits, channel mask and a subformat whose first four
    // bytes are 1 for PCM or 3 for float; any other subformat is refused under tag 65534. Count 3
    // asks for a third coefficient pair past the end of the fmt.
    const FmtCase cases[] = {
        {"8-bit", WaveFmt(1, 1, 8000, 8), nullptr, CompressionPcm8},
        {"12-bit", WaveFmt(1, 1, 8000, 12), nullptr, CompressionPcm16},
        {"20-bit", WaveFmt(1, 1, 8000, 20), nullptr, CompressionPcm24},
        {"32-bit", WaveFmt(1, 1, 8000, 32), nullptr, CompressionPcm32},
        {"float", WaveFmt(3, 1, 8000, 32), nullptr, CompressionFloat32},
        {"A-law", WaveFmt(6, 1, 8000, 8), nullptr, CompressionALaw},
        {"mu-law", WaveFmt(7, 1, 8000, 8), nullptr, CompressionMuLaw},
        {"extensible PCM 16",
         WaveFmt(0xFFFE, 2, 8000, 16, Cat({Le(22, 2), Le(16, 2), Le(3, 4), Le(1, 4), Bytes(12)})),
         nullptr, CompressionPcm16},
        {"extensible float",
         WaveFmt(0xFFFE, 1, 8000, 32, Cat({Le(22, 2), Le(32, 2), Le(4, 4), Le(3, 4), Bytes(12)})),
         nullptr, CompressionFloat32},
        {"extensible other",
         WaveFmt(0xFFFE, 1, 8000, 16, Cat({Le(22, 2), Le(16, 2), Le(4, 4), Le(2, 4), Bytes(12)})),
         "Unsupported WAVE compression type: 65534", 0},
        {"extensible cut short", WaveFmt(0xFFFE, 1, 8000, 16, Le(22, 2)), "Corrupted WAVE file\n",
         0},
        {"PCM of 0 bits", WaveFmt(1, 1, 8000, 0), "Unsupported WAVE compression type: 1", 0},
        {"40 bits", WaveFmt(1, 1, 8000, 40), "Unsupported resolution: 40", 0},
        {"MPEG without a frame", WaveFmt(85, 1, 8000, 0), "MP3 Frame header not found", 0},
        {"no channels", WaveFmt(1, 0, 8000, 16), "Corrupted WAVE file\n", 0},
        {"rate 0", WaveFmt(1, 1, 0, 16), "Corrupted WAVE file\n", 0},
        {"IMA", Cat({WaveFmt(17, 1, 8000, 4), Le(2, 2), Le(505, 2)}), nullptr,
         CompressionImaAdpcmWave},
        {"IMA of 3 bits", Cat({WaveFmt(17, 1, 8000, 3), Le(2, 2), Le(505, 2)}),
         "IMA ADPCM requires 4 bits per sample, not 3", 0},
        {"IMA without block size", WaveFmt(17, 1, 8000, 4),
         "IMA ADPCM requires additional decompression data.", 0},
        {"MS ADPCM", Cat({WaveFmt(2, 1, 8000, 4), adpcmExtra, Le(2, 2), msCoefficients}), nullptr,
         CompressionMsAdpcm},
        {"MS ADPCM of 8 bits", Cat({WaveFmt(2, 1, 8000, 8), adpcmExtra, Le(2, 2), msCoefficients}),
         "MSADPCM requires 4 bits per sample, not 8", 0},
        {"MS ADPCM without block size", WaveFmt(2, 1, 8000, 4),
         "MSADPCM requires additional decompression data", 0},
        {"MS ADPCM coefficients past the fmt",
         Cat({WaveFmt(2, 1, 8000, 4), adpcmExtra, Le(3, 2), msCoefficients}),
         "MSADPCM requires additional decompression data", 0},
        {"MS ADPCM of 300 coefficients",
         Cat({WaveFmt(2, 1, 8000, 4), adpcmExtra, Le(300, 2), msCoefficients}),
         "Bad coefficient count in MSADPCM data: 300", 0},
    };
    for (const FmtCase& c : cases) {
        SCOPED_TRACE(c.name);
        // MS ADPCM needs blocks of 1012 samples in 512 bytes: the fmt above says so.
        Bytes fmt = c.fmt;
        // Only the MS ADPCM cases have low tag byte 2 (0xFFFE's is 0xFE). Bytes 12 and 13 follow
        // tag, channels, rate and byte rate, and are the block align field; they become 0x0200 =
        // 512 little-endian.
        if (fmt[0] == 2 && fmt.size() >= 14) {
            fmt[12] = 0x00;
            fmt[13] = 0x02;
        }
        const Bytes file = RiffWave(Cat({Chunk(kLe, "fmt ", fmt), Chunk(kLe, "data", Bytes(64))}));
        try {
            ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), false);
            ASSERT_EQ(c.error, nullptr);
            EXPECT_EQ(open.reader->CompressionKind(), c.compression);
            EXPECT_EQ(open.reader->FileFormat(), FileFormatWave);
        } catch (const SoundError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.error);
            // The unsupported flag must be set exactly when the message starts with "Unsupported";
            // rfind at position 0 tests that prefix.
            EXPECT_EQ(e.unsupported, std::string(c.error).rfind("Unsupported", 0) == 0);
        }
    }
}

TEST(WaveReadTest, SeekThenReadEqualsSequentialRead) {
    // 3000 16-bit values i × 7, 6000 bytes; as stereo that is 1500 frames, and ReadAll returns
    // 3000 samples.
    std::vector<std::uint8_t> pcm;
    for (int i = 0; i < 3000; ++i) {
        const Bytes s = Le(static_cast<std::uint32_t>(i * 7), 2);
        pcm.insert(pcm.end(), s.begin(), s.end());
    }
    const Bytes file = RiffWave(
        Cat({Pcm16Fmt(2), Chunk(kLe, "data", pcm), Info({Chunk(kLe, "ICMT", Text("after"))})}));
    for (bool trailing : {false, true}) {
        ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), trailing);
        const std::vector<float> all = ReadAll(*open.reader);
        ASSERT_EQ(all.size(), 3000u);
        // Seek takes an index in the same interleaved samples that ReadAll counts. The indices go
        // backwards as well as forwards, and 3000 is the end, which must leave nothing to read.
        for (std::int64_t index : {2000, 0, 2998, 3000, 10}) {
            SCOPED_TRACE(index);
            ASSERT_TRUE(open.reader->Seek(index));
            const std::vector<float> rest = ReadAll(*open.reader);
            ASSERT_EQ(rest.size(), all.size() - index);
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + index));
        }
    }
}

// Files that sox writes decode to sox's own samples.
TEST(WaveReadTest, DecodesWhatSoxWrites) {
    // How sox is told to encode, and how far our decode may differ from sox's own.
    struct Encoding {
        const char* name;
        const char* arguments;
        float tolerance;
    };
    const Encoding encodings[] = {
        {"u8", "-e unsigned-integer -b 8", 0},
        {"s16", "-e signed-integer -b 16", 0},
        {"s24", "-e signed-integer -b 24", 0},
        {"s32", "-e signed-integer -b 32", 1e-7f},
        {"float", "-e floating-point -b 32", 0},
        {"alaw", "-e a-law", 0},
        {"ulaw", "-e mu-law", 0},
        {"ima", "-e ima-adpcm", 0},
        {"msadpcm", "-e ms-adpcm", 0},
    };
    TempFolder folder;
    for (int channels : {1, 2}) {
        const std::string raw = folder.Path("in.raw");
        // 7001 frames of the test signal, stored as raw 16-bit integers for sox to convert.
        WriteFileBytes(raw, Int16Bytes(TestSignal(7001, channels)));
        for (const Encoding& e : encodings) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(channels));
            const std::string path = folder.Path(std::string(e.name) + ".wav");
            // sox reads the raw input at 22050 Hz and writes it in the encoding under test.
            ASSERT_TRUE(RunSox("-t raw -r 22050 -e signed-integer -b 16 -c " +
                               std::to_string(channels) + " " + raw + " " + e.arguments + " " +
                               path));
            // sox's own decode of the same file is the reference.
            const std::vector<float> expected = SoxFloats(path);
            ASSERT_FALSE(expected.empty());
            const Bytes file = ReadFileBytes(path);
            ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), true);
            EXPECT_EQ(open.reader->SamplingRate(), 22050);
            EXPECT_EQ(open.reader->Channels(), channels);
            const std::vector<float> samples = ReadAll(*open.reader, 777);
            ASSERT_EQ(samples.size(), expected.size());
            // ADPCM decodes its last block whole; the fact chunk gives the true length.
            EXPECT_EQ(open.reader->DataLength(), 7001 * channels * 4);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                ASSERT_NEAR(samples[i], expected[i], e.tolerance) << i;
            }
        }
    }
}

// code is the program's compression constant; formatTag and bits are what the fmt chunk must then
// hold.
struct WriterCase {
    int code;
    int formatTag;
    int bits;
};

// Allowed error per code: one 8-bit step is 1/128 and one 16-bit step 1/32768. G.711 error grows
// with the value; x = 0.5 allows 0.5 / 16 + 64 / 32768 ≈ 0.0332.
float Tolerance(int code, float x) {
    switch (code) {
    case CompressionPcm8:
        return 1.0f / 128;
    case CompressionPcm16:
        return 1.0f / 32768;
    case CompressionPcm24:
    case CompressionPcm32:
        return 1e-6f;
    case CompressionFloat32:
        return 0;
    default: // G.711: a step of 1/16 of the value at most, and the top of the scale cut off
        return std::fabs(x) / 16 + 64.0f / 32768;
    }
}

TEST(WaveWriteTest, RoundTripsEveryCode) {
    const WriterCase cases[] = {
        {CompressionMuLaw, 7, 8},    {CompressionALaw, 6, 8},   {CompressionPcm8, 1, 8},
        {CompressionPcm16, 1, 16},   {CompressionPcm24, 1, 24}, {CompressionPcm32, 1, 32},
        {CompressionFloat32, 3, 32},
    };
    // An odd frame count makes 8-bit mono data 1001 bytes, which forces a pad byte.
    constexpr int kFrames = 1001;
    AudioChunkList tags;
    // The length 5 includes the NUL, and the NUL must come back in the read title.
    tags.SetItem(ItemTitle, "Rain\0", 5);
    tags.SetItem(ItemUrl, "http://x\0", 9); // WAVE has no place for it
    // This foreign chunk for WAVE must come out as the DISP chunk in the expected bytes below.
    tags.SetForeignChunk(FileFormatWave, static_cast<std::int32_t>(0x44495350), "disp", 4);
    TempFolder folder;
    for (const WriterCase& c : cases) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(channels));
            // Every format but integer PCM has the extension size field and a fact chunk.
            const bool extended = c.formatTag != 1;
            const std::vector<float> input = TestFloats(kFrames, channels);
            std::ostringstream out;
            {
                // The writer lives in its own scope so that it has finished the file before
                // out.str() is taken.
                WaveWrite writer(out, kFrames, channels, 44100, c.code, &tags);
                ASSERT_EQ(writer.PutSamples(input.data(), static_cast<int>(input.size())),
                          static_cast<int>(input.size()));
            }
            const std::string text = out.str();
            const Bytes file(text.begin(), text.end());
            // E.g. 16-bit stereo is 2 × 1001 × 2 = 4004 bytes, already even; 8-bit mono is 1001,
            // padded to 1002.
            const std::uint32_t dataBytes = c.bits / 8 * kFrames * channels;
            const std::uint32_t padded = dataBytes + (dataBytes & 1);
            const Bytes list = Info({Chunk(kLe, "INAM", Text(std::string("Rain\0", 5)))});
            const Bytes disp = Chunk(kLe, "DISP", Text("disp"));
            const Bytes fmtFields = WaveFmt(c.formatTag, channels, 44100, c.bits);
            // The RIFF size counts "WAVE" (4), the fmt chunk with its header (24, or 26 plus a
            // 12-byte fact), the data header (8), the padded data, and then the INFO and DISP
            // chunks.
            const Bytes header = Cat({
                Text("RIFF"),
                Le(static_cast<std::uint32_t>(4 + (extended ? 26 + 12 : 24) + 8 + padded +
                                              list.size() + disp.size()),
                   4),
                Text("WAVE"),
                Text("fmt "),
                Le(extended ? 18 : 16, 4),
                fmtFields,
                extended ? Cat({Le(0, 2), Text("fact"), Le(4, 4), Le(kFrames, 4)}) : Bytes{},
                Text("data"),
                Le(dataBytes, 4),
            });
            // The URL item adds no bytes: the file is exactly header, padded data, INFO and DISP.
            ASSERT_EQ(file.size(), header.size() + padded + list.size() + disp.size());
            EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(header.size())), header);
            EXPECT_EQ(Bytes(file.end() - static_cast<long>(list.size() + disp.size()), file.end()),
                      Cat({list, disp}));

            ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), true);
            EXPECT_EQ(open.reader->CompressionKind(), c.code);
            EXPECT_EQ(ItemText(*open.reader, ItemTitle), std::string("Rain\0", 5));
            const std::vector<float> output = ReadAll(*open.reader);
            ASSERT_EQ(output.size(), input.size());
            for (std::size_t i = 0; i < input.size(); ++i) {
                ASSERT_NEAR(output[i], input[i], Tolerance(c.code, input[i])) << i;
            }
            // Another program reads the file without a word of complaint, as we do.
            const std::string path = folder.Path("w.wav");
            WriteFileBytes(path, file);
            // sox must read the file without printing anything.
            EXPECT_EQ(SoxReadMessages(path), "");
            const std::vector<float> bySox = SoxFloats(path);
            ASSERT_EQ(bySox.size(), output.size());
            for (std::size_t i = 0; i < output.size(); ++i) {
                ASSERT_NEAR(bySox[i], output[i], 1e-6f) << i;
            }
        }
    }
}

// A writer that gets fewer frames than it announced pads the data with silence to the announced
// count. Frames beyond the count are refused. Frames written again after a seek replace earlier
// ones.
TEST(WaveWriteTest, CompletesTheDataToItsAnnouncedSize) {
    const std::vector<float> ones(200, 0.5f);
    struct Case {
        const char* name;
        int code;
        int written;     // frames put
        int seekBack;    // frame sought to after writing, -1 none
        int writtenThen; // frames put after the seek
    };
    const Case cases[] = {
        {"60 of 100 frames, 8-bit", CompressionPcm8, 60, -1, 0},
        {"no samples at all, 24-bit", CompressionPcm24, 0, -1, 0},
        {"odd 24-bit mono", CompressionPcm24, 101, -1, 0},
        {"more than announced", CompressionPcm16, 200, -1, 0},
        {"seek back before the end", CompressionPcm16, 80, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 24-bit cases use 101 mono frames, 303 data bytes, so that the odd size needs a pad byte.
        const int frames = c.code == CompressionPcm24 ? 101 : 100;
        AudioChunkList tags;
        tags.SetItem(ItemComment, "kept\0", 5);
        std::ostringstream out;
        {
            WaveWrite writer(out, frames, 1, 8000, c.code, &tags);
            const int put = writer.PutSamples(ones.data(), c.written);
            // PutSamples stops at the announced count: 200 offered, 100 taken.
            EXPECT_EQ(put, std::min(c.written, frames));
            if (c.seekBack >= 0) {
                // Rewrites frames 10 to 14 with the same value, so frames up to 80 stay loud.
                ASSERT_TRUE(writer.Seek(c.seekBack));
                writer.PutSamples(ones.data(), c.writtenThen);
            }
        }
        const std::string text = out.str();
        const Bytes file(text.begin(), text.end());
        ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), true);
        EXPECT_EQ(ItemText(*open.reader, ItemComment), std::string("kept\0", 5));
        const std::vector<float> samples = ReadAll(*open.reader);
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames));
        // The loud prefix is the furthest frame written, capped at the count. The seek case gives
        // max(80, 15) = 80; without a seek, -1 + 0 leaves c.written; the 200 case is capped at
        // 100.
        const int loud = std::min(std::max(c.written, c.seekBack + c.writtenThen), frames);
        for (int i = 0; i < frames; ++i) {
            ASSERT_NEAR(samples[i], i < loud ? 0.5f : 0.0f, 1e-6f) << i;
        }
    }
}

TEST(WaveWriteTest, CarriesTheMetadataOfAReader) {
    // INFO items, an INFO id the program has no item for, and a DISP chunk, on both sides of
    // the data; most of odd size.
    const Bytes source = RiffWave(Cat({
        Info({Chunk(kLe, "INAM", Text("abc")), Chunk(kLe, "ISFT", Text("tools"))}),
        Chunk(kLe, "DISP", Cat({Le(1, 4), Text("x")})),
        Pcm16Fmt(),
        Chunk(kLe, "data", kFourSamples),
        Info({Chunk(kLe, "ICMT", Text("late"))}),
    }));
    // Reads with trailing chunks walked, so the late ICMT item reaches the chunk list.
    ReaderOver<WaveRead> read(source, static_cast<std::int64_t>(source.size()), true);
    std::ostringstream out;
    {
        // The writer takes the reader's chunk list as its metadata.
        WaveWrite writer(out, 4, 1, 8000, CompressionPcm16, read.reader->Chunks());
        const std::vector<float> samples = ReadAll(*read.reader);
        writer.PutSamples(samples.data(), static_cast<int>(samples.size()));
    }
    const std::string text = out.str();
    // The metadata is written after the data: one INFO list holding the early and late items in
    // file order, including the ISFT item, then the DISP chunk, each odd chunk padded.
    const Bytes expected = RiffWave(Cat({
        Pcm16Fmt(),
        Chunk(kLe, "data", kFourSamples),
        Info({Chunk(kLe, "INAM", Text("abc")), Chunk(kLe, "ISFT", Text("tools")),
              Chunk(kLe, "ICMT", Text("late"))}),
        Chunk(kLe, "DISP", Cat({Le(1, 4), Text("x")})),
    }));
    // Byte-for-byte equality with the expected file.
    EXPECT_EQ(Bytes(text.begin(), text.end()), expected);
}

// Writer and reader over files on disk, as the program uses them: the writer patches nothing
// after the fact, the reader walks past the data with relative seeks and comes back.
TEST(WaveWriteTest, FileOnDiskRoundTrip) {
    TempFolder folder;
    const std::string path = folder.Path("44100-2-16.wav");
    const std::vector<float> input = TestFloats(5001, 2);
    AudioChunkList tags;
    tags.SetItem(ItemArtist, "someone\0", 8);
    // Backing storage handed to CUP_FileBuffer for both the write and the read.
    std::vector<char> storage(176400);
    {
        CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
        ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::out | std::ios::binary));
        std::ostream out(&buffer);
        // The writer runs on an ostream over the file buffer, and its scope ends before the
        // buffer's does.
        WaveWrite writer(out, 5001, 2, 44100, CompressionPcm16, &tags);
        writer.PutSamples(input.data(), static_cast<int>(input.size()));
    }
    // sox must decode exactly the written floats.
    EXPECT_EQ(SoxFloats(path), input);
    CUP_FileBuffer buffer(storage.data(), static_cast<int>(storage.size()));
    ASSERT_TRUE(buffer.Open(path.c_str(), std::ios::in | std::ios::binary));
    std::istream in(&buffer);
    // The reader gets the file's size from the file system and walks trailing chunks, which is
    // where the artist item is written.
    WaveRead reader(in, static_cast<std::int64_t>(std::filesystem::file_size(path)), true);
    EXPECT_EQ(ItemText(reader, ItemArtist), std::string("someone\0", 8));
    EXPECT_EQ(ReadAll(reader, 4096), input);
    // 5001 stereo frames are 10002 samples, so seeking to 9000 leaves 1002.
    ASSERT_TRUE(reader.Seek(9000));
    EXPECT_EQ(ReadAll(reader), std::vector<float>(input.begin() + 9000, input.end()));
}

// Each of these codes must make the constructor throw before any byte reaches the stream.
TEST(WaveWriteTest, RefusesCodesWithoutAnEncoderBeforeWriting) {
    for (int code : {0, 7, 9, 21}) {
        std::ostringstream out;
        EXPECT_THROW(WaveWrite(out, 10, 1, 8000, code, nullptr), SoundError) << code;
        EXPECT_TRUE(out.str().empty());
    }
}

// A fact chunk (damaged, or left from a longer recording) never lists more sound than the
// data chunk holds: an empty one holds none, however many samples the fact claims, and G.711
// or float data are measured at their width even when the bits field says 0.
TEST(WaveReadTest, FactCountsNoMoreThanTheDataHolds) {
    // Every case's fact count must be cut down to what the data holds. Mu-law with bits 0 still
    // takes one byte per sample: 100 bytes give 100 × 4 = 400. Float with bits 0 takes four bytes:
    // 100 / 4 = 25 samples give 100. A fact of 60 below the data's 100 samples gives 240.
    const Bytes hundredBytes(100, 0x55);
    const struct {
        const char* name;
        Bytes fmt;
        Bytes data;
        std::uint32_t fact;
        std::int64_t dataLength;
    } cases[] = {
        {"empty data, fact of 4 G samples", WaveFmt(1, 1, 8000, 16), {}, 0xFFFFFFFF, 0},
        {"empty data, fact of 1000", WaveFmt(1, 1, 8000, 16), {}, 1000, 0},
        {"four samples, fact of 4 G samples", WaveFmt(1, 1, 8000, 16), kFourSamples, 0xFFFFFFFF,
         16},
        {"mu-law with a bits field of 0", WaveFmt(7, 1, 8000, 0, Le(0, 2)), hundredBytes,
         0x2A000064, 400},
        {"A-law with a bits field of 0", WaveFmt(6, 1, 8000, 0, Le(0, 2)), hundredBytes, 0xFFFFFFFF,
         400},
        {"mu-law, fact shorter than the data", WaveFmt(7, 1, 8000, 8, Le(0, 2)), hundredBytes, 60,
         240},
        {"float with a bits field of 0", WaveFmt(3, 1, 8000, 0), hundredBytes, 0xFFFFFFFF, 100},
    };
    for (const auto& c : cases) {
        for (bool trailing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (trailing ? ", trailing" : ""));
            const Bytes file =
                RiffWave(Cat({Chunk(kLe, "fmt ", c.fmt), Chunk(kLe, "fact", Le(c.fact, 4)),
                              Chunk(kLe, "data", c.data)}));
            ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), trailing);
            EXPECT_EQ(open.reader->DataLength(), c.dataLength);
            // All of the listed length is there to be read.
            EXPECT_GE(static_cast<std::int64_t>(ReadAll(*open.reader).size()) * 4, c.dataLength);
        }
    }
}

// PCM of a width that does not fill its bytes is stored in whole bytes and decoded so: its
// length counts the samples the bytes hold, not bits the bytes would hold packed.
TEST(WaveReadTest, PcmOfOddWidthsIsMeasuredByTheBytesItsSamplesTake) {
    // Extension size 22, 12 valid bits, channel mask 3, PCM subformat, and 12 more subformat
    // bytes.
    const Bytes extensible12 = Cat({Le(22, 2), Le(12, 2), Le(3, 4), Le(1, 4), Bytes(12)});
    const struct {
        const char* name;
        Bytes fmt;
        std::size_t dataBytes;
        // The frame count follows from whole bytes per sample: 7 and 1 bits take one byte, 12 bits
        // two, 20 bits three. 12-bit stereo's 400 bytes are 400 / 2 / 2 = 100 frames.
        std::int64_t frames;
    } cases[] = {
        // Two seconds at 8000 Hz, which a 7-bit measure would make 2,286 ms.
        {"7-bit mono", WaveFmt(1, 1, 8000, 7), 16000, 16000},
        {"1-bit mono", WaveFmt(1, 1, 8000, 1), 100, 100},
        {"12-bit stereo", WaveFmt(1, 2, 8000, 12), 400, 100},
        {"20-bit mono", WaveFmt(1, 1, 8000, 20), 300, 100},
        {"extensible, 12 bits in 12", WaveFmt(0xFFFE, 1, 8000, 12, extensible12), 400, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = RiffWave(
            Cat({Chunk(kLe, "fmt ", c.fmt), Chunk(kLe, "data", Bytes(c.dataBytes, 0x40))}));
        ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), false);
        // DataLength and ReadAll both count samples over all channels.
        const std::int64_t samples = c.frames * open.reader->Channels();
        EXPECT_EQ(open.reader->DataLength(), samples * 4);
        EXPECT_EQ(static_cast<std::int64_t>(ReadAll(*open.reader).size()), samples);
    }
}

// A list of thousands of distinct chunks, as damage or a hostile file can hold: the reader
// keeps a bounded number of them, so that opening the file takes no longer than reading it,
// and still keeps the metadata items and the sound that follow.
TEST(WaveReadTest, ThousandsOfDistinctListChunksAreNotAllKept) {
    // 3000 chunks with one letter each, every chunk padded to 10 bytes.
    Bytes many;
    for (std::uint32_t n = 0; n < 3000; ++n) {
        // A distinct id for each: the last three letters count up.
        const char id[5] = {'A', static_cast<char>('A' + n % 26),
                            static_cast<char>('A' + n / 26 % 26), static_cast<char>('A' + n / 676),
                            '\0'};
        const Bytes chunk = Chunk(kLe, id, Text("x"));
        many.insert(many.end(), chunk.begin(), chunk.end());
    }
    // The title item comes after all 3000 chunks, and the data after the list, so both are reached
    // only by walking past the whole list.
    const Bytes file = RiffWave(Cat({Pcm16Fmt(), Info({many, Chunk(kLe, "INAM", Text("after"))}),
                                     Chunk(kLe, "data", kFourSamples)}));
    for (bool trailing : {false, true}) {
        SCOPED_TRACE(trailing);
        ReaderOver<WaveRead> open(file, static_cast<std::int64_t>(file.size()), trailing);
        // The cap on kept chunks, whichever way the file is walked.
        EXPECT_LE(open.reader->Chunks()->Count(), 257u);
        EXPECT_EQ(ItemText(*open.reader, ItemTitle), "after");
        // The last value is 32767 / 32768, just under 1.
        EXPECT_EQ(ReadAll(*open.reader), (std::vector<float>{0.0f, 0.5f, -0.5f, 32767.0f / 32768}));
    }
}

// Mutations of sox files and of a hand-built file must end either in a SoundError or in a read
// with a seek that completes.
TEST(WaveReadTest, MalformedInputEndsInAnErrorOrACleanRead) {
    TempFolder folder;
    WriteFileBytes(folder.Path("in.raw"), Int16Bytes(TestSignal(600, 2)));
    std::vector<Bytes> seeds;
    // Mu-law and float seeds are made mono; the others keep both channels.
    for (const char* arguments : {"-e signed-integer -b 16", "-e ima-adpcm", "-e ms-adpcm",
                                  "-e mu-law -c 1", "-e floating-point -b 32 -c 1"}) {
        const std::string path = folder.Path("seed.wav");
        ASSERT_TRUE(RunSox("-t raw -r 8000 -e signed-integer -b 16 -c 2 " + folder.Path("in.raw") +
                           " " + arguments + " " + path));
        seeds.push_back(ReadFileBytes(path));
    }
    // Metadata on both sides of the data.
    seeds.push_back(RiffWave(
        Cat({Pcm16Fmt(), Info({Chunk(kLe, "INAM", Text("t"))}), Chunk(kLe, "DISP", Text("abc")),
             Chunk(kLe, "data", kFourSamples), Info({Chunk(kLe, "ICMT", Text("comment"))})})));
    int opened = 0;
    ForEachMutation(seeds, 3000, [&](const Bytes& bytes) {
        for (bool trailing : {false, true}) {
            try {
                // Without the trailing walk the reader is given a length of 0.
                const auto length = static_cast<std::int64_t>(trailing ? bytes.size() : 0);
                ReaderOver<WaveRead> open(bytes, length, trailing);
                ReadAll(*open.reader);
                open.reader->Seek(5);
                ReadAll(*open.reader);
                // A mutation can count twice, once for each walk mode.
                ++opened;
            } catch (const SoundError&) {
            }
        }
    });
    // The damage must leave enough files readable to reach the sample paths.
    EXPECT_GT(opened, 1000);
}

} // namespace
