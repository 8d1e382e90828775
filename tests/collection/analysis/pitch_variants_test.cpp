/*
 * Tests the building of pitch variants: one SoundVariantObj per pitch shift in halftones, with a
 * sample rate, duration, key, tempo, signature and a summary of five bytes per point. MonoSound
 * puts a fixed drifting tone into a one-track CAP_SampleMixer. AudioFileUtil::BuildPitchVariants
 * turns that mixer and a SoundFileObj into a vector of variants, one per shift, in order from the
 * first shift of the range that the mode selects. BruteForceSummary recomputes each summary
 * directly from the samples. The remaining tests check counts, rates, durations, key and tempo
 * shifting, a rate the analyzer refuses, and the progress callback and its stop.
 */
#include "collection/analysis/pitch_variants.h"

#include <climits>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/engine/sample_mixer.h"
#include "audio/general_helpers.h"
#include "audio/sound_signature.h"
#include "collection/analysis/waveform_summary.h"
#include "collection/audio_file_util.h"
#include "collection/sound_file.h"

namespace {

// A tone whose loudness and pitch drift, with a little noise and a silent stretch, so that
// neighbouring summary points differ in height and colour.
std::vector<float> DriftingTone(int rate, double seconds) {
    // Rounded, not truncated: 22050 Hz for 6.03 s is 132961.5 frames, which gives 132962.
    const auto frames = static_cast<std::size_t>(std::llround(rate * seconds));
    std::vector<float> samples(frames);
    std::uint32_t noise = 12345;
    double phase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The frequency rises linearly from 200 Hz at the start to 1100 Hz at the end;
        // accumulating the phase keeps the waveform continuous while the frequency changes.
        phase += 2.0 * M_PI * (200.0 + 900.0 * t / seconds) / rate;
        // A linear congruential step from a constant seed, so every call yields the same noise and
        // the expected bytes are repeatable.
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits are scaled into [0, 1), then centred and scaled to within ±0.05.
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.1;
        // Silent from 0.8 s to 1.0 s; elsewhere the level follows |sin(3t)| between 0.2 and 0.9,
        // so that summary heights vary from point to point.
        const double loudness = (t > 0.8 && t < 1.0) ? 0.0 : 0.2 + 0.7 * std::fabs(std::sin(t * 3));
        // No hiss is added where the level is zero, so the silent stretch holds exactly zero.
        samples[i] = static_cast<float>(loudness * std::sin(phase) + (loudness > 0 ? hiss : 0));
    }
    return samples;
}

// The samples stay in the object so that tests can compare against them after the mixer has stored
// them.
struct MonoSound {
    std::vector<float> samples;
    CAP_SampleMixer mixer;
    MonoSound(int rate, double seconds)
        : samples(DriftingTone(rate, seconds)), mixer(1, rate, true) {
        mixer.WriteFrames(samples.data(), static_cast<int>(samples.size()), 0);
        // Compared with what the track holds, whatever its write did to the values.
        mixer.Track(0)->ReadFrames(samples.data(), static_cast<int>(samples.size()), 0);
    }
};

