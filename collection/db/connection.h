#pragma once
// The connection to the catalog's ODBC data source and the error texts of every DB_ operation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <sql.h>

// Null (no value) on success; otherwise a text the caller shows as it is.
using DB_error = std::optional<std::string>;

class DB_signature_cache;

enum class DB_engine { SQLite, PostgreSQL };

struct DB_handle {
    DB_handle();
    ~DB_handle();
    DB_handle(const DB_handle&) = delete;
    DB_handle& operator=(const DB_handle&) = delete;

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // One statement handle serves every statement of every operation.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // What the connection was opened with: a long read may open more of the same.
    std::string dataSource, userName, password;
    // The engine behind the connection (from the driver's DBMS name): the codes in its error
    // texts are that engine's.
    DB_engine engine = DB_engine::SQLite;
    // The catalog's change counter table is known to exist.
    bool changeCounterReady = false;
    // Writes this connection committed; each moved the change counter by one. The counter
    // moving by more tells of another program's writes.
    int64_t ownChanges = 0;
    // Similarity searches scan the signatures held here; off, they take the SQL path.
    bool signatureCacheEnabled = true;
    std::unique_ptr<DB_signature_cache> signatures;
};

// Allocates *out on success; the handle is released only by DB_disconnect.
DB_error DB_connect(const char* dataSource, const char* userName, const char* password,
                    DB_handle** out);
// Closes the connection and frees the handle whatever the disconnect answered.
DB_error DB_disconnect(DB_handle* handle);
// Drops the handle's connection (whatever state it is in) and opens it again to the data
// source it was opened with, keeping the handle. On failure the handle stays without a
// connection, ready for another try or for DB_disconnect.
DB_error DB_reconnect(DB_handle* handle);

// True when an error text says the connection to the database server is gone or could not
// be made: the SQLSTATE classes 08 (connection exception) and the server's shutdown states
// 57P01 to 57P03, and the general state HY000 where the driver's words say the server went
// away. Such an error says nothing about the catalog's rows.
bool DB_is_connection_lost(const std::string& error);

// Why a call failed, where the cause is one that every further write of the catalog would meet
// until it is gone: the catalog's disk is full, its file cannot be written (or opened), another
// program holds it locked, the database server accepts no changes, or the connection to its
// server was lost. Other: anything else, which may concern only the rows of that call.
//
// The cause is read from the engine's own codes in the text ("[SSSSS][native]message"): the
// result code SQLite gives as the native number, PostgreSQL's SQLSTATE. The message's words
// never count, since a path in it can hold any words. A SQLite I/O error or a file that cannot
// be opened is a full disk when the catalog file's file system has no room left
// (`databaseFile`, where known).
enum class DB_cause { Other, DiskFull, Unwritable, Locked, ReadOnlyServer, Lost };
DB_cause DB_failure_cause(const std::string& error, DB_engine engine,
                          const std::string& databaseFile = {});

// True when the file system that holds `path` (a file or a folder) has less room than a
// write of the catalog needs.
bool DB_no_room_for(const std::string& path);

// How long a statement waits for another program's lock on the catalog before it gives up: a
// few seconds under the busy cursor, not the driver's minutes. The program sets it on every
// connection, whatever the data source says: the SQLite driver's wait (which it makes twice,
// so half of it is asked for), the server's lock_timeout on PostgreSQL; the direct reads of
// the catalog file wait as long.
constexpr int DB_LOCK_WAIT_MS = 3000;

// The one rule that turns an ODBC return code into an error text; the diagnostic record is
// read from the handle the failing call used.
DB_error DB_odbc_error(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);

DB_error DB_invalid_argument(const char* operation);

DB_error DB_commit(DB_handle* handle);
// The rollback's own error, if any. Where the engine had already ended the transaction by
// itself (SQLite does on a full disk or an I/O error) while the driver still counts it as open,
// the driver's count is put right, so that the next operation starts a transaction of its own.
DB_error DB_rollback(DB_handle* handle);
// Read-only for pure reads, read-write for writes.
void DB_set_access(DB_handle* handle, bool readOnly);

// Ends an operation: commits on success, rolls back and keeps the first error otherwise.
DB_error DB_finish(DB_handle* handle, DB_error result);
