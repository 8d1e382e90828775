// A change of the catalog that waits for another program's lock shows the busy cursor while
// it waits, and the box that says why it failed comes with the cursor as it was.

#include "app/tambrel_app.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/catalog.h"
#include "collection/db/fault_seam.h"
#include "collection/db/schema.h"
#include "tests/collection/db/catalog_test_env.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The override cursor's shape now; -1 when there is none.
int CursorNow() {
    // Without an override cursor the application shows its normal one, reported here as -1.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr ? static_cast<int>(cursor->shape()) : -1;
}

// The cursor at each catalog message box, filled through RecordBox while it is the message hook.
std::vector<int> cursorsAtBoxes;

void RecordBox(const char*) {
    cursorsAtBoxes.push_back(CursorNow());
}

TEST(CatalogBusyCursor, ShowsWhileAWriteWaitsForAnotherProgramsLock) {
    const CatalogTestEnv& env = CatalogTestEnv::Get();
    const std::string database = env.preparedFolder + "/catalog.db";
    DB_handle* h = nullptr;
    // These setup calls are expected to return false on success.
    ASSERT_FALSE(DB_connect(env.preparedDsn.c_str(), "", "", &h));
    std::vector<std::string> created;
    EXPECT_FALSE(DB_create_catalog_tables(h, DB_engine::SQLite, &created));
    EXPECT_FALSE(DB_build_shadow_tables(h, 0));
    EXPECT_FALSE(DB_disconnect(h));

    const CatalogMessageHook previousMessages = SetCatalogMessageHook(RecordBox);
    const CatalogBusyHook previousBusy = SetCatalogBusyHook(ShowCatalogBusyCursor);
    std::vector<int> cursorsAtWrites;
    // Sees every statement before it runs. It records the cursor at each write and injects no
    // fault, because it returns nullopt.
    const DB_fault_hook previousFault = DB_set_fault_hook([&](const char* call) -> DB_error {
        const std::string text = call;
        for (const char* write : {"INSERT", "UPDATE", "DELETE"}) {
            // rfind from position 0 is a prefix test.
            if (text.rfind(write, 0) == 0)
                cursorsAtWrites.push_back(CursorNow());
        }
        return std::nullopt;
    });
    {
        CatalogDbObj catalog(env.preparedDsn);
        SoundFileObj file;
        file.path = "/sounds/dog.wav";
        SoundVariantObj variant;
        variant.sampleRate = 44100;
        const unsigned char points[5] = {1, 2, 3, 4, 5};
        variant.SetData(points, 5);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
        // A second connection holds an exclusive lock, so the first AddFile has to wait and is
        // refused.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_FALSE(catalog.AddFile(file, {variant}));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The refused write must leave no busy cursor behind.
        EXPECT_EQ(CursorNow(), -1);
        // The same write succeeds once the lock is released.
        EXPECT_TRUE(catalog.AddFile(file, {variant}));
    }
    DB_set_fault_hook(previousFault);
    SetCatalogBusyHook(previousBusy);
    SetCatalogMessageHook(previousMessages);
    std::error_code ec;
    // Removes the database and its WAL and shared-memory files; the error code absorbs a file that
    // is missing.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(database + suffix, ec);

    // The refused write's first statement, then every statement of the one that went in.
    ASSERT_GT(cursorsAtWrites.size(), 2u);
    for (int cursor : cursorsAtWrites)
        EXPECT_EQ(cursor, Qt::WaitCursor);
    // Exactly one box came, for the refused write, and the cursor was normal when it showed.
    EXPECT_EQ(cursorsAtBoxes, std::vector<int>{-1});
    EXPECT_EQ(CursorNow(), -1);
}

} // namespace
