/*
 * Three catalog reads, each run as one read-only transaction that DB_finish ends by committing or
 * rolling back. The change count reads the counter table only once that table is known to exist,
 * and remembers this on the handle. The two id lookups first sort their input and drop repeats.
 * They then query in batches of a size the caller sets, each batch one SELECT … IN statement.
 * DB_select drives each statement through callbacks that bind parameters, bind result columns and
 * take each row.
 */
#include "collection/db/change_reads.h"

#include <sqlext.h>

#include <algorithm>
#include <unordered_map>

#include "collection/db/catalog_steps.h"
#include "collection/db/signature_cache.h"
#include "collection/db/statement.h"

DB_error DB_get_change_count(DB_handle* h, int64_t* value) {
    if (h == nullptr || value == nullptr) {
        return DB_invalid_argument("DB_get_change_count");
    }
    *value = 0;
    DB_set_access(h, true);
    DB_error err;
    // The first write makes the counter; asking for it before then is no failure.
    if (!h->changeCounterReady) {
        bool exists = false;
        err = DB_table_exists(h, "CATALOG_CHANGES", &exists);
        if (!err && exists) {
            // The flag stays set until DB_reconnect clears it, so later calls skip the existence
            // check.
            h->changeCounterReady = true;
        }
    }
    if (!err && h->changeCounterReady) {
        err = DB_read_change_counter(h, value);
    }
    return DB_finish(h, std::move(err));
}

DB_error DB_get_file_ids(DB_handle* h, const std::vector<std::string>& paths,
                         std::vector<int32_t>* ids, int pathsPerStatement) {
    if (h == nullptr || ids == nullptr || pathsPerStatement <= 0) {
        return DB_invalid_argument("DB_get_file_ids");
    }
    // Every slot starts at -1, so a path with no row, and any early return below, leaves -1.
    ids->assign(paths.size(), -1);
    for (const std::string& path : paths) {
        if (path.size() > static_cast<std::size_t>(DB_TEXT_MAX)) {
            return DB_invalid_argument("DB_get_file_ids");
        }
    }
    // Repeats are asked once: {"b","a","b"} becomes {"a","b"}; an empty list returns before any
    // transaction is opened.
    std::vector<std::string> asked = paths;
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    if (asked.empty()) {
        return std::nullopt;
    }

    DB_set_access(h, true);
    std::unordered_map<std::string, int32_t> found;
    // One indicator per parameter slot, shared by every batch, since no batch binds more than
    // pathsPerStatement parameters.
    std::vector<SQLLEN> indicators(static_cast<std::size_t>(pathsPerStatement));
    int32_t id = 0;
    SQLLEN idIndicator = 0;
    char name[DB_TEXT_COLUMN] = {};
    SQLLEN nameIndicator = 0;
    DB_error err;
    const std::size_t step = static_cast<std::size_t>(pathsPerStatement);
    // With 450 paths and a step of 200 the batches are [0,200), [200,400) and [400,450); the loop
    // stops at the first error.
    for (std::size_t start = 0; start < asked.size() && !err; start += step) {
        const std::size_t end = std::min(asked.size(), start + step);
        // Paths are the user's text: they go in as parameters, never into the statement.
        std::string sql = "SELECT FILE_ID, FILE_NAME FROM AUDIO_FILE WHERE FILE_NAME IN (";
        for (std::size_t i = start; i < end; ++i) {
            sql += i == start ? "?" : ",?";
        }
        sql += ")";
        err = DB_select(
            h, sql.c_str(),
            [&] {
                DB_error e;
                for (std::size_t i = start; i < end && !e; ++i) {
                    e = DB_bind_text_param(h, static_cast<int>(i - start + 1), asked[i].c_str(),
                                           &indicators[i - start]);
                }
                return e;
            },
            [&] {
                DB_error e = DB_bind_int_column(h, 1, &id, &idIndicator);
                return e ? e : DB_bind_text_column(h, 2, name, &nameIndicator);
            },
            [&](bool*) {
                if (idIndicator != SQL_NULL_DATA) {
                    // try_emplace starts a name at -1, and max keeps the largest id when several
                    // rows share the name.
                    int32_t& known = found.try_emplace(DB_column_text(name, nameIndicator), -1)
                                         .first->second;
                    known = std::max(known, id);
                }
                return DB_error();
            });
    }
    err = DB_finish(h, std::move(err));
    if (err) {
        return err;
    }
    // Results map back by original position, so a path given twice gets the same id at both
    // positions.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (auto it = found.find(paths[i]); it != found.end()) {
            (*ids)[i] = it->second;
        }
    }
    return std::nullopt;
}

DB_error DB_get_stored_file_ids(DB_handle* h, const std::vector<int32_t>& ids,
                                std::vector<int32_t>* stored, int idsPerStatement) {
    if (h == nullptr || stored == nullptr || idsPerStatement <= 0) {
        return DB_invalid_argument("DB_get_stored_file_ids");
    }
    stored->clear();
    std::vector<int32_t> asked;
    for (int32_t id : ids) {
        // Ids of 0 or below, such as the -1 of an uncatalogued path, are dropped without being
        // asked.
        if (id > 0) {
            asked.push_back(id);
        }
    }
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    if (asked.empty()) {
        return std::nullopt;
    }

    DB_set_access(h, true);
    int32_t id = 0;
    SQLLEN indicator = 0;
    DB_error err;
    const std::size_t step = static_cast<std::size_t>(idsPerStatement);
    for (std::size_t start = 0; start < asked.size() && !err; start += step) {
        const std::size_t end = std::min(asked.size(), start + step);
        // Numbers the program holds: they go into the statement as literals.
        std::string sql = "SELECT FILE_ID FROM AUDIO_FILE WHERE FILE_ID IN (";
        for (std::size_t i = start; i < end; ++i) {
            // Only the first id goes in without a comma: {3,7} gives "IN (3,7)".
            sql.append(i == start ? "" : ",").append(std::to_string(asked[i]));
        }
        sql += ")";
        err = DB_select(
            h, sql.c_str(), nullptr, [&] { return DB_bind_int_column(h, 1, &id, &indicator); },
            [&](bool*) {
                if (indicator != SQL_NULL_DATA) {
                    stored->push_back(id);
                }
                return DB_error();
            });
    }
    err = DB_finish(h, std::move(err));
    if (err) {
        // Cleared so that a failure never hands back ids from the batches that did succeed.
        stored->clear();
        return err;
    }
    // Rows from several batches arrive in no promised order, so the result is sorted and
    // deduplicated again.
    std::sort(stored->begin(), stored->end());
    stored->erase(std::unique(stored->begin(), stored->end()), stored->end());
    return std::nullopt;
}
