/*
 * Tests AiffRead and AiffWrite, the AIFF and AIFF-C reader and writer, on files built chunk by
 * chunk, on files sox writes and on mutated bytes. Reader cases check the chunk walk, the COMM
 * fields, the compression kinds, the text items and the SoundError messages, along with
 * DataLength, which counts four bytes per sample read. Writer cases compare whole headers byte for
 * byte and read the result back with AiffRead, sox and Python's aifc. The ten-byte rate field is
 * checked against sox in both directions. Tests that feed damaged files silence std::clog with
 * QuietDiagnostics for their whole duration.
 */
#include "audio/formats/aiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "audio/codecs/ima_adpcm.h"
#include "audio/format_codes.h"
#include "audio/sound_error.h"
#include "tests/support/audio_file_checks.h"
#include "tests/support/byte_stages.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/sox_files.h"

namespace {

constexpr ByteOrder kBe = ByteOrder::Big;

// Diagnostics about damaged files are expected here; keep them off the test log.
class QuietDiagnostics {
public:
    // sink is declared before saved, so sink is built before saved's initializer takes its rdbuf;
    // declaring them the other way round would use sink before it exists.
    QuietDiagnostics() : saved(std::clog.rdbuf(sink.rdbuf())) {}
    // Restoring clog in the destructor also covers a test left early by a failed ASSERT.
    ~QuietDiagnostics() { std::clog.rdbuf(saved); }

private:
    std::ostringstream sink;
    std::streambuf* saved;
};

// Big-endian 16-bit samples that read back as 0, 0.5, -0.5 and 32767/32768.
const Bytes kFourSamples = Cat({Be(0, 2), Be(0x4000, 2), Be(0xC000, 2), Be(0x7FFF, 2)});

Bytes Comm(const Bytes& body) {
    return Chunk(kBe, "COMM", body);
}

// The default version is the one the reader accepts; the wrong-version case passes 1.
Bytes Fver(std::uint32_t version = 0xA2805140) {
    return Chunk(kBe, "FVER", Be(version, 4));
}

TEST(AiffRateTest, MatchesSoxBothWays) {
    TempFolder folder;
    for (int rate : {8000, 11025, 16000, 22050, 32000, 37800, 44056, 44100, 47250, 48000, 88200,
                     96000, 176400, 192000}) {
        SCOPED_TRACE(rate);
        const std::string path = folder.Path("r.aiff");
        ASSERT_TRUE(RunSox("-n -r " + std::to_string(rate) + " -b 16 -c 1 " + path +
                           " synth 0.001 sine 100"));
        const Bytes file = ReadFileBytes(path);
        // COMM is searched for without its terminating NUL, which is why the end is begin plus 4.
        const auto comm =
            std::search(file.begin(), file.end(), std::begin("COMM"), std::begin("COMM") + 4);
        ASSERT_NE(comm, file.end());
        // The id, size, channel count, frame count and sample size come before the rate, 4 + 4 + 2
        // + 4 + 2 = 16 bytes, and the rate then takes ten bytes.
        const Bytes soxBytes(comm + 16, comm + 26);
        std::uint8_t ours[10];
        EncodeAiffRate(rate, ours);
        EXPECT_EQ(Bytes(ours, ours + 10), soxBytes);
        EXPECT_EQ(DecodeAiffRate(soxBytes.data()), rate);
    }
    // The sign and the fraction are ignored; nonsense exponents give no rate or a small one.
    const std::uint8_t negative[10] = {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecodeAiffRate(negative), 44100);
    const std::uint8_t fraction[10] = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecodeAiffRate(fraction), 44100);
    const std::uint8_t zero[10] = {};
    EXPECT_EQ(DecodeAiffRate(zero), 0);
    std::uint8_t encoded[10];
    EncodeAiffRate(0, encoded);
    EXPECT_EQ(Bytes(encoded, encoded + 10), Bytes(10, 0));
}

struct AiffCase {
    const char* name;
    Bytes file;
    const char* error; // nullptr: opens
    int compression;
    std::int64_t dataLength;
    const char* title;
};

