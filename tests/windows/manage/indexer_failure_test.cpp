// A Manage update under failures of the whole catalog (its disk full, another program holding
// it, its server ending the connection) and of single rows: the first says why once and stops
// the update as a Stop does; the second is told on its row and counted at the end.

#include "windows/manage/indexer_box.h"

#include "collection/db/catalog.h"
#include "collection/db/fault_seam.h"
#include "collection/db/schema.h"
#include "collection/db/statement.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/collection/db/catalog_test_env.h"
#include "tests/support/small_disk.h"
#include "tests/windows/manage/indexer_box_stand_ins.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

class IndexerFailureTest : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        box_ = std::make_unique<IndexerBoxObj>(controller_,
                                               [this](IndexerBoxObj&) { return &window_; });
    }
    void TearDown() override {
        box_.reset();
        if (prepared_) {
            theCatalogDb = catalog_.get();
            prepared_.reset();
        }
        IndexerCatalogTest::TearDown();
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(PreparedDatabase() + suffix, ec);
    }

    static std::string PreparedDatabase() {
        return CatalogTestEnv::Get().preparedFolder + "/catalog.db";
    }

    // The update writes into a SQLite catalog as the program's set-up prepares it (its lock
    // wait bounded), with a small file system of its own under it when `diskBytes` is given.
    void UsePreparedCatalog(std::size_t diskBytes = 0) {
        if (diskBytes > 0) {
            const std::string failure =
                disk_.Mount(CatalogTestEnv::Get().preparedFolder, diskBytes);
            if (!failure.empty())
                GTEST_SKIP() << "no file system of the test's own can be mounted: " << failure;
        }
        const std::string dsn = CatalogTestEnv::Get().preparedDsn;
        DB_handle* h = nullptr;
        ASSERT_FALSE(DB_connect(dsn.c_str(), "", "", &h));
        for (const char* table : {"TERM", "SOUND", "AUDIO_FILE", "CATREGISTER", "GENREGISTER"})
            EXPECT_FALSE(DB_finish(
                h, DB_run(h, (std::string("DROP TABLE IF EXISTS ") + table).c_str(), nullptr)));
        std::vector<std::string> created;
        EXPECT_FALSE(DB_create_catalog_tables(h, DB_engine::SQLite, &created));
        EXPECT_FALSE(DB_build_shadow_tables(h, 0));
        EXPECT_FALSE(DB_disconnect(h));
        prepared_ = std::make_unique<CatalogDbObj>(dsn);
        theCatalogDb = prepared_.get();
        // The program has read its catalog before anything goes wrong: the files SQLite keeps
        // beside it while it is open exist.
        EXPECT_FALSE(prepared_->IsInCatalog("/nothing.wav"));
    }

    CatalogUpdateItem& AddRow(const std::string& path) {
        box_->Items().push_back(std::make_unique<CatalogUpdateItem>(path));
        return *box_->Items().back();
    }
    CatalogUpdateItem& Row(int i) { return *box_->Items()[i]; }

    void RunUpdate() {
        window_.statusTexts.clear();
        box_->BeginUpdate();
        ASSERT_TRUE(box_->IsRunning());
        ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    }

    FakeIndexerWindow window_;
    FakeController controller_;
    std::unique_ptr<IndexerBoxObj> box_;
    SmallDisk disk_;
    std::unique_ptr<CatalogDbObj> prepared_;
};

