/*
 * Checks both G.711 laws three ways. Table entries are scaled back to 16-bit integers and compared
 * with fixed values. Encoding is checked against decoding over every code and every 16-bit input.
 * Raw files are run through sox, so both the decoder and the compressors must match its bytes
 * exactly. Each compressor writes into a ByteSink, and the test checks how it stops when that sink
 * is full.
 */
#include "audio/codecs/g711.h"
#include "audio/codecs/pcm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/byte_stages.h"
#include "tests/support/sox_files.h"

namespace {

// Scales a table entry by 32768 and truncates toward zero, so an entry of 8/32768 gives 8.
int Decoded(const float* table, int byte) {
    return static_cast<int>(table[byte] * 32768.0f);
}

// Spot checks at both ends and near zero: the two mu-law zero codes, the largest magnitudes (32124
// for mu-law, 32256 for A-law) and the smallest non-zero steps of 8.
TEST(G711Test, TablesFollowThePublishedLaws) {
    const float* mu = MuLawTable();
    const float* a = ALawTable();
    EXPECT_EQ(Decoded(mu, 0xFF), 0);
    EXPECT_EQ(Decoded(mu, 0x7F), 0);
    EXPECT_EQ(Decoded(mu, 0x00), -32124);
    EXPECT_EQ(Decoded(mu, 0x80), 32124);
    EXPECT_EQ(Decoded(mu, 0xFE), 8);
    EXPECT_EQ(Decoded(mu, 0x7E), -8);
    EXPECT_EQ(Decoded(a, 0xD5), 8);
    EXPECT_EQ(Decoded(a, 0x55), -8);
    EXPECT_EQ(Decoded(a, 0xAA), 32256);
    EXPECT_EQ(Decoded(a, 0x2A), -32256);
}

TEST(G711Test, EncodersInvertTheirTables) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // Every one of the 256 A-law codes, decoded and then encoded again, must come back as
        // itself.
        EXPECT_EQ(LinearToALaw(Decoded(ALawTable(), b)), b);
        // Mu-law has two zeros; a zero is written as the positive one.
        EXPECT_EQ(LinearToMuLaw(Decoded(MuLawTable(), b)), b == 0x7F ? 0xFF : b);
    }
    // Full-scale inputs saturate to the codes that the first test decodes to plus or minus 32124
    // and 32256.
    EXPECT_EQ(LinearToMuLaw(32767), 0x80);
    EXPECT_EQ(LinearToMuLaw(-32768), 0x00);
    EXPECT_EQ(LinearToALaw(32767), 0xAA);
    EXPECT_EQ(LinearToALaw(-32768), 0x2A);
    // Every 16-bit value comes back within its quantisation step and with its sign.
    for (int s = -32768; s <= 32767; ++s) {
        const int mu = Decoded(MuLawTable(), LinearToMuLaw(s));
        const int a = Decoded(ALawTable(), LinearToALaw(s));
        // The allowed error grows with magnitude: at s = 1000 it is 1000/16 + 16 = 78, and at s =
        // 0 it is 16.
        const int step = std::abs(s) / 16 + 16;
        ASSERT_LE(std::abs(mu - s), step) << s;
        // A-law's largest code decodes to 32256, so inputs from 32256 up to 32767 get 512 more
        // room.
        ASSERT_LE(std::abs(a - s), step + (std::abs(s) >= 32256 ? 512 : 0)) << s;
        // A decoded zero passes for either sign; any other value must share the input's sign, so s
        // = 1 may come back as 0 but not as -8.
        ASSERT_TRUE(mu == 0 || (mu > 0) == (s > 0)) << s;
    }
}

// Files of either law are exchanged with every other program: our decoding of each byte
// must be sox's, bit for bit.
TEST(G711Test, BothLawsDecodeEveryByteAsSoxDoes) {
    TempFolder folder;
    std::vector<std::uint8_t> everyByte(256);
    for (int b = 0; b < 256; ++b) {
        everyByte[b] = static_cast<std::uint8_t>(b);
    }
    // All 256 codes go into one raw file, which sox decodes to signed 16-bit samples as the
    // reference.
    WriteFileBytes(folder.Path("bytes.raw"), everyByte);
    const std::pair<const char*, const float*> laws[] = {{"mu-law", MuLawTable()},
                                                         {"a-law", ALawTable()}};
    for (const auto& [soxName, table] : laws) {
        SCOPED_TRACE(soxName);
        ASSERT_TRUE(RunSox("-t raw -r 8000 -c 1 -e " + std::string(soxName) + " " +
                           folder.Path("bytes.raw") + " -t raw -e signed-integer -b 16 " +
                           folder.Path("out.raw")));
        const auto expected = Int16Samples(ReadFileBytes(folder.Path("out.raw")));
        ASSERT_EQ(expected.size(), 256u);
        ByteSource source(everyByte, 100);
        G711Decompressor decoder(&source, table);
        std::vector<float> decoded(256);
        // The decompressor must hand over all 256 samples in a single call.
        ASSERT_EQ(decoder.GetSamples(decoded.data(), 256), 256);
        for (int b = 0; b < 256; ++b) {
            // Truncated to an integer the same way as Decoded, so a one-step difference fails.
            EXPECT_EQ(static_cast<int>(decoded[b] * 32768.0f), expected[b]) << "byte " << b;
        }
    }
}

