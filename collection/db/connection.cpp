#include "collection/db/connection.h"

#include "collection/db/fault_seam.h"
#include "collection/db/signature_cache.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool ContainsNoCase(const std::string& text, const char* piece) {
    const char* end = piece + std::strlen(piece);
    return std::search(text.begin(), text.end(), piece, end, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

} // namespace

DB_error DB_invalid_argument(const char* operation) {
    return std::string("invalid argument to ") + operation;
}

DB_error DB_odbc_error(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    switch (rc) {
    case SQL_SUCCESS:
    case SQL_SUCCESS_WITH_INFO:
        return std::nullopt;
    case SQL_STILL_EXECUTING:
        return std::string("still executing");
    case SQL_NEED_DATA:
        return std::string("need data");
    case SQL_NO_DATA:
        return std::string("no data");
    case SQL_INVALID_HANDLE:
        return std::string("invalid ODBC handle");
    case SQL_ERROR:
        break;
    default:
        return std::string("unknown ODBC return code");
    }
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    SQLRETURN drc =
        SQLGetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
    if (drc != SQL_SUCCESS && drc != SQL_SUCCESS_WITH_INFO) {
        return std::string("unknown ODBC error");
    }
    char text[600];
    std::snprintf(text, sizeof text, "[%s][%d]%s", reinterpret_cast<char*>(state),
                  static_cast<int>(native), reinterpret_cast<char*>(message));
    return std::string(text);
}

namespace {

// A value of a connection string, in braces where its own characters would end it.
std::string ConnectionValue(const std::string& value) {
    if (value.find_first_of(";{}=") == std::string::npos && (value.empty() || value[0] != ' '))
        return value;
    std::string braced = "{";
    for (char c : value)
        braced += c == '}' ? std::string("}}") : std::string(1, c);
    return braced + "}";
}

// The data source by its name, with the program's bound on the SQLite driver's lock wait over
// whatever the data source says (the driver takes a connection string's value over its data
// source's; other drivers pass over a key they do not know).
SQLRETURN ConnectTo(DB_handle& h) {
    std::string text = "DSN=" + ConnectionValue(h.dataSource) +
                       ";Timeout=" + std::to_string(DB_LOCK_WAIT_MS / 2);
    // An empty name leaves the data source's own (psqlODBC's Username).
    if (!h.userName.empty())
        text += ";UID=" + ConnectionValue(h.userName);
    if (!h.password.empty())
        text += ";PWD=" + ConnectionValue(h.password);
    SQLCHAR completed[1024];
    SQLSMALLINT length = 0;
    return SQLDriverConnect(h.dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, completed,
                            sizeof completed, &length, SQL_DRIVER_NOPROMPT);
}

// What follows every connect: the statement handle, the engine, and on a server the bound on
// waits for another connection's row or table lock, kept for the whole session.
DB_error StartSession(DB_handle& h) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt);
    if (!SQL_SUCCEEDED(rc)) {
        h.stmt = SQL_NULL_HSTMT;
        return DB_odbc_error(rc, SQL_HANDLE_DBC, h.dbc);
    }
    char name[256] = {};
    SQLSMALLINT length = 0;
    h.engine = DB_engine::SQLite;
    if (SQL_SUCCEEDED(SQLGetInfo(h.dbc, SQL_DBMS_NAME, name, sizeof name, &length)) &&
        strncasecmp(name, "PostgreSQL", 10) == 0) {
        h.engine = DB_engine::PostgreSQL;
        const std::string bound = "SET lock_timeout = " + std::to_string(DB_LOCK_WAIT_MS);
        // A SET inside a transaction that is rolled back is undone: it is committed at once.
        const bool set = SQL_SUCCEEDED(SQLExecDirect(h.stmt, (SQLCHAR*)bound.c_str(), SQL_NTS));
        SQLFreeStmt(h.stmt, SQL_CLOSE);
        SQLEndTran(SQL_HANDLE_DBC, h.dbc, set ? SQL_COMMIT : SQL_ROLLBACK);
    }
    return std::nullopt;
}

} // namespace