TEST(AiffReadTest, ChunkWalkAndCommCases) {
    QuietDiagnostics quiet;
    // One channel, 1000 frames, 16 bits at 44100. The frame count exceeds the four samples
    // present, yet DataLength comes out as 16, so the data and not the count decides it.
    const Bytes mono16 = Comm(AiffComm(1, 1000, 16, 44100));
    const Bytes data = Ssnd(kFourSamples);
    // Worked lengths: ima4 has 204 bytes, six 34-byte packets of 64 samples each, 384 samples,
    // 1536 bytes; 24-bit has 8 bytes, two whole 3-byte samples, 8. A FORM size of 46 covers AIFF,
    // the 26-byte COMM chunk and SSND's 8-byte header plus 8 bytes of offset and block size (4 +
    // 26 + 8 + 8), so the samples lie past the FORM's end and are still read.
    const AiffCase cases[] = {
        {"44100 mono 16-bit", FormAiff("AIFF", Cat({mono16, data})), nullptr, CompressionPcm16, 16,
         "<none>"},
        {"text chunks, odd with pad byte",
         FormAiff("AIFF", Cat({Chunk(kBe, "NAME", Text("Rainy")), mono16,
                               Chunk(kBe, "ANNO", Text("ok")), data})),
         nullptr, CompressionPcm16, 16, "Rainy"},
        {"AIFC of 18-byte COMM is NONE", FormAiff("AIFC", Cat({Fver(), mono16, data})), nullptr,
         CompressionPcm16, 16, "<none>"},
        {"AIFC ulaw", FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(2, 10, 8, 8000, "ulaw")), data})),
         nullptr, CompressionMuLaw, 32, "<none>"},
        {"AIFC alaw", FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(1, 10, 8, 8000, "alaw")), data})),
         nullptr, CompressionALaw, 32, "<none>"},
        {"AIFC ima4",
         FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(2, 3, 16, 8000, "ima4")), Ssnd(Bytes(204))})),
         nullptr, CompressionImaAdpcmApple, 1536, "<none>"},
        {"8-bit", FormAiff("AIFF", Cat({Comm(AiffComm(1, 8, 8, 8000)), data})), nullptr,
         CompressionPcm8, 32, "<none>"},
        {"24-bit", FormAiff("AIFF", Cat({Comm(AiffComm(1, 2, 24, 8000)), data})), nullptr,
         CompressionPcm24, 8, "<none>"},
        {"little-endian AIFC",
         FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(1, 4, 16, 8000, "sowt")), data})),
         "Unsupported AIFF-C compression type sowt", 0, 0, ""},
        {"32-bit", FormAiff("AIFF", Cat({Comm(AiffComm(1, 2, 32, 8000)), data})),
         "32-bit samples in an AIFF file are not supported", 0, 0, ""},
        {"32-bit AIFC of type NONE",
         FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(1, 2, 32, 8000, "NONE")), data})),
         "32-bit samples in an AIFF file are not supported", 0, 0, ""},
        {"wrong version", FormAiff("AIFC", Cat({Fver(1), mono16, data})),
         "Unrecognized AIFC file format", 0, 0, ""},
        {"no COMM", FormAiff("AIFF", data), "COMM chunk not found", 0, 0, ""},
        {"COMM after SSND", FormAiff("AIFF", Cat({data, mono16})), "COMM chunk not found", 0, 0,
         ""},
        {"no SSND", FormAiff("AIFF", mono16), "No audio data in AIFF file", 0, 0, ""},
        {"COMM of 10 bytes", FormAiff("AIFF", Cat({Comm(Bytes(10)), data})),
         "Corrupted COMM chunk in AIFF file", 0, 0, ""},
        {"COMM of 1 MB", FormAiff("AIFF", Cat({ChunkWithSize(kBe, "COMM", 1 << 20, Bytes(18))})),
         "Corrupted COMM chunk in AIFF file", 0, 0, ""},
        {"no channels", FormAiff("AIFF", Cat({Comm(AiffComm(0, 4, 16, 8000)), data})),
         "Corrupted COMM chunk in AIFF file", 0, 0, ""},
        {"rate 0", FormAiff("AIFF", Cat({Comm(AiffComm(1, 4, 16, 0)), data})),
         "Corrupted COMM chunk in AIFF file", 0, 0, ""},
        {"8SVX", FormAiff("8SVX", Cat({mono16, data})), "Unexpected chunk in AIFF file", 0, 0, ""},
        {"not FORM", Container(kBe, "RIFF", "AIFF", Cat({mono16, data})),
         "Unexpected chunk in AIFF file", 0, 0, ""},
        {"chunk size of 2 GB",
         FormAiff("AIFF", Cat({mono16, ChunkWithSize(kBe, "SSND", 0x80000000, {})})),
         "Corrupted chunk size in IFF file", 0, 0, ""},
        {"six nested FORMs",
         FormAiff("AIFF",
                  FormAiff("AIFF", FormAiff("AIFF", FormAiff("AIFF", FormAiff("AIFF", mono16))))),
         "Chunks nested too deeply in IFF file", 0, 0, ""},
        {"streamed sizes",
         Cat({Text("FORM"), Be(0x7F000050, 4), Text("AIFF"), mono16,
              ChunkWithSize(kBe, "SSND", 0x7F000008, Cat({Be(0, 4), Be(0, 4), kFourSamples}))}),
         nullptr, CompressionPcm16, 16, "<none>"},
        {"SSND longer than its FORM", Cat({Text("FORM"), Be(46, 4), Text("AIFF"), mono16, data}),
         nullptr, CompressionPcm16, 16, "<none>"},
    };
    // The walk needs COMM before SSND, as the case of COMM after SSND reports COMM missing. A
    // declared size of 0x80000000 is corrupt, while streamed sizes near 0x7F000000 are taken and
    // then bounded by the bytes present. Six FORMs deep exceeds the allowed nesting.
    for (const AiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // An error case must throw before the next line; a throw from any later call is
            // matched against the same message in the catch.
            ReaderOver<AiffRead> open(c.file, static_cast<std::int64_t>(c.file.size()));
            ASSERT_EQ(c.error, nullptr);
            EXPECT_EQ(open.reader->FileFormat(), FileFormatAiff);
            EXPECT_EQ(open.reader->CompressionKind(), c.compression);
            EXPECT_EQ(open.reader->DataLength(), c.dataLength);
            if (std::string(c.title) != "<none>") {
                // Text items come back with a NUL appended: the NAME Rainy as Rainy plus NUL, and
                // the ANNO ok as the comment ok plus NUL.
                EXPECT_EQ(ItemText(*open.reader, ItemTitle), std::string(c.title) + '\0');
                EXPECT_EQ(ItemText(*open.reader, ItemComment), std::string("ok\0", 3));
            } else {
                EXPECT_EQ(ItemText(*open.reader, ItemTitle), "<none>");
            }
            // Samples are compared only for the 16-bit cases, where kFourSamples is read in the
            // layout it was written for.
            if (c.compression == CompressionPcm16) {
                const std::vector<float> samples = ReadAll(*open.reader);
                EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.5f, -0.5f, 32767.0f / 32768}));
            }
        } catch (const SoundError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// The COMM chunk's frame count is believed only as far as the sound data and the file go:
// a damaged or cut-off file is not listed as hours of sound it does not hold, and the length
// told is the length read.
TEST(AiffReadTest, FrameCountIsCappedByWhatTheFileHolds) {
    QuietDiagnostics quiet;
    // Worked lengths: stereo 16-bit frames are 4 bytes, so 14 bytes give 3 frames, 6 samples, 24;
    // 24-bit with 7 bytes gives 2 samples, 8; stereo ulaw with 8 bytes gives 8 samples, 32; ima4
    // with 78 bytes gives two 34-byte packets of 64 samples, dropping the 10 left over, 512. The
    // cut-off file declares 2008 bytes of SSND but holds 16, so 4 samples, 16. With length 0,
    // SSND's own size cuts 1000 frames down to 4.
    const struct {
        const char* name;
        Bytes file;
        std::int64_t byteLength; // -1: the file's own
        std::int64_t dataLength;
    } cases[] = {
        {"count matches the data",
         FormAiff("AIFF", Cat({Comm(AiffComm(1, 4, 16, 8000)), Ssnd(kFourSamples)})), -1, 16},
        {"count of 4 G frames",
         FormAiff("AIFF", Cat({Comm(AiffComm(1, 0xFFFFFFFF, 16, 8000)), Ssnd(kFourSamples)})), -1,
         16},
        {"stereo, half a frame left over",
         FormAiff("AIFF", Cat({Comm(AiffComm(2, 1000, 16, 8000)), Ssnd(Bytes(14))})), -1, 24},
        {"24-bit", FormAiff("AIFF", Cat({Comm(AiffComm(1, 100, 24, 8000)), Ssnd(Bytes(7))})), -1,
         8},
        {"AIFC ulaw",
         FormAiff("AIFC",
                  Cat({Fver(), Comm(AiffComm(2, 0x7FFFFFFF, 8, 8000, "ulaw")), Ssnd(Bytes(8))})),
         -1, 32},
        {"AIFC ima4, two packets and a piece",
         FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(1, 1000, 16, 8000, "ima4")),
                               Ssnd(Bytes(2 * 34 + 10))})),
         -1, 512},
        {"cut off inside the data",
         Cat({Text("FORM"), Be(2046, 4), Text("AIFF"), Comm(AiffComm(1, 1000, 16, 8000)),
              ChunkWithSize(kBe, "SSND", 2008, Cat({Be(0, 4), Be(0, 4), kFourSamples}))}),
         -1, 16},
        {"file length unknown: the SSND size bounds it",
         FormAiff("AIFF", Cat({Comm(AiffComm(1, 1000, 16, 8000)), Ssnd(kFourSamples)})), 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t length =
            c.byteLength < 0 ? static_cast<std::int64_t>(c.file.size()) : c.byteLength;
        ReaderOver<AiffRead> open(c.file, length);
        EXPECT_EQ(open.reader->DataLength(), c.dataLength);
        // Whole frames only: a piece of a frame at the end is no sound to list.
        const auto channels = static_cast<std::size_t>(open.reader->Channels());
        const std::size_t frames = ReadAll(*open.reader).size() / channels;
        // For the stereo case: 3 frames times 2 channels times 4 bytes is 24, the DataLength
        // expected.
        EXPECT_EQ(static_cast<std::int64_t>(frames * channels * 4), c.dataLength);
    }
}

