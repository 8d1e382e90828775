// What an editor window on a 10-minute stereo 44.1 kHz WAVE file leaves behind: the resident
// size of the process before the file is opened, while it is open, after its window is closed,
// and after 20 more opens and closes of it. Reported as counters, in megabytes; the time is
// that of the whole run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "editor/window/audio_file_frm.h"
#include "editor/window/audio_file_view.h"
#include "editor/window/property_box.h"
#include "stereo_wave.h"

namespace {

constexpr int kSeconds = 600;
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

std::string Wave(const char* name, int seconds) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    WriteStereoWave(path, seconds, 7u, [](double t) { return 0.5 * std::sin(t * 2200.0); });
    return path;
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

void BM_ResidentSizeAroundAnEditor(benchmark::State& state) {
    Application();
    const std::string tenMinutes = Wave("bench_editor_memory_10min.wav", kSeconds);
    // The window's one-time costs (fonts, icons, the toolkit's caches) come with any file.
    const std::string short_ = Wave("bench_editor_memory_1s.wav", 1);
    OpenAndClose(short_);
    for (auto _ : state) {
        const double before = ResidentMegabytes();
        double open = 0.0;
        OpenAndClose(tenMinutes, &open);
        const double afterClose = ResidentMegabytes();
        const double heapAfterClose = HeapInUseMegabytes();
        const double closeMs = lastCloseMs;
        for (int i = 0; i < kCycles; ++i)
            OpenAndClose(tenMinutes);
        const double afterCycles = ResidentMegabytes();
        state.counters["before_MB"] = before;
        state.counters["open_MB"] = open;
        state.counters["after_close_MB"] = afterClose;
        state.counters["after_20_cycles_MB"] = afterCycles;
        state.counters["kept_after_close_MB"] = afterClose - before;
        state.counters["growth_per_cycle_MB"] = (afterCycles - afterClose) / kCycles;
        state.counters["heap_in_use_after_close_MB"] = heapAfterClose;
        state.counters["heap_in_use_after_20_cycles_MB"] = HeapInUseMegabytes();
        state.counters["close_ms"] = closeMs;
    }
    std::remove(tenMinutes.c_str());
    std::remove(short_.c_str());
}
BENCHMARK(BM_ResidentSizeAroundAnEditor)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