// The summary computed straight from the sample array, block by block.
std::vector<unsigned char> BruteForceSummary(const std::vector<float>& samples, int rate,
                                             double seconds, int shift) {
    const double ratio = HalftonesToRatio(shift);
    // Ten points per second of shifted playback, rounded up by the 0.99999 bias and capped at 100;
    // 6.03 s unshifted gives trunc(60.3 + 0.99999) = 61 points.
    const int points = std::min(100, static_cast<int>(std::trunc(seconds * 10 / ratio + 0.99999)));
    // Source frames per point: 2205 at 22050 Hz unshifted, and 4410 an octave up, where the ratio
    // is 2.
    const double perPoint = rate * ratio / 10;
    // The rate at which the shifted sound plays; each block's signature analyzer is created at
    // this rate.
    const int analysisRate = static_cast<int>(std::lround(rate * ratio));
    std::vector<unsigned char> bytes;
    for (int j = 1; j <= points; ++j) {
        // Both bounds are rounded from the same fractional step, so neighbouring blocks meet with
        // no gap or overlap; the end is clipped to the number of samples, so the last block can be
        // short.
        const auto begin = static_cast<std::size_t>(std::llround((j - 1) * perPoint));
        const auto end =
            std::min(samples.size(), static_cast<std::size_t>(std::llround(j * perPoint)));
        // The extremes start reversed, so the first sample of the block sets both.
        float lo = 1.0f;
        float hi = -1.0f;
        // A new analyzer for each block, so each point's colour reflects only its own samples.
        SignatureAnalyzerPtr analyzer(CreateSignatureAnalyzer(analysisRate));
        for (std::size_t i = begin; i < end; ++i) {
            lo = std::min(lo, samples[i]);
            hi = std::max(hi, samples[i]);
            AddSignatureSample(analyzer.get(), QuantizeSignatureSample(samples[i]));
        }
        SoundSignature signature{};
        FinishSignature(analyzer.get(), &signature);
        std::uint8_t rgb[3];
        SignatureToColor(&signature, rgb);
        // Maps a sample to a byte: -1 gives 0, 0 gives 128, and 1 gives 256, which is clamped to
        // 255.
        const auto level = [](float x) {
            return static_cast<unsigned char>(
                std::clamp(std::trunc(128.0 * (1.0 + x)), 0.0, 255.0));
        };
        // Each point is five bytes: lowest level, highest level, then the red, green and blue of
        // its signature colour.
        bytes.insert(bytes.end(), {level(lo), level(hi), rgb[0], rgb[1], rgb[2]});
    }
    return bytes;
}

TEST(PitchVariants, SummariesAndSignaturesMatchAStraightPassOverTheSamples) {
    MonoSound sound(22050, 6.03); // longer than the summaries of the lower shifts cover
    SoundFileObj file;
    file.signature.bytes[0] = 77; // the unshifted variant takes the record's own signature
    std::vector<SoundVariantObj> variants;
    ASSERT_TRUE(
        AudioFileUtil::BuildPitchVariants(sound.mixer, file, variants, 2, nullptr, nullptr));
    int lowest = 0;
    int highest = 0;
    sound.mixer.GetPitchRange(lowest, highest);
    ASSERT_EQ(variants.size(), static_cast<std::size_t>(highest - lowest + 1));

    for (int shift : {lowest, -7, -1, 0, 5, highest}) {
        SCOPED_TRACE(shift);
        // The variants are stored in order of shift, beginning at lowest, so the index is shift -
        // lowest.
        const SoundVariantObj& variant = variants[static_cast<std::size_t>(shift - lowest)];
        EXPECT_EQ(variant.data, BruteForceSummary(sound.samples, 22050, 6.03, shift));
        if (shift == 0) {
            EXPECT_EQ(0, std::memcmp(variant.signature.bytes, file.signature.bytes, 16));
            continue;
        }
        // Every other shift takes the signature of the whole track, analysed at the shifted rate.
        SoundSignature whole{};
        const int rate = static_cast<int>(std::lround(22050 * HalftonesToRatio(shift)));
        ComputeSignatureOfFrames(sound.samples.data(), 0,
                                 static_cast<std::int64_t>(sound.samples.size()), 1, rate, 0.0f,
                                 &whole, nullptr);
        EXPECT_EQ(0, std::memcmp(variant.signature.bytes, whole.bytes, 16));
    }
    // The points really differ: a summary of identical points would pass the checks above
    // only if the brute force shared the fault.
    const std::vector<unsigned char>& base = variants[static_cast<std::size_t>(-lowest)].data;
    // Compares point 0 with point 12, 1.2 s into the unshifted sound.
    EXPECT_NE(0, std::memcmp(base.data(), base.data() + 5 * 12, 5));
}

// One table row: a sound, a mode, the number of variants expected, and for one shift its expected
// rate, duration in milliseconds and number of points.
struct RangeCase {
    const char* name;
    int rate;
    double seconds;
    int mode;
    int expectedCount;
    int shift; // the variant checked
    int expectedRate;
    int expectedDuration;
    int expectedPoints;
};