TEST(AiffReadTest, Ima4PacketsDecodeAsTheDecoderDoes) {
    Bytes packets;
    // Six 34-byte packets: two header bytes that change with p, then 32 data bytes, so no two
    // packets are alike.
    for (int p = 0; p < 6; ++p) {
        packets.push_back(static_cast<std::uint8_t>(p * 16));
        packets.push_back(static_cast<std::uint8_t>(20 + p));
        for (int i = 0; i < 32; ++i) {
            packets.push_back(static_cast<std::uint8_t>(i * 37 + p));
        }
    }
    const Bytes file =
        FormAiff("AIFC", Cat({Fver(), Comm(AiffComm(2, 3, 16, 8000, "ima4")), Ssnd(packets)}));
    ReaderOver<AiffRead> open(file, static_cast<std::int64_t>(file.size()));
    // The reader reports the 4 bits of an ADPCM sample, not the 16 given in COMM.
    EXPECT_EQ(open.reader->BitsPerSample(), 4);
    const std::vector<float> samples = ReadAll(*open.reader, 100);
    ByteSource source(packets);
    // The reference decodes the same bytes with the codec directly for two channels; 384 samples
    // is six packets of 64.
    DecompressImaAdpcmApple decoder(&source, 2);
    std::vector<float> expected(384);
    ASSERT_EQ(decoder.GetSamples(expected.data(), 384), 384);
    EXPECT_EQ(samples, expected);
    // Seeking inside the second packet group reads on as a sequential read does.
    ASSERT_TRUE(open.reader->Seek(200));
    const std::vector<float> rest = ReadAll(*open.reader, 50);
    EXPECT_EQ(rest, std::vector<float>(expected.begin() + 200, expected.end()));
}

