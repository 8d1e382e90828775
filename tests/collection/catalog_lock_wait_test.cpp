// Another connection holds MyTambrel locked far longer than the program waits, and a server
// that accepts only reads: the program bounds its own wait whatever the data source says, and
// names each cause from the engine's code, in words that fit the engine.

#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/data_source.h"
#include "collection/db/statement.h"

#include "db/catalog_fixture.h"
#include "one_message.h"
#include "stored_sounds.h"

#include <gtest/gtest.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> shown;

void Record(const char* text) {
    shown.emplace_back(text);
}

// A lock held by another connection until Release, or until a time far past the program's own
// wait: a write that waits longer than it should then goes in, and the test sees it.
class HeldLock {
public:
    HeldLock(std::function<void()> release) : release_(std::move(release)) {
        holder_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
            release_();
        });
    }
    ~HeldLock() { Release(); }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        if (holder_.joinable())
            holder_.join();
    }

private:
    std::function<void()> release_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::thread holder_;
};

class CatalogLockWaitTest : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previous_ = SetCatalogMessageHook(Record);
        shown.clear();
        catalog_ = std::make_unique<CatalogDbObj>(dsn);
    }
    void TearDown() override {
        catalog_.reset();
        if (previous_)
            SetCatalogMessageHook(previous_);
        CatalogTest::TearDown();
    }

    // Another connection takes the lock a writer of the catalog's files needs, readers not.
    std::unique_ptr<HeldLock> LockFromAnotherConnection() {
        if (GetParam() == Engine::SQLite) {
            // The test's SQLite data source says nothing of a lock wait: the driver's own
            // would be 100 s.
            EXPECT_TRUE(DB_data_source_setting(dsn, "Timeout").empty());
            sqlite3* other = nullptr;
            const std::string file = DB_data_source_setting(dsn, "Database");
            EXPECT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            return std::make_unique<HeldLock>([other] {
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
                sqlite3_close(other);
            });
        }
        // The fixture's own connection, in a transaction left open.
        const SQLRETURN rc =
            SQLExecDirect(h->stmt, (SQLCHAR*)"LOCK TABLE AUDIO_FILE IN EXCLUSIVE MODE", SQL_NTS);
        EXPECT_TRUE(SQL_SUCCEEDED(rc));
        SQLFreeStmt(h->stmt, SQL_CLOSE);
        DB_handle* holder = h;
        return std::make_unique<HeldLock>([holder] { DB_rollback(holder); });
    }

    std::unique_ptr<CatalogDbObj> catalog_;
    CatalogMessageHook previous_ = nullptr;
};

TEST_P(CatalogLockWaitTest, AWriteUnderAnotherConnectionsLongLockGivesUpAndSaysWhy) {
    SoundFileObj first = StoredSound("/sounds/first.wav");
    ASSERT_TRUE(catalog_->AddFile(first, StoredSoundVariant()));

    std::unique_ptr<HeldLock> lock = LockFromAnotherConnection();
    SoundFileObj second = StoredSound("/sounds/second.wav");
    const bool added = catalog_->AddFile(second, StoredSoundVariant());
    // Reads go on meanwhile.
    const bool readMeanwhile = catalog_->IsInCatalog(first.path);
    lock->Release();

    EXPECT_FALSE(added);
    EXPECT_TRUE(readMeanwhile);
    ASSERT_TRUE(
        OneMessageBeginningWith(shown, "MyTambrel could not be changed: another program is "
                                       "changing MyTambrel. Nothing was changed in MyTambrel."));
    EXPECT_FALSE(catalog_->IsInCatalog(second.path));

    shown.clear();
    EXPECT_TRUE(catalog_->AddFile(second, StoredSoundVariant()));
    EXPECT_TRUE(shown.empty()) << shown[0];
}

INSTANTIATE_ON_BOTH_ENGINES(CatalogLockWaitTest);

// A server that accepts only reads (a standby, or a database an administrator set read-only)
// has no catalog file to make writable: the box says what the server does.
class CatalogReadOnlyServerTest : public CatalogLockWaitTest {};

TEST_P(CatalogReadOnlyServerTest, AWriteRefusedByTheServerIsToldAsTheServersAndNotAFilesCause) {
    const std::string database = DB_data_source_setting(dsn, "Database");
    Exec("ALTER DATABASE " + database + " SET default_transaction_read_only = on");
    struct Undo {
        std::function<void()> undo;
        ~Undo() { undo(); }
    } undo{[&] { Exec("ALTER DATABASE " + database + " RESET default_transaction_read_only"); }};
    // A session begun from now on reads only.
    catalog_ = std::make_unique<CatalogDbObj>(dsn);
    SoundFileObj dog = StoredSound("/sounds/dog.wav");
    EXPECT_FALSE(catalog_->AddFile(dog, StoredSoundVariant()));
    EXPECT_TRUE(catalog_->CatalogWideFailure());
    ASSERT_TRUE(OneMessageBeginningWith(
        shown,
        "MyTambrel could not be changed: the database server of MyTambrel accepts no changes."));
    EXPECT_EQ(shown[0].find("catalog file"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("[25006]"), std::string::npos) << shown[0];
}

INSTANTIATE_TEST_SUITE_P(Engines, CatalogReadOnlyServerTest, testing::Values(Engine::PostgreSQL),
                         EngineName);

} // namespace