TEST(PitchVariants, RangesRatesDurationsAndPointCounts) {
    // An octave up at 44100 Hz for 2.5 s gives 88200 Hz, 1250 ms and trunc(12.5 + 0.99999) = 13
    // points. 30 s would give 300 points and is capped at 100. At 48000 Hz for 0.3 s, an octave up
    // gives 96000 Hz, 150 ms and 2 points.
    const RangeCase cases[] = {
        {"one variant in mode 0", 44100, 2.5, 0, 1, 0, 44100, 2500, 25},
        {"an octave up", 44100, 2.5, 1, 25, 12, 88200, 1250, 13},
        {"an octave down", 44100, 2.5, 1, 25, -12, 22050, 5000, 50},
        {"whole range, lowest", 44100, 2.5, 7, 43, -29, 8259, 13348, 100},
        {"whole range, highest", 44100, 2.5, -1, 43, 13, 93445, 1180, 12},
        {"mode 1 clamps to the table", 48000, 0.3, 1, 25, 12, 96000, 150, 2},
        {"the cap of 100 points", 44100, 30.0, 0, 1, 0, 44100, 30000, 100},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MonoSound sound(c.rate, c.seconds);
        SoundFileObj file;
        std::vector<SoundVariantObj> variants;
        ASSERT_TRUE(AudioFileUtil::BuildPitchVariants(sound.mixer, file, variants, c.mode, nullptr,
                                                      nullptr));
        ASSERT_EQ(static_cast<int>(variants.size()), c.expectedCount);
        int lowest = 0;
        int highest = 0;
        sound.mixer.GetPitchRange(lowest, highest);
        // The index of the first variant for each mode: mode 0 holds only shift 0, mode 1 starts
        // at -12 unless the range starts higher, and the other modes start at the lowest shift;
        // the rows expect 25 variants for mode 1 and 43 for the whole range.
        const int first = c.mode == 0 ? 0 : c.mode == 1 ? std::max(lowest, -12) : lowest;
        const SoundVariantObj& v = variants[static_cast<std::size_t>(c.shift - first)];
        EXPECT_EQ(v.sampleRate, c.expectedRate);
        EXPECT_EQ(v.duration, c.expectedDuration);
        // The summary length is five bytes times the number of points.
        EXPECT_EQ(v.DataLength(), 5 * c.expectedPoints);
    }
}

TEST(PitchVariants, KeyAndTempoFollowTheShift) {
    struct Case {
        int key, bpm, shift, expectedKey, expectedBpm;
    } const cases[] = {
        {12, 120, 1, 1, 127},  // G# up a semitone is A
        {1, 120, -1, 12, 113}, // A down a semitone is G#
        {4, 120, 12, 4, 240},  // an octave keeps the key, doubles the tempo
        {4, 120, -12, 4, 60},  {5, 90, -29, 12, 17}, {13, -1, 7, 13, -1}, // unknown stays unknown
        {0, 0, 3, 13, -1}, // out-of-range values count as unknown
        {4, INT_MAX, 12, 4, INT_MAX}, // the fastest tempo stays the fastest, never wraps
    };
    // Keys run from 1 to 12 and wrap: key 5 shifted by -29 gives 12. The tempo is scaled by the
    // ratio and rounded: 120 × 2^(1/12) ≈ 127.1 gives 127, and 90 × 2^(-29/12) ≈ 16.9 gives 17.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " shift " << c.shift);
        EXPECT_EQ(ShiftedKey(c.key, c.shift), c.expectedKey);
        EXPECT_EQ(ShiftedBpm(c.bpm, HalftonesToRatio(c.shift)), c.expectedBpm);
    }
    // The record's id, key and tempo reach every variant.
    MonoSound sound(44100, 0.2);
    SoundFileObj file;
    file.fileId = 31;
    file.key = 12;
    file.bpm = 120;
    std::vector<SoundVariantObj> variants;
    ASSERT_TRUE(
        AudioFileUtil::BuildPitchVariants(sound.mixer, file, variants, 1, nullptr, nullptr));
    // Mode 1 holds shifts -12 to 12, so index 13 is one semitone up (key 12 becomes 1) and index
    // 24 is an octave up (120 becomes 240).
    ASSERT_EQ(variants.size(), 25u);
    EXPECT_EQ(variants[13].key, 1);
    EXPECT_EQ(variants[24].bpm, 240);
    for (const SoundVariantObj& v : variants)
        EXPECT_EQ(v.fileId, 31);
}