TEST(AiffReadTest, DecodesWhatSoxWrites) {
    TempFolder folder;
    for (int channels : {1, 2}) {
        WriteFileBytes(folder.Path("in.raw"), Int16Bytes(TestSignal(3001, channels)));
        for (const char* target : {"-b 8 x.aiff", "-b 16 x.aiff", "-b 24 x.aiff", "-b 16 x.aifc"}) {
            SCOPED_TRACE(std::string(target) + " " + std::to_string(channels));
            // For "-b 16 x.aifc", substr(6) gives the file name x.aifc and substr(0, 5) gives the
            // sox option -b 16.
            const std::string path = folder.Path(std::string(target).substr(6));
            ASSERT_TRUE(RunSox("-t raw -r 11025 -e signed-integer -b 16 -c " +
                               std::to_string(channels) + " " + folder.Path("in.raw") + " " +
                               std::string(target).substr(0, 5) + " " + path));
            const std::vector<float> expected = SoxFloats(path);
            // 3001 frames times the channels are the samples expected; DataLength is then four
            // bytes for each of them.
            ASSERT_EQ(expected.size(), 3001u * channels);
            const Bytes file = ReadFileBytes(path);
            ReaderOver<AiffRead> open(file, static_cast<std::int64_t>(file.size()));
            EXPECT_EQ(open.reader->SamplingRate(), 11025);
            EXPECT_EQ(open.reader->DataLength(), 3001 * channels * 4);
            // The reader's floats must equal sox's own decoding exactly, for every sample size and
            // for both forms.
            EXPECT_EQ(ReadAll(*open.reader, 333), expected);
        }
    }
}

