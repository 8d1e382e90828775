/*
 * Reads file rows and sound rows for a batch of keys through two prepared statements kept on the
 * caller's connection. Read drops unusable keys and duplicates, and prepares both statements on
 * first use. It then runs the file statement once per slice of kKeysPerStatement ids and asks
 * wantsSounds of each file row it found. Finally it runs the sound statement for the remaining
 * (id, rate) pairs. Run puts a prepared handle in the connection's place, binds the parameter
 * array, fetches into the file or sound buffer and stores each row in Rows, by id or by SoundKey.
 * Any error leaves both maps empty.
 */
#include "tools/webtambrel_server/prepared_rows.h"

#include <sqlext.h>

#include <algorithm>
#include <string>

#include "collection/db/statement.h"

namespace {

// The connection's operations all use its one statement handle: a prepared statement takes
// that place while it runs, so that the column buffers and fetches work on it unchanged.
class StatementInPlace {
public:
    // Saves the connection's own handle before replacing it, so the destructor puts it back on
    // every return path of Run, error returns included.
    StatementInPlace(DB_handle* h, SQLHSTMT statement) : h_(h), saved_(h->stmt) {
        h_->stmt = statement;
    }
    ~StatementInPlace() { h_->stmt = saved_; }
    StatementInPlace(const StatementInPlace&) = delete;
    StatementInPlace& operator=(const StatementInPlace&) = delete;

private:
    DB_handle* h_;
    SQLHSTMT saved_;
};

// Padding for unused places: no file has id 0.
constexpr std::int32_t kNoKey = 0;

} // namespace

// Frees only the handles still allocated; a failed Prepare sets its handle back to SQL_NULL_HSTMT
// after freeing it, so the destructor skips it.
PreparedRowReader::~PreparedRowReader() {
    for (SQLHSTMT statement : {files_, sounds_}) {
        if (statement != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
}

// The id fills the high 32 bits and the rate the low 32, each cast through uint32_t so a negative
// value cannot sign-extend into the other half: file 5 at 44100 gives 5·2^32 + 44100 =
// 21474880580.
std::uint64_t PreparedRowReader::SoundKey(std::int32_t fileId, std::int32_t sampleRate) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(fileId)) << 32) |
           static_cast<std::uint32_t>(sampleRate);
}

// Both statements get exactly kKeysPerStatement slots: with 32, the file statement ends in 32
// placeholders inside IN (...), and the sound statement has 32 ORed terms and so 64 placeholders,
// an id then a rate for each term.
DB_error PreparedRowReader::Prepare() {
    std::string fileSql = "SELECT * FROM AUDIO_FILE WHERE FILE_ID IN (";
    // Each term is a range of the SOUND table's key.
    std::string soundSql = "SELECT * FROM SOUND WHERE ";
    for (int i = 0; i < kKeysPerStatement; ++i) {
        fileSql += i == 0 ? "?" : ",?";
        soundSql += i == 0 ? "(FILE_ID = ? AND SOUND_SAMPLE_RATE = ?)"
                           : " OR (FILE_ID = ? AND SOUND_SAMPLE_RATE = ?)";
    }
    fileSql += ")";
    const std::pair<SQLHSTMT*, const std::string*> statements[] = {{&files_, &fileSql},
                                                                   {&sounds_, &soundSql}};
    for (const auto& [statement, sql] : statements) {
        // On failure the handle goes back to null, so the destructor does not free it and Read
        // calls Prepare again on its next call.
        SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, statement);
        if (DB_error err = DB_odbc_error(rc, SQL_HANDLE_DBC, h_->dbc); err) {
            *statement = SQL_NULL_HSTMT;
            return err;
        }
        rc = SQLPrepare(*statement, (SQLCHAR*)sql->c_str(), SQL_NTS);
        if (DB_error err = DB_odbc_error(rc, SQL_HANDLE_STMT, *statement); err) {
            SQLFreeHandle(SQL_HANDLE_STMT, *statement);
            *statement = SQL_NULL_HSTMT;
            return err;
        }
    }
    return std::nullopt;
}