DB_error DB_connect(const char* dataSource, const char* userName, const char* password,
                    DB_handle** out) {
    if (dataSource == nullptr || userName == nullptr || password == nullptr || out == nullptr) {
        return DB_invalid_argument("DB_connect");
    }
    // Pooling is a process-wide wish; a driver manager without it still connects.
    SQLSetEnvAttr(SQL_NULL_HENV, SQL_ATTR_CONNECTION_POOLING,
                  reinterpret_cast<SQLPOINTER>(SQL_CP_ONE_PER_DRIVER), SQL_IS_UINTEGER);

    auto* h = new DB_handle;
    h->dataSource = dataSource;
    h->userName = userName;
    h->password = password;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h->env);
    if (!SQL_SUCCEEDED(rc)) {
        delete h;
        return std::string("unable to allocate ODBC environment handle");
    }
    rc = SQLSetEnvAttr(h->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                       SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(rc)) {
        SQLSetEnvAttr(h->env, SQL_ATTR_CP_MATCH, reinterpret_cast<SQLPOINTER>(SQL_CP_RELAXED_MATCH),
                      SQL_IS_UINTEGER);
        rc = SQLAllocHandle(SQL_HANDLE_DBC, h->env, &h->dbc);
    }
    if (!SQL_SUCCEEDED(rc)) {
        DB_error err = DB_odbc_error(rc, SQL_HANDLE_ENV, h->env);
        SQLFreeHandle(SQL_HANDLE_ENV, h->env);
        delete h;
        return err;
    }
    // The driver must never open a dialog: there may be no display at all.
    SQLSetConnectAttr(h->dbc, SQL_ATTR_QUIET_MODE, nullptr, SQL_IS_POINTER);
    rc = SQLSetConnectAttr(h->dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(rc)) {
        rc = ConnectTo(*h);
    }
    if (!SQL_SUCCEEDED(rc)) {
        DB_error err = DB_odbc_error(rc, SQL_HANDLE_DBC, h->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, h->dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, h->env);
        delete h;
        return err;
    }
    if (DB_error err = StartSession(*h)) {
        DB_disconnect(h);
        return err;
    }
    *out = h;
    return std::nullopt;
}

namespace {

constexpr int kReconnectSeconds = 10;

} // namespace

DB_error DB_reconnect(DB_handle* h) {
    if (h == nullptr || h->dbc == SQL_NULL_HDBC || h->dataSource.empty()) {
        return DB_invalid_argument("DB_reconnect");
    }
    // The old connection's answers are of no use: a dead one cannot even roll back.
    DB_rollback(h);
    if (h->stmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, h->stmt);
        h->stmt = SQL_NULL_HSTMT;
    }
    SQLDisconnect(h->dbc);
    // A fresh connection handle: a driver that could not let go of the dead connection would
    // refuse a new one on the old handle.
    SQLHDBC fresh = SQL_NULL_HDBC;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h->env, &fresh))) {
        SQLFreeHandle(SQL_HANDLE_DBC, h->dbc);
        h->dbc = fresh;
    }
    h->changeCounterReady = false;
    SQLSetConnectAttr(h->dbc, SQL_ATTR_QUIET_MODE, nullptr, SQL_IS_POINTER);
    // A server behind a cut network answers no connection attempt at all: the user waits a
    // few seconds for the message, not the system's minutes.
    SQLSetConnectAttr(h->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(kReconnectSeconds)),
                      SQL_IS_UINTEGER);
    SQLRETURN rc =
        SQLSetConnectAttr(h->dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(rc)) {
        rc = ConnectTo(*h);
    }
    if (!SQL_SUCCEEDED(rc)) {
        return DB_odbc_error(rc, SQL_HANDLE_DBC, h->dbc);
    }
    if (DB_error err = StartSession(*h)) {
        SQLDisconnect(h->dbc);
        return err;
    }
    return std::nullopt;
}

namespace {

// What psqlODBC says, under the general state HY000, when the server went away under a
// statement, a savepoint or a send. Only these words count: HY000 alone is any failure at all.
constexpr const char* kLostWordings[] = {
    "server closed the connection unexpectedly",
    "terminating connection due to administrator command",
    "internal savepoint failed",
    "could not send data to server",
    "no connection to the server",
};

} // namespace

bool DB_is_connection_lost(const std::string& error) {
    // "[SSSSS][native]message", as DB_odbc_error writes it.
    if (error.size() < 7 || error[0] != '[' || error[6] != ']') {
        return false;
    }
    const std::string state = error.substr(1, 5);
    if (state.compare(0, 2, "08") == 0 || state == "57P01" || state == "57P02" ||
        state == "57P03") {
        return true;
    }
    if (state != "HY000") {
        return false;
    }
    for (const char* wording : kLostWordings) {
        if (ContainsNoCase(error, wording)) {
            return true;
        }
    }
    return false;
}

DB_handle::DB_handle() = default;
DB_handle::~DB_handle() = default;

DB_error DB_disconnect(DB_handle* handle) {
    if (handle == nullptr) {
        return DB_invalid_argument("DB_disconnect");
    }
    // An open transaction would make the disconnect fail; nothing uncommitted is wanted.
    DB_rollback(handle);
    if (handle->stmt != SQL_NULL_HSTMT) {
        SQLFreeHandle(SQL_HANDLE_STMT, handle->stmt);
    }
    SQLRETURN rc = SQLDisconnect(handle->dbc);
    DB_error err = DB_odbc_error(rc, SQL_HANDLE_DBC, handle->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, handle->dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, handle->env);
    delete handle;
    return err;
}