// A file of either law we write must hold the bytes another program writes for the same
// sound, without dither: both laws round the 16-bit value to the bits they keep.
TEST(G711Test, BothLawsEncodeEvery16BitValueAsSoxDoes) {
    TempFolder folder;
    std::vector<std::int16_t> ramp;
    std::vector<float> floats;
    // A ramp over all 65536 values, with the float form s/32768, so -32768 becomes exactly -1.0.
    for (int s = -32768; s <= 32767; ++s) {
        ramp.push_back(static_cast<std::int16_t>(s));
        floats.push_back(static_cast<float>(s) / 32768.0f);
    }
    WriteFileBytes(folder.Path("ramp.raw"), Int16Bytes(ramp));
    ByteSink muSink, aSink;
    CompressG711MuLaw mu(&muSink);
    CompressG711ALaw a(&aSink);
    const struct {
        const char* soxName;
        AbstractCompressor* encoder;
        const ByteSink* sink;
    } laws[] = {{"mu-law", &mu, &muSink}, {"a-law", &a, &aSink}};
    for (const auto& law : laws) {
        SCOPED_TRACE(law.soxName);
        ASSERT_TRUE(RunSox("-t raw -r 8000 -c 1 -e signed-integer -b 16 " +
                           folder.Path("ramp.raw") + " -t raw -e " + law.soxName + " " +
                           folder.Path("enc.raw")));
        const auto expected = ReadFileBytes(folder.Path("enc.raw"));
        ASSERT_EQ(expected.size(), ramp.size());
        ASSERT_EQ(law.encoder->PutSamples(floats.data(), static_cast<int>(floats.size())),
                  static_cast<int>(floats.size()));
        ASSERT_EQ(law.sink->bytes.size(), expected.size());
        int differing = 0;
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            // Only the first five mismatches are printed, but differing still counts every one, so
            // the check after the loop catches them all.
            if (law.sink->bytes[i] != expected[i] && differing++ < 5)
                ADD_FAILURE() << "value " << ramp[i] << ": " << int(law.sink->bytes[i])
                              << " where sox writes " << int(expected[i]);
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(G711Test, CompressorsWriteRunsAndStopWhenTheWriterDoes) {
    std::vector<float> input(10000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A sawtooth from -1.0 to 1.0 in steps of 0.001 that repeats every 2001 samples: i = 0
        // gives -1.0 and i = 2000 gives 1.0.
        input[i] = static_cast<float>(static_cast<int>(i % 2001) - 1000) / 1000.0f;
    }
    ByteSink sink;
    CompressG711MuLaw mu(&sink);
    EXPECT_EQ(mu.BitsPerSample(), 0);
    ASSERT_EQ(mu.PutSamples(input.data(), 10000), 10000);
    ASSERT_EQ(sink.bytes.size(), 10000u);
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Each byte must equal the scalar encoder applied to Pcm16Value of the input.
        ASSERT_EQ(sink.bytes[i], LinearToMuLaw(Pcm16Value(input[i]))) << i;
    }
    // A sink with room for 5000 bytes: PutSamples reports the 5000 samples it got written rather
    // than failing.
    ByteSink small(5000);
    CompressG711ALaw a(&small);
    EXPECT_EQ(a.PutSamples(input.data(), 10000), 5000);
}

TEST(G711Test, TablesAreBuiltOnceAcrossThreads) {
    std::vector<const float*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Even-numbered threads fetch the A-law table and odd-numbered threads the mu-law table,
        // all at the same time.
        threads.emplace_back([&seen, i] { seen[i] = i % 2 ? MuLawTable() : ALawTable(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each pointer must equal the one a later call returns, so every thread saw the same table
        // for its law.
        EXPECT_EQ(seen[i], i % 2 ? MuLawTable() : ALawTable());
    }
}

} // namespace