// Every row would fail: the first failure is told once, naming the cause, and the update
// stops there; the rows after it stay as they were, and the next update, once the cause is
// gone, stores them all.
TEST_P(IndexerFailureTest, ACatalogThatCannotBeChangedStopsTheUpdateAfterOneBox) {
    sqlite3* other = nullptr;
    struct Case {
        const char* name;
        std::size_t diskBytes;
        std::function<void()> cause, undo;
        const char* words;
    };
    const Case cases[] = {
        {"locked by another program", 0,
         [&] {
             ASSERT_EQ(sqlite3_open(PreparedDatabase().c_str(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                       SQLITE_OK);
         },
         [&] {
             sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
             sqlite3_close(other);
         },
         "MyTambrel could not be changed: another program is changing MyTambrel. Nothing was "
         "changed in MyTambrel."},
        {"disk full", 4 << 20, [&] { ASSERT_TRUE(disk_.Fill()); }, [&] { disk_.Free(); },
         "MyTambrel could not be changed: the disk is full. Nothing was changed in MyTambrel."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases that need a disk of their own come last: where none can be mounted,
        // the test skips from there.
        UsePreparedCatalog(disk_.Folder().empty() ? c.diskBytes : 0);
        if (IsSkipped() || HasFatalFailure())
            return;
        box_->Items().clear();
        for (int i = 0; i < 5; ++i)
            AddRow(Wave(std::string(c.name).substr(0, 4) + std::to_string(i) + ".wav", 1));
        shown().clear();
        c.cause();
        RunUpdate();
        c.undo();
        ASSERT_EQ(shown().size(), 1u);
        EXPECT_EQ(shown()[0].rfind(c.words, 0), 0u) << shown()[0];
        EXPECT_EQ(window_.statusTexts.back(),
                  "Update Stopped after 1 of 5 files: 1 file could not be updated");
        EXPECT_EQ(Row(0).state, CatalogUpdateItem::kError);
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(Row(i).state, CatalogUpdateItem::kNotInCatalog) << i;
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(theCatalogDb->IsInCatalog(Row(i).record.path)) << i;

        shown().clear();
        RunUpdate();
        EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(theCatalogDb->IsInCatalog(Row(i).record.path)) << i;
        EXPECT_TRUE(shown().empty());
        box_->Items().clear();
        theCatalogDb = catalog_.get();
        prepared_.reset();
    }
}

// A row that fails alone (a path longer than the catalog keeps) is marked on its row with the
// reason, counted at the end, and holds up nothing: no box waits for OK.
TEST_P(IndexerFailureTest, ARowThatFailsAloneIsMarkedOnItsRowWithoutABox) {
    std::string deep = "deep";
    while (folder_.Path(deep).size() < 260)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(folder_.Path(deep));
    AddRow(Wave("before.wav", 1));
    CatalogUpdateItem& tooLong = AddRow(Wave(deep + "/long.wav", 1));
    AddRow(Wave("after.wav", 1));
    RunUpdate();
    EXPECT_TRUE(shown().empty()) << shown()[0];
    EXPECT_EQ(tooLong.state, CatalogUpdateItem::kError);
    EXPECT_EQ(tooLong.GetColumnText(CatalogUpdateItem::kStatus),
              std::string(IndexerTaskObj::kAddFailed) +
                  ": The path is too long to be stored in MyTambrel (at most 249 bytes)");
    EXPECT_TRUE(theCatalogDb->IsInCatalog(Row(0).record.path));
    EXPECT_TRUE(theCatalogDb->IsInCatalog(Row(2).record.path));
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed: 1 file could not be updated");
}

// The disk fills after two rows went in: the box names the file that was not stored and says
// that what the update stored before it stays; that file's row is worded by what the catalog
// holds of it (not stored: an add) when the next update reaches it.
TEST_P(IndexerFailureTest, ADiskThatFillsMidwayTellsWhatTheFailingRowLeftAndTheNextRunAddsIt) {
    UsePreparedCatalog(4 << 20);
    if (IsSkipped() || HasFatalFailure())
        return;
    for (int i = 0; i < 4; ++i)
        AddRow(Wave("mid" + std::to_string(i) + ".wav", 1));
    window_.onRepaint = [&](int row) {
        if (row == 1)
            ASSERT_TRUE(disk_.Fill());
    };
    RunUpdate();
    window_.onRepaint = nullptr;
    disk_.Free();
    ASSERT_EQ(shown().size(), 1u);
    const std::string& box = shown()[0];
    EXPECT_EQ(box.rfind("MyTambrel could not be changed: the disk is full. " + Row(2).record.path +
                            " was not stored in MyTambrel. The 2 files this update changed "
                            "before it stay changed. Make room on the disk, then try again.",
                        0),
              0u)
        << box;
    EXPECT_EQ(box.find("Nothing was changed"), std::string::npos) << box;
    EXPECT_EQ(window_.statusTexts.back(),
              "Update Stopped after 3 of 4 files: 1 file could not be updated");
    EXPECT_EQ(Row(2).state, CatalogUpdateItem::kError);
    EXPECT_FALSE(theCatalogDb->IsInCatalog(Row(2).record.path));

    shown().clear();
    RunUpdate();
    EXPECT_TRUE(shown().empty());
    EXPECT_NE(std::find(window_.statusTexts.begin(), window_.statusTexts.end(),
                        "Updating 3 of 4 (add)"),
              window_.statusTexts.end());
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(theCatalogDb->IsInCatalog(Row(i).record.path)) << i;
}

INSTANTIATE_ON_SQLITE(IndexerFailureTest);

// PostgreSQL: the server ends the program's connection in the middle of an update (an
// administrator ends its backend; the server keeps running). The update stops as a Stop does,
// with the rows not stored as they were, and the next update stores them.
class IndexerServerEndsConnectionTest : public IndexerFailureTest {};

TEST_P(IndexerServerEndsConnectionTest, TheUpdateStopsAsTheBoxSays) {
    for (int i = 0; i < 4; ++i)
        AddRow(Wave("row" + std::to_string(i) + ".wav", 1));
    // Once the first row is stored, the server ends the program's session as the second
    // row's write begins (its reads before that would simply be read again on a new one).
    bool firstStored = false;
    bool ended = false;
    window_.onRepaint = [&](int row) { firstStored = firstStored || row == 0; };
    const DB_fault_hook previous = DB_set_fault_hook([&](const char* call) -> DB_error {
        if (firstStored && !ended && std::string(call).find("INSERT INTO AUDIO_FILE") == 0) {
            ended = true;
            CountRows("SELECT CAST(COUNT(pg_terminate_backend(pid)) AS INTEGER) FROM "
                      "pg_stat_activity WHERE datname = current_database() AND "
                      "pid <> pg_backend_pid()");
        }
        return std::nullopt;
    });
    RunUpdate();
    DB_set_fault_hook(previous);
    window_.onRepaint = nullptr;
    EXPECT_TRUE(ended);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("What was under way has stopped"), std::string::npos) << shown()[0];
    EXPECT_EQ(window_.statusTexts.back(),
              "Update Stopped after 2 of 4 files: 1 file could not be updated");
    EXPECT_EQ(Row(0).state, CatalogUpdateItem::kInCatalog);
    EXPECT_EQ(Row(1).state, CatalogUpdateItem::kError);
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(Row(i).state, CatalogUpdateItem::kNotInCatalog) << i;
    EXPECT_EQ(CountRows("SELECT CAST(COUNT(*) AS INTEGER) FROM AUDIO_FILE"), 1);

    shown().clear();
    RunUpdate();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
    EXPECT_EQ(CountRows("SELECT CAST(COUNT(*) AS INTEGER) FROM AUDIO_FILE"), 4);
}

// The server ends the program's session between two rows (or while Manage only listed its
// rows): the next row's first call is a read, made again on a new connection, and it went
// through. That is no failure: the update goes on and stores every row, without a box.
TEST_P(IndexerServerEndsConnectionTest, ASessionEndedBetweenRowsIsMadeAgainAndTheUpdateGoesOn) {
    for (int i = 0; i < 4; ++i)
        AddRow(Wave("on" + std::to_string(i) + ".wav", 1));
    auto endSession = [&] {
        CountRows("SELECT CAST(COUNT(pg_terminate_backend(pid)) AS INTEGER) FROM "
                  "pg_stat_activity WHERE datname = current_database() AND "
                  "pid <> pg_backend_pid()");
    };
    // Ended while idle before the update, and again once the first row is stored.
    endSession();
    bool ended = false;
    window_.onRepaint = [&](int row) {
        if (row == 0 && !ended) {
            ended = true;
            endSession();
        }
    };
    RunUpdate();
    window_.onRepaint = nullptr;
    EXPECT_TRUE(ended);
    EXPECT_TRUE(shown().empty()) << shown()[0];
    EXPECT_EQ(window_.statusTexts.back(), "Update Completed");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Row(i).state, CatalogUpdateItem::kInCatalog) << i;
    EXPECT_EQ(CountRows("SELECT CAST(COUNT(*) AS INTEGER) FROM AUDIO_FILE"), 4);
}

INSTANTIATE_TEST_SUITE_P(Catalog, IndexerServerEndsConnectionTest,
                         testing::Values(Engine::PostgreSQL), EngineName);

} // namespace
