// What an editor window on a 10-minute and on a 400 MB stereo 44.1 kHz WAVE file leaves
// behind: the resident size of the process before the file is opened, while it is open, after
// its window is closed, and over 20 more opens and closes of it. Reported as counters, in
// megabytes; the time is that of the whole run.
//
// And what giving that memory back costs the rest of the program: after one editor has come
// and gone, blocks of 256 KiB and 1 MiB allocated, touched and freed, as decoders, images and
// row buffers do all the time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "audio/engine/sound_memory.h"
#include "editor/window/audio_file_frm.h"
#include "editor/window/audio_file_view.h"
#include "editor/window/property_box.h"
#include "stereo_wave.h"

namespace {

constexpr int kTenMinutes = 600;
// 400 MB of 16-bit stereo 44.1 kHz.
constexpr int kFourHundredMegabytes = 2268;
constexpr int kCycles = 20;

QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_editor_memory";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the windows' statics outlive the benchmarks.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// A file of that many seconds, made on first use and removed when the program ends.
const std::string& Wave(int seconds) {
    struct File {
        std::string path;
        explicit File(int seconds)
            : path((std::filesystem::temp_directory_path() /
                    ("bench_editor_memory_" + std::to_string(seconds) + "s.wav"))
                       .string()) {
            WriteStereoWave(path, seconds, 7u, [](double t) { return 0.5 * std::sin(t * 2200.0); });
        }
        ~File() { std::remove(path.c_str()); }
    };
    static std::map<int, File> files;
    return files.try_emplace(seconds, seconds).first->second.path;
}

// The resident set size in megabytes, as the kernel counts it.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// What the program's heap holds in use, in megabytes: resident memory beyond it is freed
// memory the heap has not given back.
double HeapInUseMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// How long the last close took, the memory's return included.
double lastCloseMs = 0.0;

// Opens the file in an editor window, lets it paint, and closes the window as the program
// does: the box goes, and its window with the next deferred deletions.
void OpenAndClose(const std::string& path, double* residentWhileOpen = nullptr) {
    auto box = std::make_unique<PropertyBoxObj>();
    if (!box->OpenFile(path))
        return;
    box->frame->View()->WaveformHost()->viewport()->repaint();
    QApplication::processEvents();
    if (residentWhileOpen != nullptr)
        *residentWhileOpen = ResidentMegabytes();
    box->Close(true);
    const auto start = std::chrono::steady_clock::now();
    box.reset();
    lastCloseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                      .count();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The window's one-time costs (fonts, icons, the toolkit's caches) come with any file.
void WarmUp() {
    static const bool done = [] {
        OpenAndClose(Wave(1));
        return true;
    }();
    (void)done;
}

void BM_ResidentSizeAroundAnEditor(benchmark::State& state) {
    Application();
    const std::string& path = Wave(static_cast<int>(state.range(0)));
    WarmUp();
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        double open = 0.0;
        OpenAndClose(path, &open);
        const double afterClose = ResidentMegabytes();
        const double heapAfterClose = HeapInUseMegabytes();
        const double closeMs = lastCloseMs;
        // Every close, not only the last, is held to what the process had before the first
        // open.
        double worstKept = afterClose - before;
        for (int i = 0; i < kCycles; ++i) {
            OpenAndClose(path);
            worstKept = std::max(worstKept, ResidentMegabytes() - before);
        }
        const double afterCycles = ResidentMegabytes();
        state.counters["before_MB"] = before;
        state.counters["open_MB"] = open;
        state.counters["after_close_MB"] = afterClose;
        state.counters["after_20_cycles_MB"] = afterCycles;
        state.counters["kept_after_close_MB"] = afterClose - before;
        state.counters["worst_kept_in_cycles_MB"] = worstKept;
        state.counters["growth_per_cycle_MB"] = (afterCycles - afterClose) / kCycles;
        state.counters["heap_in_use_after_close_MB"] = heapAfterClose;
        state.counters["heap_in_use_after_20_cycles_MB"] = HeapInUseMegabytes();
        state.counters["close_ms"] = closeMs;
        // The samples' own memory, apart from the heap: one spare slab at most.
        state.counters["sound_memory_after_20_cycles_MB"] =
            static_cast<double>(SoundMemoryHeld()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ResidentSizeAroundAnEditor)
    ->ArgName("seconds")
    ->Arg(kTenMinutes)
    ->Arg(kFourHundredMegabytes)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// 2,000 blocks of the given size, each allocated, written on every page and freed, after an
// editor has opened a file and closed again.
void BM_HeapBlocksAfterAnEditor(benchmark::State& state) {
    Application();
    WarmUp();
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    const long page = sysconf(_SC_PAGESIZE);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            auto* block = static_cast<char*>(std::malloc(bytes));
            for (std::size_t at = 0; at < bytes; at += static_cast<std::size_t>(page))
                block[at] = static_cast<char>(i);
            benchmark::DoNotOptimize(block);
            benchmark::ClobberMemory();
            std::free(block);
        }
    }
}
BENCHMARK(BM_HeapBlocksAfterAnEditor)
    ->ArgName("KiB")
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
