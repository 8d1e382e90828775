/*
 * Gives each test a fresh SQLite catalog of four indexed files, three of them below kRoot and one
 * outside it, and then a WebTambrelServer answering it on a kernel-chosen loopback port from its
 * own thread, logging into log_. Tests query through RunRemoteQuery with Query, may restart the
 * server with another configuration through StartServer, and read log_ only after StopServer has
 * joined the serving thread, which writes the log until then. ExpectRowsMatchCatalog compares
 * every field of a reply with what the catalog returns for that file and sample rate.
 */
#pragma once
// A catalog of a few files, three of them below the published root, and the WebTambrel server
// answering it in-process on 127.0.0.1; its log is read once the server has stopped.

#include "tools/webtambrel_server/webtambrel_server.h"

#include "collection/db/catalog.h"
#include "collection/db/connection.h"
#include "collection/db/schema.h"
#include "collection/db/statement.h"
#include "collection/remote/remote_query.h"
#include "collection/remote/task_notice.h"
#include "collection/search_criteria.h"
#include "tests/collection/db/catalog_test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#ifndef ASSERT_DB_OK
// On an error the assertion fails, prints the error and returns from the enclosing function.
#define ASSERT_DB_OK(call)                                                                         \
    do {                                                                                           \
        DB_error err_ = (call);                                                                    \
        ASSERT_FALSE(err_) << *err_;                                                               \
    } while (0)
#endif

namespace webtambrel_test {

inline constexpr char kRoot[] = "/srv/sounds";
inline constexpr char kBase[] = "http://127.0.0.1:8080/pub/";

// Signatures far apart in every band, so that each file is most like itself.
inline SoundSignature Signature(int seed) {
    SoundSignature s{};
    // Twelve bands from the seed: seed 0 gives 20 in band 0, seed 1 gives 70 + 20 = 90. Every band
    // lies between 20 and 219.
    for (int i = 0; i < 12; ++i)
        s.bytes[i] = static_cast<std::uint8_t>((seed * 70 + i * 9) % 200 + 20);
    // Bytes 13 and 14 stay at the zero left by the value initialisation above.
    s.bytes[12] = 30;
    s.bytes[15] = kSignatureMark;
    return s;
}

inline std::unique_ptr<DB_file_sounds> File(const std::string& path, const std::string& description,
                                     const std::string& subcategory, int seed) {
    auto fs = std::make_unique<DB_file_sounds>();
    fs->file = std::make_unique<DB_file>();
    DB_file& f = *fs->file;
    f.fileName = path;
    f.sampleRate = 44100;
    f.duration = 1000 + seed;
    f.bpm = 120;
    f.key = 3;
    std::memcpy(f.signature.data(), Signature(seed).bytes, 16);
    // The second value, 5000 + seed, differs between files.
    f.ints = {1, 5000 + seed, 2, 17, 1, 2, 0, 0, 0, 0};
    f.texts = {description, "Animals", subcategory, "Nature", "field",
               "(c) us",    "notes",   "link",      path,     ""};
    f.indexDate = "2026-01-02 03:04:05";
    // Two sounds per file; for seed 0 the 44100 sound has duration 1000 and bpm 120, the 22050 one
    // duration 1000 * 44100 / 22050 = 2000 and bpm 60.
    for (int rate : {44100, 22050}) {
        auto s = std::make_unique<DB_sound>();
        s->sampleRate = rate;
        s->duration = f.duration * 44100 / rate;
        s->bpm = 120 * rate / 44100;
        s->key = 3;
        s->signature = f.signature;
        for (int i = 0; i < 20; ++i)
            s->data.push_back(static_cast<std::uint8_t>(seed + i + rate % 7));
        fs->sounds.push_back(std::move(s));
    }
    return fs;
}

class WebTambrelServerTest : public testing::Test {
protected:
    void SetUp() override {
        dsn_ = CatalogTestEnv::Get().sqliteDsn;
        ASSERT_DB_OK(DB_connect(dsn_.c_str(), "", "", &db_));
        // The DSN is shared between tests, so the tables are dropped first and each test starts
        // from an empty catalog.
        for (const char* table : {"TERM", "SOUND", "AUDIO_FILE", "CATREGISTER", "GENREGISTER"}) {
            const std::string sql = std::string("DROP TABLE IF EXISTS ") + table;
            ASSERT_DB_OK(DB_finish(db_, DB_run(db_, sql.c_str(), nullptr)));
        }
        std::vector<std::string> created;
        ASSERT_DB_OK(DB_create_catalog_tables(db_, DB_engine::SQLite, &created));
        ASSERT_DB_OK(DB_build_shadow_tables(db_, 0));
        const struct {
            const char* path;
            const char* description;
            const char* subcategory;
        } files[] = {
            {"/srv/sounds/dogs/bark one.wav", "Barking", "Dogs"},
            {"/srv/sounds/dogs/howl.wav", "Howling at night", "Dogs"},
            {"/srv/sounds/cats/purr.wav", "Purring", "Cats"},
            {"/home/someone/dog.wav", "Outside the shared folder", "Dogs"},
        };
        // Seeds 0 to 3 follow the order of the files, giving each file its own signature and its
        // own ints.
        int seed = 0;
        for (const auto& f : files) {
            auto fs = File(f.path, f.description, f.subcategory, seed++);
            ASSERT_DB_OK(DB_index(db_, fs.get(), 0));
        }

        // Started only after the files are indexed.
        StartServer(Config());
    }