TEST(PitchVariants, ARateTheAnalyzerRefusesLeavesAnInvalidSignatureAndBlackPoints) {
    MonoSound sound(11025, 0.4);
    // The variants are built directly from the track, for the single shift -12.
    VariantSource source{sound.mixer.Track(0), 11025, sound.mixer.duration};
    SoundFileObj file;
    std::vector<SoundVariantObj> variants;
    ASSERT_TRUE(BuildVariantsOfSource(source, -12, -12, file, variants, nullptr, nullptr));
    ASSERT_EQ(variants.size(), 1u);
    const SoundVariantObj& v = variants[0];
    // 11025 Hz at -12 is 5512.5 Hz, which rounds to 5513.
    EXPECT_EQ(v.sampleRate, 5513);
    // Comparing a signature with itself gives -1 here, which marks it as invalid.
    EXPECT_EQ(CompareSignatures(&v.signature, &v.signature), -1.0f);
    for (unsigned char byte : v.signature.bytes)
        EXPECT_EQ(byte, 0);
    // At ratio 0.5, 0.4 s makes trunc(8 + 0.99999) = 8 points, which is 40 bytes.
    ASSERT_EQ(v.DataLength(), 40);
    for (int p = 0; p < 8; ++p) {
        EXPECT_LT(v.data[5 * p], v.data[5 * p + 1]); // heights are still measured
        // All three colour bytes are zero, because no valid signature gives them a colour.
        EXPECT_EQ(v.data[5 * p + 2] | v.data[5 * p + 3] | v.data[5 * p + 4], 0);
    }
}

// A progress callback that records every percentage and checks its text; user carries the Reports
// object through the build.
struct Reports {
    std::vector<int> percents;
    // Large enough that the default never asks for a stop.
    int stopAfter = 1 << 30;
    static bool Take(void* user, const char* text, int percent) {
        auto* self = static_cast<Reports*>(user);
        EXPECT_STREQ(text, "Indexing: ");
        self->percents.push_back(percent);
        // Returns false once stopAfter reports have arrived; with 4, the first three calls return
        // true and the fourth returns false.
        return static_cast<int>(self->percents.size()) < self->stopAfter;
    }
};

TEST(PitchVariants, ProgressRunsToAHundredAndAStopKeepsWhatWasBuilt) {
    MonoSound sound(44100, 0.3);
    SoundFileObj file;
    {
        Reports reports;
        std::vector<SoundVariantObj> variants;
        EXPECT_TRUE(AudioFileUtil::BuildPitchVariants(sound.mixer, file, variants, 1,
                                                      &Reports::Take, &reports));
        // Twenty-five variants give 26 reports: 0 before the first one, then 100 × built / 25
        // after each, so 13 built gives 52.
        ASSERT_EQ(reports.percents.size(), 26u);
        EXPECT_EQ(reports.percents.front(), 0);
        EXPECT_EQ(reports.percents[1], 4); // 1 of 25
        EXPECT_EQ(reports.percents[13], 52);
        EXPECT_EQ(reports.percents.back(), 100);
    }
    {
        Reports reports;
        reports.stopAfter = 4; // the opening report and three variants
        std::vector<SoundVariantObj> variants;
        EXPECT_FALSE(AudioFileUtil::BuildPitchVariants(sound.mixer, file, variants, 1,
                                                       &Reports::Take, &reports));
        // The stop came with the report after the third variant, so the three built variants stay
        // and the call returns false.
        EXPECT_EQ(variants.size(), 3u);
        // FreeVariants leaves the vector empty.
        AudioFileUtil::FreeVariants(variants);
        EXPECT_TRUE(variants.empty());
    }
    {
        // Mode 0 is one step: no progress is reported.
        Reports reports;
        std::vector<SoundVariantObj> variants;
        EXPECT_TRUE(AudioFileUtil::BuildPitchVariants(sound.mixer, file, variants, 0,
                                                      &Reports::Take, &reports));
        EXPECT_TRUE(reports.percents.empty());
    }
}

} // namespace
