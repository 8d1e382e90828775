#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlext.h>

#include "catalog_fixture.h"
#include "catalog_test_env.h"
#include "collection/db/statement.h"
#include "tests/support/small_disk.h"

using ConnectionTest = CatalogTest;

TEST_P(ConnectionTest, ConnectsWithEmptyUserAndRefusesNullArguments) {
    DB_handle* other = nullptr;
    DB_error err = DB_connect(dsn.c_str(), nullptr, "", &other);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "invalid argument to DB_connect");
    EXPECT_EQ(other, nullptr);
    err = DB_disconnect(nullptr);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "invalid argument to DB_disconnect");
    // The fixture itself connected with an empty user name and password.
    EXPECT_NE(h, nullptr);
    err = DB_connect("NoSuchDataSource", "", "", &other);
    ASSERT_TRUE(err);
    EXPECT_THAT(*err, testing::StartsWith("[IM002]"));
    EXPECT_EQ(other, nullptr);
}

TEST_P(ConnectionTest, DriverErrorIsStateNativeAndMessage) {
    DB_error err = DB_finish(h, DB_run(h, "SELECT * FROM NO_SUCH_TABLE", nullptr));
    ASSERT_TRUE(err);
    // Drivers word their messages differently: only the bracketed prefix is pinned.
    EXPECT_THAT(*err, testing::MatchesRegex(R"(\[[0-9A-Z]{5}\]\[-?[0-9]+\].+)"));
    // The connection stays usable after the failure.
    int files = -1, sounds = -1;
    err = DB_get_counts(h, &files, &sounds);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(files, 0);
}

INSTANTIATE_ON_BOTH_ENGINES(ConnectionTest);

TEST(OdbcErrorText, EveryReturnCodeHasItsText) {
    struct Case {
        SQLRETURN rc;
        const char* text;
    };
    const Case cases[] = {
        {SQL_STILL_EXECUTING, "still executing"},
        {SQL_NEED_DATA, "need data"},
        {SQL_NO_DATA, "no data"},
        {SQL_INVALID_HANDLE, "invalid ODBC handle"},
        {SQL_ERROR, "unknown ODBC error"},
        {7, "unknown ODBC return code"},
        {-3, "unknown ODBC return code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rc);
        // A null handle has no diagnostic record to read.
        DB_error err = DB_odbc_error(c.rc, SQL_HANDLE_STMT, SQL_NULL_HSTMT);
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, c.text);
    }
    EXPECT_FALSE(DB_odbc_error(SQL_SUCCESS, SQL_HANDLE_STMT, SQL_NULL_HSTMT));
    EXPECT_FALSE(DB_odbc_error(SQL_SUCCESS_WITH_INFO, SQL_HANDLE_STMT, SQL_NULL_HSTMT));
}

TEST_P(ConnectionTest, TextAndBinaryParameterLimits) {
    const std::string text250(250, 'g');
    const std::string text251(251, 'g');
    SQLLEN ind;
    DB_error err = DB_finish(h, DB_run(h, "INSERT INTO GENREGISTER VALUES (?,1)", [&] {
                                 return DB_bind_text_param(h, 1, text250.c_str(), &ind);
                             }));
    ASSERT_FALSE(err) << *err;
    err = DB_finish(h, DB_run(h, "INSERT INTO GENREGISTER VALUES (?,1)",
                              [&] { return DB_bind_text_param(h, 1, text251.c_str(), &ind); }));
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "text value is too long");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM GENREGISTER"), 1);

    std::vector<uint8_t> bytes(501, 7);
    int32_t id = 1;
    auto insert = [&](SQLLEN length, int32_t rate) {
        SQLLEN sigLength = 16;
        return DB_finish(h, DB_run(h, "INSERT INTO SOUND VALUES (?,?,?,?,?,?,?)", [&] {
                             DB_error e;
                             for (int n = 1; n <= 5 && !e; ++n) {
                                 e = DB_bind_int_param(h, n, n == 2 ? &rate : &id);
                             }
                             if (!e) {
                                 e = DB_bind_binary_param(h, 6, bytes.data(), &sigLength);
                             }
                             return e ? e : DB_bind_binary_param(h, 7, bytes.data(), &length);
                         }));
    };
    err = insert(500, 1);
    ASSERT_FALSE(err) << *err;
    err = insert(0, 2);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "binary value is too short");
    err = insert(501, 3);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "binary value is too long");
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM SOUND"), 1);
    std::unique_ptr<DB_sound> sound;
    err = DB_get_sound(h, 1, 1, &sound);
    ASSERT_FALSE(err) << *err;
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->data.size(), 500u);
}