// Parameter n+1 takes values[n], so the array's layout must follow the placeholders: plain ids for
// the file statement, id and rate pairs for the sound statement.
DB_error PreparedRowReader::Run(SQLHSTMT statement, std::int32_t* values, int count, bool files,
                                Rows* rows) {
    // Until Run returns, the DB_ helpers act on the prepared statement instead of the connection's
    // own handle.
    StatementInPlace inPlace(h_, statement);
    for (int n = 0; n < count; ++n) {
        if (DB_error err = DB_bind_int_param(h_, n + 1, &values[n]); err)
            return err;
    }
    SQLRETURN rc = SQLExecute(statement);
    // SQL_NO_DATA from the execution is not treated as an error; binding and fetching go on as
    // usual.
    if (rc != SQL_NO_DATA) {
        if (DB_error err = DB_odbc_error(rc, SQL_HANDLE_STMT, statement); err)
            return err;
    }
    // Columns are bound after execution, into the buffer that matches the statement; a bind error
    // skips the fetch loop but still reaches the cursor close.
    DB_error err = files ? fileBuffer_.Bind(h_) : soundBuffer_.Bind(h_);
    for (bool gotRow = true; !err;) {
        err = DB_fetch(h_, &gotRow);
        if (err || !gotRow)
            break;
        if (files) {
            std::unique_ptr<DB_file> row = fileBuffer_.ToRow();
            // The id is read before the row is moved into the map.
            const std::int32_t id = row->fileId;
            rows->files[id] = std::move(row);
        } else {
            std::unique_ptr<DB_sound> row = soundBuffer_.ToRow();
            rows->sounds[SoundKey(row->fileId, row->sampleRate)] = std::move(row);
        }
    }
    // The cursor is closed even after a fetch error, so the statement can run again; a fetch error
    // takes precedence over a close error.
    DB_error closed = DB_close_cursor(h_);
    return err ? err : closed;
}

DB_error PreparedRowReader::Read(const std::vector<DB_file_sound_key>& keys,
                                 const std::function<bool(const DB_file&)>& wantsSounds,
                                 Rows* rows) {
    // Both maps start empty, so a call with no usable keys succeeds and finds nothing.
    rows->files.clear();
    rows->sounds.clear();
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    for (const DB_file_sound_key& key : keys) {
        // Ids and rates of 0 or below are dropped here, so the kNoKey padding never names a
        // requested row.
        if (key.fileId > 0 && key.sampleRate > 0)
            pairs.emplace_back(key.fileId, key.sampleRate);
    }
    // Sorting and then unique leave each (id, rate) once, ordered by id; ids takes each id once:
    // {(7,48000),(3,44100),(7,44100),(7,48000)} gives the pairs (3,44100),(7,44100),(7,48000) and
    // the ids 3,7.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<std::int32_t> ids;
    for (const auto& pair : pairs) {
        if (ids.empty() || ids.back() != pair.first)
            ids.push_back(pair.first);
    }
    if (ids.empty())
        return std::nullopt;
    if (files_ == SQL_NULL_HSTMT || sounds_ == SQL_NULL_HSTMT) {
        if (DB_error err = Prepare(); err)
            return err;
    }
    // Every statement run from here on, up to DB_finish, belongs to one transaction.
    DB_set_access(h_, true);
    DB_error err;
    const std::size_t step = kKeysPerStatement;
    // With 70 ids and 32 per statement this runs three times, starting at 0, 32 and 64; the last
    // run holds 6 ids and 26 kNoKey paddings.
    for (std::size_t start = 0; start < ids.size() && !err; start += step) {
        for (std::size_t i = 0; i < step; ++i)
            fileIds_[i] = start + i < ids.size() ? ids[start + i] : kNoKey;
        err = Run(files_, fileIds_, kKeysPerStatement, true, rows);
    }
    // Only the sound rows of the files the caller keeps.
    if (!err) {
        // Keeps only the pairs whose file row was found and accepted by wantsSounds; wantsSounds
        // runs only after every file slice has been read, once per remaining pair.
        pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                   [&](const std::pair<std::int32_t, std::int32_t>& pair) {
                                       const auto file = rows->files.find(pair.first);
                                       return file == rows->files.end() ||
                                              !wantsSounds(*file->second);
                                   }),
                    pairs.end());
    }
    for (std::size_t start = 0; start < pairs.size() && !err; start += step) {
        for (std::size_t i = 0; i < step; ++i) {
            const bool used = start + i < pairs.size();
            // Slot i fills parameters 2i and 2i+1, which match the i-th OR term's FILE_ID and
            // SOUND_SAMPLE_RATE.
            soundKeys_[2 * i] = used ? pairs[start + i].first : kNoKey;
            soundKeys_[2 * i + 1] = used ? pairs[start + i].second : kNoKey;
        }
        err = Run(sounds_, soundKeys_, 2 * kKeysPerStatement, false, rows);
    }
    // DB_finish receives the error so far, and its result is the final one.
    err = DB_finish(h_, std::move(err));
    // On any error both maps are emptied, so the caller never gets part of a result.
    if (err) {
        rows->files.clear();
        rows->sounds.clear();
    }
    return err;
}
