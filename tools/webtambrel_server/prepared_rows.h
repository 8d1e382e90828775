#pragma once
// The file rows and sound rows of a reply's hits, read through two statements that one
// catalog connection prepares once and runs again for every slice of every reply: a reply of
// 200 hits costs a few executions and no parsing, where statements made afresh would each be
// parsed and planned again, and with many workers wait on the engine's allocator.

#include <sql.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "collection/db/catalog.h"
#include "collection/db/connection.h"
#include "collection/db/row_buffers.h"

class PreparedRowReader {
public:
    // Ids and rates named by one execution.
    static constexpr int kKeysPerStatement = 32;

    // The connection stays the caller's; it must outlive the reader.
    explicit PreparedRowReader(DB_handle* h) : h_(h) {}
    ~PreparedRowReader();
    PreparedRowReader(const PreparedRowReader&) = delete;
    PreparedRowReader& operator=(const PreparedRowReader&) = delete;

    // The file row of each key's file and, where wantsSounds says so of the file row, its
    // sound row at the key's rate, all read in one transaction; a row that does not exist is
    // missing from the map. Ids and rates of 0 or below find nothing.
    struct Rows {
        std::unordered_map<std::int32_t, std::unique_ptr<DB_file>> files;
        std::unordered_map<std::uint64_t, std::unique_ptr<DB_sound>> sounds;
    };
    DB_error Read(const std::vector<DB_file_sound_key>& keys,
                  const std::function<bool(const DB_file&)>& wantsSounds, Rows* rows);
    static std::uint64_t SoundKey(std::int32_t fileId, std::int32_t sampleRate);

private:
    DB_error Prepare();
    // Runs a prepared statement with the parameters bound to `values` and hands each row over.
    DB_error Run(SQLHSTMT statement, std::int32_t* values, int count, bool files, Rows* rows);

    DB_handle* h_;
    SQLHSTMT files_ = SQL_NULL_HSTMT;
    SQLHSTMT sounds_ = SQL_NULL_HSTMT;
    std::int32_t fileIds_[kKeysPerStatement] = {};
    std::int32_t soundKeys_[2 * kKeysPerStatement] = {};
    DB_file_buffer fileBuffer_;
    DB_sound_buffer soundBuffer_;
};
