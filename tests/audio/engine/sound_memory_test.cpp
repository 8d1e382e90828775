#include "audio/engine/sound_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "audio/engine/sample_mixer.h"

namespace {

// One emptied slab may stay for the next sound.
constexpr std::size_t kSpareAllowance = std::size_t{2} << 20;

struct Piece {
    unsigned char* memory;
    std::size_t bytes;
    unsigned char mark;
};

bool Intact(const Piece& piece) {
    return std::all_of(piece.memory, piece.memory + piece.bytes,
                       [&](unsigned char b) { return b == piece.mark; });
}

TEST(SoundMemory, PiecesOfEverySizeKeepTheirBytesAndAllGoBack) {
    const std::size_t before = SoundMemoryHeld();
    // Around the smallest slot, the steps of one doubling, a full 0.1 s block at 44.1 kHz,
    // the largest slot, and past it (mapped alone).
    const std::size_t sizes[] = {0,     1,     127,   128,    129,    144,    145,
                                 4096,  17640, 18432, 131071, 131072, 131073, 1u << 20};
    std::vector<Piece> pieces;
    unsigned char mark = 1;
    for (int round = 0; round < 40; ++round)
        for (std::size_t bytes : sizes) {
            auto* memory = static_cast<unsigned char*>(AllocateSoundMemory(bytes));
            ASSERT_NE(memory, nullptr) << bytes;
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t), 0u)
                << bytes;
            std::memset(memory, mark, bytes);
            pieces.push_back({memory, bytes, mark});
            mark = static_cast<unsigned char>(mark % 250 + 1);
        }
    EXPECT_GT(SoundMemoryHeld(), before);
    for (const Piece& piece : pieces)
        ASSERT_TRUE(Intact(piece)) << piece.bytes; // no two pieces share a byte

    // Freed in another order, half of them made again in between: slots are reused whole.
    std::shuffle(pieces.begin(), pieces.end(), std::mt19937(7));
    const std::size_t half = pieces.size() / 2;
    for (std::size_t i = 0; i < half; ++i)
        FreeSoundMemory(pieces[i].memory, pieces[i].bytes);
    for (std::size_t i = 0; i < half; ++i) {
        pieces[i].memory = static_cast<unsigned char*>(AllocateSoundMemory(pieces[i].bytes));
        pieces[i].mark = static_cast<unsigned char>(251 + i % 4);
        std::memset(pieces[i].memory, pieces[i].mark, pieces[i].bytes);
    }
    for (const Piece& piece : pieces)
        ASSERT_TRUE(Intact(piece)) << piece.bytes;
    for (const Piece& piece : pieces)
        FreeSoundMemory(piece.memory, piece.bytes);
    EXPECT_LE(SoundMemoryHeld(), before + kSpareAllowance);
}

TEST(SoundMemory, PiecesMadeOnManyThreadsGoBackWhenFreedOnAnother) {
    const std::size_t before = SoundMemoryHeld();
    std::vector<std::vector<Piece>> made(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < made.size(); ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < 3000; ++i) {
                const std::size_t bytes = 64 + static_cast<std::size_t>(i % 7) * 3000;
                auto* memory = static_cast<unsigned char*>(AllocateSoundMemory(bytes));
                const auto mark = static_cast<unsigned char>(t * 50 + i % 50 + 1);
                std::memset(memory, mark, bytes);
                made[t].push_back({memory, bytes, mark});
                // Some go again at once on the thread that made them.
                if (i % 5 == 4) {
                    FreeSoundMemory(made[t].front().memory, made[t].front().bytes);
                    made[t].erase(made[t].begin());
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& pieces : made)
        for (const Piece& piece : pieces) {
            ASSERT_TRUE(Intact(piece));
            FreeSoundMemory(piece.memory, piece.bytes);
        }
    EXPECT_LE(SoundMemoryHeld(), before + kSpareAllowance);
}

// A stereo sound written in long runs, which go to its two tracks on two threads at once, as
// an editor loads a file: its samples are in sound memory, and all of it goes with the sound.
TEST(SoundMemory, ALoadedStereoSoundGivesAllOfItBack) {
    const std::size_t before = SoundMemoryHeld();
    constexpr int kSeconds = 20;
    constexpr int kRate = 44100;
    {
        CAP_SampleMixer sound(2, kRate, true);
        std::vector<float> run(static_cast<std::size_t>(kRate) * 2 * 2);
        for (std::size_t i = 0; i < run.size(); ++i)
            run[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.001)) * 0.5f;
        const int frames = static_cast<int>(run.size() / 2);
        for (int at = 0; at < kSeconds * kRate; at += frames)
            ASSERT_EQ(sound.WriteFrames(run.data(), frames, at), frames);
        const std::size_t samples = std::size_t{kSeconds} * kRate * 2 * sizeof(float);
        EXPECT_GE(SoundMemoryHeld(), before + samples);
        float back[4] = {};
        ASSERT_EQ(sound.ReadFrames(back, 2, kRate * 3), 2);
        EXPECT_FLOAT_EQ(back[0], run[static_cast<std::size_t>(kRate) * 2 * 3 % run.size()]);
    }
    EXPECT_LE(SoundMemoryHeld(), before + kSpareAllowance);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees into sound memory as into the heap: a byte past what was asked for, and a
// piece touched after it was freed, are reported (a slot is larger than most requests, so an
// overflow into its slack would otherwise pass).
TEST(SoundMemoryDeathTest, TheSanitizerSeesPastThePieceAndIntoFreedOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::size_t bytes;
        bool freeFirst;
        std::ptrdiff_t at;
    };
    const Case cases[] = {{"one past a small piece", 1000, false, 1000},
                          {"one past a piece of a slot's own size", 1024, false, 1024},
                          {"inside a freed piece", 1000, true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                auto* p = static_cast<volatile unsigned char*>(AllocateSoundMemory(c.bytes));
                if (c.freeFirst)
                    FreeSoundMemory(const_cast<unsigned char*>(p), c.bytes);
                p[c.at] = 1;
            },
            "AddressSanitizer");
    }
}
#endif

} // namespace