// Which driver texts mean that the server went away: the connection states, and the general
// state HY000 only with the words psqlODBC uses for a lost connection.
TEST(ConnectionLost, TheStateOrTheDriversWordsTell) {
    struct Case {
        const char* text;
        bool lost;
    };
    const Case cases[] = {
        {"[08S01][0]server closed the connection unexpectedly", true},
        {"[08001][101]could not connect to server: Connection refused", true},
        {"[57P01][7]FATAL: terminating connection due to administrator command", true},
        {"[57P03][7]the database system is starting up", true},
        {"[HY000][26]server closed the connection unexpectedly\n\tThis probably means the "
         "server terminated abnormally\n\tbefore or while processing the request.\n",
         true},
        {"[HY000][7]FATAL:  terminating connection due to administrator command;\nError while "
         "preparing parameters",
         true},
        {"[HY000][1]Internal SAVEPOINT failed", true},
        {"[HY000][35]could not send data to server: Broken pipe", true},
        {"[HY000][35]no connection to the server\n", true},
        // Other failures under HY000, and the same words under another state, are not.
        {"[HY000][1]refused by the test", false},
        {"[HY000][7]ERROR: duplicate key value violates unique constraint", false},
        {"[HY000][1]disk I/O error", false},
        {"[42P01][7]ERROR: relation \"sound\" does not exist; server closed the connection "
         "unexpectedly",
         false},
        {"[23505][7]no connection to the server", false},
        {"server closed the connection unexpectedly", false},
        {"invalid argument to DB_index", false},
        {"[HY000]", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DB_is_connection_lost(c.text), c.lost) << c.text;
}

// What every further write would meet is read from the engine's own code, never from words
// that a path or a text in the message could hold.
TEST(FailureCause, TheEnginesCodesTellNotTheWordsOfTheMessage) {
    struct Case {
        const char* text;
        DB_engine engine;
        DB_cause cause;
    };
    const DB_engine sqlite = DB_engine::SQLite, postgres = DB_engine::PostgreSQL;
    const Case cases[] = {
        // SQLite: the driver gives the engine's result code as the native number.
        {"[HY000][13][SQLite]database or disk is full (13)", sqlite, DB_cause::DiskFull},
        {"[HY000][8][SQLite]attempt to write a readonly database (8)", sqlite,
         DB_cause::Unwritable},
        {"[HY000][14][SQLite]unable to open database file (14)", sqlite, DB_cause::Unwritable},
        {"[HY000][10][SQLite]disk I/O error (10)", sqlite, DB_cause::Unwritable},
        {"[HY000][778][SQLite]disk I/O error", sqlite, DB_cause::Unwritable}, // IOERR_WRITE
        {"[HY000][5][SQLite]database is locked (5)", sqlite, DB_cause::Locked},
        {"[HY000][6][SQLite]database table is locked (6)", sqlite, DB_cause::Locked},
        {"[HY000][19][SQLite]UNIQUE constraint failed", sqlite, DB_cause::Other},
        // Words of a cause in a path or a text, under another code.
        {"[HY000][1][SQLite]no such table: '/mnt/database is locked/x'", sqlite,
         DB_cause::Other},
        {"[HY000][1]cannot read '/disk is full/no space left on device.wav'", sqlite,
         DB_cause::Other},
        {"[HY000][19]read-only transaction", sqlite, DB_cause::Other},
        // PostgreSQL: the server's SQLSTATE.
        {"[53100][1]ERROR: could not extend file: No space left on device", postgres,
         DB_cause::DiskFull},
        {"[55P03][1]ERROR: canceling statement due to lock timeout", postgres,
         DB_cause::Locked},
        {"[40P01][1]ERROR: deadlock detected", postgres, DB_cause::Locked},
        {"[25006][1]ERROR: cannot execute INSERT in a read-only transaction", postgres,
         DB_cause::ReadOnlyServer},
        {"[57P01][7]FATAL: terminating connection due to administrator command", postgres,
         DB_cause::Lost},
        {"[23505][1]ERROR: duplicate key value '/database is locked'", postgres,
         DB_cause::Other},
        // A SQLite code number from a server's driver means something else there.
        {"[HY000][5]ERROR: database is locked", postgres, DB_cause::Other},
        {"[HY000][13]disk I/O error", postgres, DB_cause::Other},
        {"invalid argument to DB_index", sqlite, DB_cause::Other},
        {"[HY000][x]disk I/O error", sqlite, DB_cause::Other},
        {"", sqlite, DB_cause::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DB_failure_cause(c.text, c.engine), c.cause) << c.text;
}

// SQLite says "disk I/O error" when a full disk refuses the files it keeps beside the catalog:
// the catalog file's file system tells whether that is a full disk.
TEST(FailureCause, AnIoErrorOnAFullDiskIsAFullDisk) {
    SmallDisk disk;
    const std::string failure =
        disk.Mount(CatalogTestEnv::Get().folder + "/full-disk", std::size_t{1} << 20);
    if (!failure.empty())
        GTEST_SKIP() << "no file system of the test's own can be mounted: " << failure;
    const std::string catalog = disk.Folder() + "/catalog.db";
    const char* ioError = "[HY000][10][SQLite]disk I/O error (10)";
    EXPECT_EQ(DB_failure_cause(ioError, DB_engine::SQLite, catalog), DB_cause::Unwritable);
    ASSERT_TRUE(disk.Fill());
    EXPECT_TRUE(DB_no_room_for(catalog));
    EXPECT_EQ(DB_failure_cause(ioError, DB_engine::SQLite, catalog), DB_cause::DiskFull);
    EXPECT_EQ(DB_failure_cause("[HY000][14][SQLite]unable to open database file (14)",
                               DB_engine::SQLite, catalog),
              DB_cause::DiskFull);
    // Another cause stays what its code says.
    EXPECT_EQ(DB_failure_cause("[HY000][5][SQLite]database is locked (5)", DB_engine::SQLite,
                               catalog),
              DB_cause::Locked);
    disk.Free();
    EXPECT_FALSE(DB_no_room_for(catalog));
}
