/*
 * Thin wrappers over ODBC calls on the handle's one statement, `h->stmt`, each turning the
 * driver's return code into a `DB_error` through `DB_odbc_error` with the statement's diagnostics.
 * `DB_select` chains them in the order ODBC needs: unbind old columns, reset and bind parameters,
 * execute, bind result columns, fetch each row into `onRow` until it asks to stop, then close the
 * cursor and unbind. `DB_execute` and `DB_fetch` first ask `DB_fault` with the SQL text or
 * "FETCH", so a failure can be forced at either point.
 */
#include "collection/db/statement.h"

#include <sqlext.h>

#include <cstring>

#include "collection/db/fault_seam.h"
#include "collection/db/utf8_text.h"

namespace {

DB_error StatementError(DB_handle* h, SQLRETURN rc) {
    return DB_odbc_error(rc, SQL_HANDLE_STMT, h->stmt);
}

} // namespace

DB_error DB_reset_params(DB_handle* h) {
    return StatementError(h, SQLFreeStmt(h->stmt, SQL_RESET_PARAMS));
}

// The driver reads `*value` only when the statement executes, so the integer must stay alive until
// `DB_execute` returns.
DB_error DB_bind_int_param(DB_handle* h, int n, const int32_t* value) {
    SQLRETURN rc = SQLBindParameter(h->stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                    const_cast<int32_t*>(value), 0, nullptr);
    return StatementError(h, rc);
}

// Bound as a terminated string: for "abc" the length is 3, and both column size and buffer length
// are 4. The text and `*indicator` are read at execution, so both must outlive `DB_execute`.
DB_error DB_bind_text_param(DB_handle* h, int n, const char* text, SQLLEN* indicator) {
    size_t length = std::strlen(text);
    if (length > DB_TEXT_MAX) {
        return std::string("text value is too long");
    }
    *indicator = SQL_NTS;
    SQLRETURN rc =
        SQLBindParameter(h->stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, length + 1, 0,
                         const_cast<char*>(text), static_cast<SQLLEN>(length + 1), indicator);
    return StatementError(h, rc);
}

// `*length` is both the byte count and the length indicator the driver reads at execution. Zero or
// negative lengths are refused, so an empty blob cannot be bound this way.
DB_error DB_bind_binary_param(DB_handle* h, int n, const uint8_t* bytes, SQLLEN* length) {
    if (*length <= 0) {
        return std::string("binary value is too short");
    }
    if (*length > DB_BINARY_MAX) {
        return std::string("binary value is too long");
    }
    SQLRETURN rc = SQLBindParameter(h->stmt, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                    *length, 0, const_cast<uint8_t*>(bytes), *length, length);
    return StatementError(h, rc);
}

// Under ODBC 3 an UPDATE or DELETE that touches no row returns SQL_NO_DATA; that counts as success
// here, not as an error.
DB_error DB_execute(DB_handle* h, const char* sql) {
    if (DB_error fault = DB_fault(sql)) {
        return fault;
    }
    SQLRETURN rc = SQLExecDirect(h->stmt, (SQLCHAR*)sql, SQL_NTS);
    if (rc == SQL_NO_DATA) {
        return std::nullopt;
    }
    return StatementError(h, rc);
}

DB_error DB_unbind_columns(DB_handle* h) {
    return StatementError(h, SQLFreeStmt(h->stmt, SQL_UNBIND));
}

DB_error DB_bind_int_column(DB_handle* h, int n, int32_t* target, SQLLEN* indicator) {
    return StatementError(h, SQLBindCol(h->stmt, n, SQL_C_SLONG, target, 0, indicator));
}

DB_error DB_bind_text_column(DB_handle* h, int n, char* target, SQLLEN* indicator) {
    return StatementError(h, SQLBindCol(h->stmt, n, SQL_C_CHAR, target, DB_TEXT_COLUMN, indicator));
}

DB_error DB_bind_binary_column(DB_handle* h, int n, uint8_t* target, SQLLEN capacity,
                               SQLLEN* indicator) {
    return StatementError(h, SQLBindCol(h->stmt, n, SQL_C_BINARY, target, capacity, indicator));
}

// `*gotRow` is true for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO. At the end of the rows it is false
// and no error is returned; a forced fault also reports no row.
DB_error DB_fetch(DB_handle* h, bool* gotRow) {
    if (DB_error fault = DB_fault("FETCH")) {
        *gotRow = false;
        return fault;
    }
    SQLRETURN rc = SQLFetch(h->stmt);
    *gotRow = SQL_SUCCEEDED(rc);
    if (rc == SQL_NO_DATA) {
        return std::nullopt;
    }
    return StatementError(h, rc);
}

DB_error DB_close_cursor(DB_handle* h) {
    return StatementError(h, SQLCloseCursor(h->stmt));
}

// SQL NULL gives an empty string. At most DB_TEXT_COLUMN - 1 bytes are taken, leaving room for the
// terminator the driver writes.
std::string DB_column_text(const char* target, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA) {
        return std::string();
    }
    std::string text(target, strnlen(target, DB_TEXT_COLUMN - 1));
    // A value longer than the buffer arrives cut at a byte count, perhaps inside a character.
    if (indicator == SQL_NO_TOTAL || indicator >= DB_TEXT_COLUMN) {
        DropCutCharacter(text);
    }
    return text;
}

// Parameters from the previous statement are reset first so that none carry over. An empty
// `bindParams` runs the SQL without parameters.
DB_error DB_run(DB_handle* h, const char* sql, const DB_step& bindParams) {
    DB_error err = DB_reset_params(h);
    if (!err && bindParams) {
        err = bindParams();
    }
    if (!err) {
        err = DB_execute(h, sql);
    }
    return err;
}

DB_error DB_select(DB_handle* h, const char* sql, const DB_step& bindParams,
                   const DB_step& bindColumns, const DB_row_step& onRow) {
    // Columns still bound to an earlier query's buffers are let go before anything runs.
    DB_error err = DB_unbind_columns(h);
    if (!err) {
        err = DB_run(h, sql, bindParams);
    }
    if (err) {
        // A failed execute may still leave a cursor behind on some drivers.
        SQLFreeStmt(h->stmt, SQL_CLOSE);
        return err;
    }
    // Result columns can only be bound once the statement has executed; a bind error skips the
    // fetch loop but still reaches the cursor close.
    err = bindColumns();
    bool stop = false;
    // The loop ends on an error, on the end of the rows, or when `onRow` sets `stop`.
    while (!err && !stop) {
        bool gotRow = false;
        err = DB_fetch(h, &gotRow);
        if (err || !gotRow) {
            break;
        }
        err = onRow(&stop);
    }
    DB_error closeErr = DB_close_cursor(h);
    // Columns stay bound to buffers that are about to go away.
    SQLFreeStmt(h->stmt, SQL_UNBIND);
    // The cursor is closed even after an error, and the first error is reported in preference to a
    // close error.
    return err ? err : closeErr;
}

// Takes the first row's first column and stops there. With no row, `*found` stays false and
// `*value` is left untouched.
DB_error DB_select_int(DB_handle* h, const char* sql, const DB_step& bindParams, int32_t* value,
                       bool* found) {
    int32_t column = 0;
    SQLLEN ind = 0;
    *found = false;
    return DB_select(
        h, sql, bindParams, [&] { return DB_bind_int_column(h, 1, &column, &ind); },
        [&](bool* stop) {
            *value = column;
            *found = true;
            *stop = true;
            return DB_error();
        });
}