// 32 bits is what sox writes by default from a float source: the file is refused for its
// sample size, in both forms, not for a compression it does not have.
TEST(AiffReadTest, ThirtyTwoBitFilesOfSoxAreRefusedForTheirSampleSize) {
    TempFolder folder;
    for (const char* name : {"8000-1-32.aiff", "8000-1-32.aifc"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.Path(name);
        ASSERT_TRUE(RunSox("-n -r 8000 -c 1 -b 32 " + path + " synth 0.1 sine 440"));
        const Bytes file = ReadFileBytes(path);
        try {
            ReaderOver<AiffRead> open(file, static_cast<std::int64_t>(file.size()));
            ADD_FAILURE() << "opened";
        } catch (const SoundError& e) {
            EXPECT_EQ(std::string(e.what()), "32-bit samples in an AIFF file are not supported");
            EXPECT_TRUE(e.unsupported);
        }
    }
}

struct AiffWriterCase {
    int code;
    int bits;
    const char* compression; // nullptr: AIFF
    const char* name;        // of the compression, in AIFF-C's COMM chunk
};

TEST(AiffWriteTest, RoundTripsEveryCode) {
    const AiffWriterCase cases[] = {
        {CompressionMuLaw, 8, "ulaw", "CCITT G.711 u-law"},
        {CompressionALaw, 8, "alaw", "CCITT G.711 A-law"},
        {CompressionPcm8, 8, nullptr, nullptr},
        {CompressionPcm16, 16, nullptr, nullptr},
        {CompressionPcm24, 24, nullptr, nullptr},
    };
    constexpr int kFrames = 1001;
    AudioChunkList tags;
    tags.SetItem(ItemTitle, "Rain\0\0", 6); // trailing NULs are dropped: size 4, no pad
    tags.SetItem(ItemArtist, "Rainy", 5);   // odd: size 6, a space at the end
    tags.SetItem(ItemGenre, "Jazz", 4);     // no AIFF text id
    tags.SetForeignChunk(FileFormatWave, 0x44495350, "disp", 4); // a WAVE chunk stays out
    TempFolder folder;
    for (const AiffWriterCase& c : cases) {
        for (int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(channels));
            const std::vector<float> input = TestFloats(kFrames, channels);
            std::ostringstream out;
            {
                // The writer is scoped so that its destruction completes the file before out is
                // read.
                AiffWrite writer(out, kFrames, channels, 22050, c.code, &tags);
                ASSERT_EQ(writer.PutSamples(input.data(), static_cast<int>(input.size())),
                          static_cast<int>(input.size()));
            }
            const std::string text = out.str();
            const Bytes file(text.begin(), text.end());
            // For 24-bit mono: 3 times 1001 times 1 is 3003 bytes, which is odd, so one pad byte
            // follows the samples and the FORM size counts it.
            const std::uint32_t dataBytes = c.bits / 8 * kFrames * channels;
            const Bytes texts =
                Cat({Chunk(kBe, "NAME", Text("Rain")), Chunk(kBe, "AUTH", Text("Rainy "))});
            // AIFF-C's COMM chunk ends in the compression's name, a Pascal string (of even
            // length here, so without a pad byte).
            const Bytes comm =
                c.compression
                    ? Cat({AiffComm(channels, kFrames, c.bits, 22050, c.compression),
                           Be(static_cast<std::uint32_t>(std::strlen(c.name)), 1), Text(c.name)})
                    : AiffComm(channels, kFrames, c.bits, 22050);
            // SSND's size counts its offset and block-size fields, eight bytes, as well as the
            // samples; the writer sets both fields to 0.
            const Bytes form = Cat({
                Text(c.compression ? "AIFC" : "AIFF"),
                c.compression ? Fver() : Bytes{},
                Comm(comm),
                texts,
                Text("SSND"),
                Be(dataBytes + 8, 4),
                Be(0, 4),
                Be(0, 4),
            });
            // The FORM size covers everything after its own size field: the form type, the chunks,
            // the samples and any pad byte.
            const Bytes header = Cat({
                Text("FORM"),
                Be(static_cast<std::uint32_t>(form.size()) + dataBytes + (dataBytes & 1), 4),
                form,
            });
            ASSERT_EQ(file.size(), header.size() + dataBytes + (dataBytes & 1));
            EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(header.size())), header);

            ReaderOver<AiffRead> open(file, static_cast<std::int64_t>(file.size()));
            EXPECT_EQ(open.reader->CompressionKind(), c.code);
            EXPECT_EQ(ItemText(*open.reader, ItemTitle), std::string("Rain\0", 5));
            EXPECT_EQ(ItemText(*open.reader, ItemArtist), std::string("Rainy \0", 7));
            const std::vector<float> output = ReadAll(*open.reader);
            ASSERT_EQ(output.size(), input.size());
            // PCM is allowed one step of its sample size (1/128, 1/32768, or a small margin for 24
            // bits). The G.711 codes are allowed a sixteenth of the sample's size plus 64 steps of
            // 16 bits.
            const float step = c.bits == 8 ? 1.0f / 128 : c.bits == 16 ? 1.0f / 32768 : 1e-6f;
            for (std::size_t i = 0; i < input.size(); ++i) {
                const float tolerance =
                    c.compression ? std::fabs(input[i]) / 16 + 64.0f / 32768 : step;
                ASSERT_NEAR(output[i], input[i], tolerance) << i;
            }
            // sox reads the plain AIFF files the same way, without a warning (it reads no
            // G.711 AIFF-C; the next test has another reader for those).
            if (c.compression == nullptr) {
                const std::string path = folder.Path("w.aiff");
                WriteFileBytes(path, file);
                // An empty result means sox printed nothing while reading the file.
                EXPECT_EQ(SoxReadMessages(path), "");
                EXPECT_EQ(SoxFloats(path), output);
            }
        }
    }
}