DB_error DB_commit(DB_handle* handle) {
    if (DB_error fault = DB_fault("COMMIT")) {
        SQLEndTran(SQL_HANDLE_DBC, handle->dbc, SQL_ROLLBACK);
        return fault;
    }
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, handle->dbc, SQL_COMMIT);
    return DB_odbc_error(rc, SQL_HANDLE_DBC, handle->dbc);
}

DB_error DB_rollback(DB_handle* handle) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, handle->dbc, SQL_ROLLBACK);
    DB_error err = DB_odbc_error(rc, SQL_HANDLE_DBC, handle->dbc);
    // SQLite rolls a transaction back by itself when the disk is full or a write fails, but
    // the driver goes on counting it as open: its ROLLBACK and COMMIT are refused from then
    // on, later statements run outside any transaction, and it refuses to disconnect. Opening
    // a transaction for it to end brings the two together again.
    if (err && ContainsNoCase(*err, "no transaction is active") && handle->stmt != SQL_NULL_HSTMT) {
        SQLExecDirect(handle->stmt, (SQLCHAR*)"BEGIN", SQL_NTS);
        SQLFreeStmt(handle->stmt, SQL_CLOSE);
        rc = SQLEndTran(SQL_HANDLE_DBC, handle->dbc, SQL_ROLLBACK);
        err = DB_odbc_error(rc, SQL_HANDLE_DBC, handle->dbc);
    }
    return err;
}

void DB_set_access(DB_handle* handle, bool readOnly) {
    // Drivers that cannot switch modes inside a connection keep working read-write.
    SQLSetConnectAttr(
        handle->dbc, SQL_ATTR_ACCESS_MODE,
        reinterpret_cast<SQLPOINTER>(readOnly ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE),
        SQL_IS_UINTEGER);
}

DB_error DB_finish(DB_handle* handle, DB_error result) {
    if (result) {
        DB_rollback(handle);
        return result;
    }
    DB_error err = DB_commit(handle);
    // A refused commit may leave the transaction open on the driver: the next operation's
    // commit must not store what this one reported as not stored.
    if (err) {
        DB_rollback(handle);
    }
    return err;
}

namespace {

// SQLite's primary result codes, as its driver gives them for the native error number.
constexpr int kSqliteBusy = 5, kSqliteLocked = 6, kSqliteReadOnly = 8, kSqliteIoError = 10,
              kSqliteFull = 13, kSqliteCantOpen = 14;

// A catalog write needs a few pages for its journal and its data: below this the disk is full.
constexpr unsigned long long kRoomForAWrite = 1ull << 20;

} // namespace

bool DB_no_room_for(const std::string& path) {
    if (path.empty())
        return false;
    struct statvfs disk {};
    std::string at = path;
    if (statvfs(at.c_str(), &disk) != 0) {
        // A file that is not there yet: its folder's file system is where it goes.
        const std::size_t slash = at.rfind('/');
        at = slash == std::string::npos ? std::string(".") : at.substr(0, slash + 1);
        if (statvfs(at.c_str(), &disk) != 0)
            return false;
    }
    // Root writes into the blocks a file system keeps back for it.
    const unsigned long long blocks = geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return blocks * disk.f_frsize < kRoomForAWrite;
}

DB_cause DB_failure_cause(const std::string& error, DB_engine engine,
                          const std::string& databaseFile) {
    // "[SSSSS][native]message", as DB_odbc_error writes it.
    const std::size_t close = error.find(']', 7);
    if (error.size() < 9 || error[0] != '[' || error[6] != ']' || error[7] != '[' ||
        close == std::string::npos)
        return DB_cause::Other;
    const std::string state = error.substr(1, 5);
    if (DB_is_connection_lost(error))
        return DB_cause::Lost;
    if (engine == DB_engine::PostgreSQL) {
        if (state == "53100") // disk_full
            return DB_cause::DiskFull;
        if (state == "55P03" || state == "40P01") // lock_not_available, deadlock_detected
            return DB_cause::Locked;
        if (state == "25006") // read_only_sql_transaction
            return DB_cause::ReadOnlyServer;
        return DB_cause::Other;
    }
    char* end = nullptr;
    const long native = std::strtol(error.c_str() + 8, &end, 10);
    if (end != error.c_str() + close)
        return DB_cause::Other;
    // An extended result code carries its primary code in its low byte.
    switch (static_cast<int>(native & 0xFF)) {
    case kSqliteFull:
        return DB_cause::DiskFull;
    case kSqliteReadOnly:
        return DB_cause::Unwritable;
    case kSqliteIoError:
    case kSqliteCantOpen:
        // The driver says "disk I/O error" when a full disk refuses the files SQLite keeps
        // beside the catalog: the file system says which it is.
        return DB_no_room_for(databaseFile) ? DB_cause::DiskFull : DB_cause::Unwritable;
    case kSqliteBusy:
    case kSqliteLocked:
        return DB_cause::Locked;
    default:
        return DB_cause::Other;
    }
}