    WebServerConfig Config() const {
        WebServerConfig config;
        config.dataSource = dsn_;
        // Port 0: the kernel chooses, and Query asks the server for the port it got.
        config.listen = {0x7F000001, 0};
        config.urlBase = kBase;
        config.root = kRoot;
        config.receiveTimeoutMs = 500;
        return config;
    }

    // Replaces the running server with one of this configuration.
    void StartServer(const WebServerConfig& config) {
        // Reassigning thread_ while it is still joinable would call std::terminate, so the old
        // server is stopped and joined first.
        StopServer();
        // Emptied so that the log read later belongs to this server alone.
        log_.str("");
        server_ = std::make_unique<WebTambrelServer>();
        std::string error;
        // A failed open returns from StartServer only, before any serving thread is started.
        ASSERT_TRUE(server_->Open(config, &log_, &error)) << error;
        thread_ = std::thread([this] { server_->Serve(); });
    }

    void Index(const std::string& path, const std::string& description, int seed,
               const std::string& subcategory = "Dogs") {
        auto fs = File(path, description, subcategory, seed);
        ASSERT_DB_OK(DB_index(db_, fs.get(), 0));
    }

    void TearDown() override {
        // The server is stopped and joined before the catalog connection is closed.
        StopServer();
        if (db_ != nullptr)
            DB_disconnect(db_);
    }

    // Also makes the log safe to read.
    void StopServer() {
        // Stop makes Serve return, so the join below ends and log_ is no longer written.
        if (server_)
            server_->Stop();
        if (thread_.joinable())
            thread_.join();
    }

    TaskNotice Query(const SearchCriteria& criteria) {
        TaskNotice notice;
        notice.criteria = &criteria;
        notice.server = {0x7F000001, server_->Port()};
        notice.timeouts = {2000, 10000};
        RunRemoteQuery(&notice);
        return notice;
    }

    // Every row field equals what the catalog holds for that hit.
    void ExpectRowsMatchCatalog(const TaskNotice& notice) {
        for (const WebResultRow& row : notice.rows) {
            SCOPED_TRACE(row.url);
            std::unique_ptr<DB_file> file;
            std::unique_ptr<DB_sound> sound;
            // Each row is checked against the file by its id and against the sound by that id and
            // the row's sample rate.
            ASSERT_DB_OK(DB_get_file(db_, row.sound.fileId, &file));
            ASSERT_TRUE(file);
            ASSERT_DB_OK(DB_get_sound(db_, row.sound.fileId, row.sound.sampleRate, &sound));
            ASSERT_TRUE(sound);
            EXPECT_EQ(row.url, MakeSoundUrl(kBase, kRoot, file->fileName));
            EXPECT_EQ(row.fileSampleRate, file->sampleRate);
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(row.ints[i], file->ints[i]);
                // The ninth text, which File fills with the path, is expected to hold the row's
                // URL instead.
                EXPECT_EQ(row.texts[i], i == 8 ? row.url : file->texts[i]);
            }
            EXPECT_EQ(row.sound.duration, sound->duration);
            EXPECT_EQ(row.sound.bpm, sound->bpm);
            EXPECT_EQ(row.sound.key, sound->key);
            EXPECT_EQ(0, std::memcmp(row.sound.signature.bytes, sound->signature.data(), 16));
            EXPECT_EQ(row.sound.data, sound->data);
        }
    }

    std::string dsn_;
    DB_handle* db_ = nullptr;
    std::ostringstream log_;
    std::unique_ptr<WebTambrelServer> server_;
    std::thread thread_;
};

inline int LineCount(const std::string& text) {
    // Counts newline characters, so a last line without one is not counted.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace webtambrel_test