// Python's aifc module reads AIFF-C as its layout defines it: it refuses a COMM chunk without
// the compression's name, and decodes both laws to 16-bit samples.
TEST(AiffWriteTest, G711FilesAreReadByAReaderThatFollowsTheLayout) {
    const std::string python = "/usr/bin/python3 -W ignore";
    // The test is skipped rather than failed where python3 or its aifc and audioop modules are
    // missing.
    if (CommandOutput(python + " -c 'import aifc, audioop; print(1)'") != "1\n")
        GTEST_SKIP() << "no Python with the aifc module to read the files";
    // The script writes the decoded frames to its second argument and prints the compression type,
    // name, channels, sample width, rate and frame count on one line.
    const std::string script =
        "import aifc, sys\n"
        "a = aifc.open(sys.argv[1])\n"
        "open(sys.argv[2], 'wb').write(a.readframes(a.getnframes()))\n"
        "print(a.getcomptype().decode(), a.getcompname().decode(), a.getnchannels(),\n"
        "      a.getsampwidth(), a.getframerate(), a.getnframes())\n";
    TempFolder folder;
    WriteFileBytes(folder.Path("read.py"), Bytes(script.begin(), script.end()));
    const struct {
        int code;
        const char* expected;
    } cases[] = {
        {CompressionMuLaw, "ulaw CCITT G.711 u-law 2 2 11025 777\n"},
        {CompressionALaw, "alaw CCITT G.711 A-law 2 2 11025 777\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::vector<float> input = TestFloats(777, 2);
        const std::string path = folder.Path("11025-2.aifc");
        {
            std::ofstream out(path, std::ios::binary);
            AiffWrite writer(out, 777, 2, 11025, c.code, nullptr);
            ASSERT_EQ(writer.PutSamples(input.data(), static_cast<int>(input.size())),
                      static_cast<int>(input.size()));
        }
        // The expected line's sample width of 2 is aifc decoding either law to 16 bits; 777 is the
        // frame count that COMM declares.
        ASSERT_EQ(CommandOutput(python + " " + folder.Path("read.py") + " " + path + " " +
                                folder.Path("out.raw")),
                  c.expected);
        // Its samples are ours.
        const Bytes file = ReadFileBytes(path);
        ReaderOver<AiffRead> open(file, static_cast<std::int64_t>(file.size()));
        const std::vector<float> ours = ReadAll(*open.reader);
        const Bytes raw = ReadFileBytes(folder.Path("out.raw"));
        ASSERT_EQ(raw.size(), ours.size() * 2);
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // aifc's frames are little-endian 16-bit; each one must equal our float times 32768,
            // so the two decoders agree on every sample.
            const auto theirs = static_cast<std::int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
            ASSERT_EQ(theirs, static_cast<int>(ours[i] * 32768.0f)) << i;
        }
    }
}

