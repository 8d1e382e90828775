// The WebTambrel server under load: 50 clients at once, each sending keyword searches one
// after the other over fresh connections, against the server program with 1, 4 and 16
// workers. Reported: requests answered per second and the 99th percentile of a request's
// time from connecting to the last byte of the reply.
//
// The catalog holds TAMBREL_BENCH_FILES files (default 2,000) below the published root, two
// pitch variants each with a waveform summary. Half of the searches name a word on every file
// (a reply cut at 200 hits), half a word on 5 files. The program measured is the one built
// beside this benchmark, or the one named by TAMBREL_BENCH_SERVER (an older build, to compare).
// Run it on as many cores as the server should have, e.g. `taskset -c 0,1`.

#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_odbc.h"
#include "collection/db/catalog.h"
#include "collection/db/connection.h"
#include "collection/db/schema.h"
#include "collection/remote/remote_query.h"
#include "collection/remote/task_notice.h"
#include "collection/search_criteria.h"

// posix_spawn passes this process's environment on, so the server sees the same variables as the
// benchmark.
extern char** environ;

namespace {

// Each iteration sends 50 × 20 = 1,000 requests.
constexpr int kClients = 50;
constexpr int kRequestsPerClient = 20;

int FileCount() {
    const char* text = std::getenv("TAMBREL_BENCH_FILES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 2000;
}

// Prints the step and the error text, and returns true only when err holds no error.
bool Check(const DB_error& err, const char* what) {
    if (err)
        std::fprintf(stderr, "%s: %s\n", what, err->c_str());
    return !err;
}

// ready is true only when tables, shadow tables and rows were all created; the && chain stops at
// the first failed step.
struct BenchCatalog {
    std::string folder;
    std::string root;
    bool ready = false;

    BenchCatalog() {
        char pattern[] = "/tmp/tambrel-bench-web.XXXXXX";
        folder = mkdtemp(pattern);
        root = folder + "/sounds";
        std::filesystem::create_directories(root);
        UseBenchDataSource(folder, "TambrelBenchWeb");
        DB_handle* h = nullptr;
        if (!Check(DB_connect("TambrelBenchWeb", "", "", &h), "connect"))
            return;
        std::vector<std::string> created;
        ready = Check(DB_create_catalog_tables(h, DB_engine::SQLite, &created), "tables") &&
                Check(DB_build_shadow_tables(h, 0), "registers") && Fill(h);
        DB_disconnect(h);
    }
    ~BenchCatalog() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Records are built in memory first. owned keeps them alive while files passes raw pointers to
    // a single DB_index_files call, with a zero mask per file.
    bool Fill(DB_handle* h) {
        std::vector<std::unique_ptr<DB_file_sounds>> owned;
        std::vector<DB_file_sounds*> files;
        std::vector<int> masks;
        for (int i = 0; i < FileCount(); ++i) {
            auto fs = std::make_unique<DB_file_sounds>();
            fs->file = std::make_unique<DB_file>();
            DB_file& f = *fs->file;
            f.fileName = root + "/folder" + std::to_string(i % 40) + "/take " +
                         std::to_string(i) + ".wav";
            f.sampleRate = 44100;
            f.duration = 1000 + i;
            f.bpm = 120;
            f.key = i % 12;
            for (int b = 0; b < 15; ++b)
                f.signature[b] = static_cast<std::uint8_t>((i * 31 + b * 7) % 250);
            f.signature[15] = kSignatureMark;
            f.ints = {1, 5000 + i, 2, 16, 1, 2, 0, 0, 0, 0};
            // Only files with i divisible by 400 carry "thunder", so 2,000 files give 5 matches:
            // 0, 400, 800, 1200 and 1600.
            f.texts = {"Rain on a roof " + std::string(i % 400 == 0 ? "thunder" : "steady"),
                       "Weather", "Rain", "Field recording", "studio", "(c) bench", "notes",
                       "", f.fileName, ""};
            f.indexDate = "2026-01-02 03:04:05";
            // Two variants per file; at 22050 the duration doubles and the bpm halves, so file 0
            // gets 2000 at 60 bpm.
            for (int rate : {44100, 22050}) {
                auto s = std::make_unique<DB_sound>();
                s->sampleRate = rate;
                s->duration = f.duration * 44100 / rate;
                s->bpm = 120 * rate / 44100;
                s->key = f.key;
                s->signature = f.signature;
                s->data.assign(400, static_cast<std::uint8_t>(i));
                fs->sounds.push_back(std::move(s));
            }
            files.push_back(fs.get());
            masks.push_back(0);
            owned.push_back(std::move(fs));
        }
        return Check(DB_index_files(h, files, masks), "index");
    }
};

BenchCatalog& Catalog() {
    static BenchCatalog catalog;
    return catalog;
}

// The server program with its log on a pipe that a thread drains.
class ServerProgram {
public:
    ServerProgram(int workers) {
        const char* chosen = std::getenv("TAMBREL_BENCH_SERVER");
        const std::string program = chosen != nullptr ? chosen : TAMBREL_SERVER_PROGRAM;
        const std::vector<std::string> arguments = {
            program,    "--dsn",    "TambrelBenchWeb", "--root",    Catalog().root,
            "--url-base", "http://127.0.0.1/pub", "--listen", "127.0.0.1:0",
            "--workers", std::to_string(workers), "--timeout", "30"};
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // If the pipe cannot be made, the port stays 0, and the benchmark reports that the server
        // did not start.
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Closing the parent's write end lets reads see end of file once the server exits, or at
        // once if the spawn failed.
        close(out[1]);
        out_ = out[0];
        // The banner names the port.
        std::string banner;
        // Reading one byte at a time up to the first newline takes nothing beyond the banner, and
        // each byte waits at most 20 seconds.
        for (char c; Readable() && read(out_, &c, 1) == 1 && c != '\n';)
            banner += c;
        const auto colon = banner.find("127.0.0.1:");
        if (colon != std::string::npos)
            port_ = std::atoi(banner.c_str() + colon + 10);
        // The thread discards the rest of the output so the server never blocks on a full pipe,
        // and it ends at end of file.
        drain_ = std::thread([this] {
            char buffer[4096];
            while (read(out_, buffer, sizeof buffer) > 0) {
            }
        });
    }
    // The server is reaped before the join because the drain thread ends only when the server's
    // output closes.
    ~ServerProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (drain_.joinable())
            drain_.join();
        close(out_);
    }
    int Port() const { return port_; }

private:
    bool Readable() {
        pollfd p{out_, POLLIN, 0};
        return poll(&p, 1, 20000) == 1;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    std::thread drain_;
};

void BM_WebTambrelServer(benchmark::State& state) {
    if (!Catalog().ready) {
        state.SkipWithError("no catalog");
        return;
    }
    // One server is started per worker count, outside the timed loop, so its startup is not
    // measured.
    ServerProgram server(static_cast<int>(state.range(0)));
    if (server.Port() <= 0) {
        state.SkipWithError("the server did not start");
        return;
    }
    std::vector<double> times;
    std::atomic<int> failed{0};
    double seconds = 0;
    for (auto _ : state) {
        // Each thread appends only to its own vector, so no lock is needed; the vectors are merged
        // after the join.
        std::vector<std::vector<double>> perClient(kClients);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                for (int r = 0; r < kRequestsPerClient; ++r) {
                    SearchCriteria criteria;
                    // (c + r) % 2 alternates the word per request and starts half the clients on
                    // each word.
                    criteria.SetKeywords((c + r) % 2 == 0 ? "rain" : "thunder");
                    criteria.maxResults = 200;
                    TaskNotice notice;
                    notice.criteria = &criteria;
                    notice.server = {0x7F000001, server.Port()};
                    notice.timeouts = {30000, 60000};
                    const auto sent = std::chrono::steady_clock::now();
                    RunRemoteQuery(&notice);
                    perClient[c].push_back(std::chrono::duration<double, std::milli>(
                                               std::chrono::steady_clock::now() - sent)
                                               .count());
                    // Any other result code counts as a failure, but its time is still recorded.
                    if (notice.code != 2201)
                        ++failed;
                }
            });
        }
        for (std::thread& client : clients)
            client.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const auto& client : perClient)
            times.insert(times.end(), client.begin(), client.end());
    }
    std::sort(times.begin(), times.end());
    // With 2 iterations of 1,000 requests, rank = (2000·99 + 99)/100 = 1980, so p99 is the 1980th
    // smallest time.
    const std::size_t rank = (times.size() * 99 + 99) / 100; // the 99th percentile, rounded up
    const double p99 = times.empty() ? 0 : times[std::max<std::size_t>(rank, 1) - 1];
    // Only answered requests count: 2,000 sent with 10 failures over 4 seconds gives 497.5 per
    // second.
    state.counters["requests_per_s"] = static_cast<double>(times.size() - failed) / seconds;
    state.counters["p99_ms"] = p99;
    state.counters["failed"] = failed.load();
}

} // namespace

// Real time is reported because the work runs in client threads and the server process, not on the
// benchmark thread.
BENCHMARK(BM_WebTambrelServer)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