TEST(AiffWriteTest, PadsOddDataAndRefusesCodesWithoutAnEncoder) {
    for (int code : {CompressionPcm8, CompressionPcm24}) {
        std::ostringstream out;
        {
            // Five frames are declared but only two samples are given; the other three are silence
            // on completion, as the read-back 0, 0, 0 shows.
            AiffWrite writer(out, 5, 1, 8000, code, nullptr);
            const float half[2] = {0.5f, 0.5f};
            writer.PutSamples(half, 2);
        }
        const std::string text = out.str();
        const Bytes file(text.begin(), text.end());
        // 8-bit needs 5 bytes and 24-bit needs 3 times 5, 15; both are odd, so a zero pad byte
        // ends the file.
        const std::size_t dataBytes = code == CompressionPcm8 ? 5 : 15;
        // 54 bytes of header: 12 for FORM, its size and AIFF, 26 for COMM, and 16 for SSND's id,
        // size, offset and block size.
        ASSERT_EQ(file.size(), 54 + dataBytes + 1);
        EXPECT_EQ(file.back(), 0);
        ReaderOver<AiffRead> open(file, static_cast<std::int64_t>(file.size()));
        EXPECT_EQ(ReadAll(*open.reader), (std::vector<float>{0.5f, 0.5f, 0, 0, 0}));
    }
    // These codes have no AIFF encoder; the constructor throws before writing anything, which
    // leaves out empty.
    for (int code : {0, 7, 8, 19, 20}) {
        std::ostringstream out;
        try {
            AiffWrite writer(out, 10, 1, 8000, code, nullptr);
            ADD_FAILURE() << code;
        } catch (const SoundError& e) {
            EXPECT_EQ(std::string(e.what()), "Compression type not supported for output");
        }
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(AiffReadTest, MalformedInputEndsInAnErrorOrACleanRead) {
    QuietDiagnostics quiet;
    TempFolder folder;
    WriteFileBytes(folder.Path("in.raw"), Int16Bytes(TestSignal(500, 2)));
    std::vector<Bytes> seeds;
    for (const char* target : {"-b 16 s.aiff", "-b 8 s.aiff", "-b 24 s.aifc"}) {
        const std::string path = folder.Path(std::string(target).substr(6));
        ASSERT_TRUE(RunSox("-t raw -r 8000 -e signed-integer -b 16 -c 2 " + folder.Path("in.raw") +
                           " " + std::string(target).substr(0, 5) + " " + path));
        seeds.push_back(ReadFileBytes(path));
    }
    AudioChunkList tags;
    tags.SetItem(ItemTitle, "abc", 3);
    tags.SetItem(ItemComment, "comment", 7);
    std::ostringstream out;
    { AiffWrite writer(out, 300, 2, 8000, CompressionMuLaw, &tags); }
    const std::string written = out.str();
    seeds.emplace_back(written.begin(), written.end());
    // An ima4 seed of four 34-byte packets, so that ADPCM decoding also meets mutated bytes.
    seeds.push_back(FormAiff(
        "AIFC", Cat({Fver(), Comm(AiffComm(2, 2, 16, 8000, "ima4")), Ssnd(Bytes(4 * 34, 0x11))})));
    int opened = 0;
    // Each mutation must either throw SoundError or open, read, seek and read again; any other
    // exception or a crash fails the test.
    ForEachMutation(seeds, 3000, [&](const Bytes& bytes) {
        try {
            ReaderOver<AiffRead> open(bytes, static_cast<std::int64_t>(bytes.size()));
            ReadAll(*open.reader);
            open.reader->Seek(3);
            ReadAll(*open.reader);
            ++opened;
        } catch (const SoundError&) {
        }
    });
    // More than 1000 opens keep the run from passing with every mutation refused at the header.
    EXPECT_GT(opened, 1000);
}

} // namespace
