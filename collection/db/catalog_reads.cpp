/*
 * Reads the catalog for callers outside a store. Each public reader checks its arguments, sets the
 * handle's access with true (stores pass false), runs its statements through DB_select or
 * DB_select_int, and hands the result to DB_finish, which ends the transaction. The
 * *_in_transaction helpers skip that framing, so the store steps in catalog_writes.cpp can run
 * them inside a write's transaction. Batch reads of file and sound rows put literal id lists into
 * the statements. The category tree is folded in memory, so case variants of a name merge the same
 * way on any engine.
 */
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "collection/db/catalog.h"
#include "collection/db/catalog_steps.h"
#include "collection/db/row_buffers.h"
#include "collection/db/utf8_text.h"

namespace {

// Upper bound on the sound rows read for one file: DB_get_metadata_in_transaction fails once a
// file has more, so a single file cannot grow the result without limit.
constexpr int kMaxSoundsPerFile = 1000;

// With newest, rows come in descending id order, so the first row is the highest id. Without it,
// no order is asked for, so which of several rows under one path comes first is up to the engine.
// *fileId is -1 whenever no row was found.
DB_error LookupInTransaction(DB_handle* h, const char* path, int32_t* fileId, bool newest) {
    SQLLEN ind;
    bool found = false;
    int32_t id = -1;
    DB_error err = DB_select_int(
        h,
        newest ? "SELECT FILE_ID FROM AUDIO_FILE WHERE FILE_NAME = ? ORDER BY 1 DESC"
               : "SELECT FILE_ID FROM AUDIO_FILE WHERE FILE_NAME = ?",
        [&] { return DB_bind_text_param(h, 1, path, &ind); }, &id, &found);
    *fileId = found ? id : -1;
    return err;
}

// The row callback sets stop after the first row, so at most one row is converted. When no row
// matches, *out is not touched, so callers reset it first to read null as absent.
DB_error GetFileInTransaction(DB_handle* h, int32_t fileId, std::unique_ptr<DB_file>* out) {
    auto buffer = std::make_unique<DB_file_buffer>();
    return DB_select(
        h, "SELECT * FROM AUDIO_FILE WHERE FILE_ID = ?",
        [&] { return DB_bind_int_param(h, 1, &fileId); }, [&] { return buffer->Bind(h); },
        [&](bool* stop) {
            *out = buffer->ToRow();
            *stop = true;
            return DB_error();
        });
}

// The table name is formatted into the statement text, so only this file's fixed table names are
// passed; 64 bytes hold them. A COUNT that returns no row at all is turned into an error.
DB_error CountRows(DB_handle* h, const char* table, int* count) {
    char sql[64];
    std::snprintf(sql, sizeof sql, "SELECT COUNT(*) FROM %s", table);
    bool found = false;
    int32_t value = 0;
    DB_error err = DB_select_int(h, sql, nullptr, &value, &found);
    if (!err && !found) {
        return std::string("unable to get row count from ") + table;
    }
    *count = value;
    return err;
}

} // namespace

DB_error DB_lookup_in_transaction(DB_handle* h, const char* path, int32_t* fileId, bool newest) {
    return LookupInTransaction(h, path, fileId, newest);
}

// The lookup here runs outside any store, so newest stays off. DB_finish ends the transaction with
// the lookup's result.
DB_error DB_lookup(DB_handle* h, const char* path, int32_t* fileId) {
    if (h == nullptr || path == nullptr || fileId == nullptr) {
        return DB_invalid_argument("DB_lookup");
    }
    DB_set_access(h, true);
    return DB_finish(h, LookupInTransaction(h, path, fileId, false));
}

DB_error DB_get_counts(DB_handle* h, int* files, int* sounds) {
    if (h == nullptr || files == nullptr || sounds == nullptr) {
        return DB_invalid_argument("DB_get_counts");
    }
    DB_set_access(h, true);
    // SOUND is counted only when the AUDIO_FILE count succeeded, and both counts end in one
    // DB_finish.
    DB_error err = CountRows(h, "AUDIO_FILE", files);
    if (!err) {
        err = CountRows(h, "SOUND", sounds);
    }
    return DB_finish(h, std::move(err));
}

DB_error DB_get_file(DB_handle* h, int32_t fileId, std::unique_ptr<DB_file>* out) {
    if (h == nullptr || fileId <= 0 || out == nullptr) {
        return DB_invalid_argument("DB_get_file");
    }
    DB_set_access(h, true);
    // Reset before the read so that an absent row shows as null, and reset again after a failed
    // finish so that a row read before the failure is never handed out.
    out->reset();
    DB_error err = DB_finish(h, GetFileInTransaction(h, fileId, out));
    if (err) {
        out->reset();
    }
    return err;
}

DB_error DB_get_sound(DB_handle* h, int32_t fileId, int32_t sampleRate,
                      std::unique_ptr<DB_sound>* out) {
    if (h == nullptr || fileId <= 0 || sampleRate <= 0 || out == nullptr) {
        return DB_invalid_argument("DB_get_sound");
    }
    DB_set_access(h, true);
    out->reset();
    // The buffer is bound as the result columns. Only the first matching row is converted before
    // the fetch stops, and *out is cleared again if the finish fails.
    auto buffer = std::make_unique<DB_sound_buffer>();
    DB_error err = DB_select(
        h, "SELECT * FROM SOUND WHERE FILE_ID = ? AND SOUND_SAMPLE_RATE = ?",
        [&] {
            DB_error e = DB_bind_int_param(h, 1, &fileId);
            return e ? e : DB_bind_int_param(h, 2, &sampleRate);
        },
        [&] { return buffer->Bind(h); },
        [&](bool* stop) {
            *out = buffer->ToRow();
            *stop = true;
            return DB_error();
        });
    err = DB_finish(h, std::move(err));
    if (err) {
        out->reset();
    }
    return err;
}

namespace {

// Ids and rates are numbers the program made, so they go into the statement as literals:
// one text per batch instead of hundreds of bound parameters.
std::string NumberList(std::vector<int32_t>::const_iterator first,
                       std::vector<int32_t>::const_iterator last) {
    // Joins the numbers with commas and no spaces: {3, 5, 9} gives "3,5,9". Callers never pass an
    // empty range, because every batch holds at least one id and every id at least one rate.
    std::string text;
    for (auto it = first; it != last; ++it) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(*it);
    }
    return text;
}

// Puts the id in the high 32 bits and the rate in the low 32, going through uint32_t so that
// neither is sign-extended. Id 7 with rate 44100 gives 7·2^32 + 44100 = 30064815172. Distinct
// pairs give distinct keys.
uint64_t SoundKey(int32_t fileId, int32_t sampleRate) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(fileId)) << 32) |
           static_cast<uint32_t>(sampleRate);
}

} // namespace

DB_error DB_get_files_and_sounds(DB_handle* h, const std::vector<DB_file_sound_key>& keys,
                                 std::vector<std::unique_ptr<DB_file>>* files,
                                 std::vector<std::unique_ptr<DB_sound>>* sounds,
                                 int idsPerStatement) {
    // idsPerStatement must be positive because it is the step of the batch loop below.
    if (h == nullptr || files == nullptr || sounds == nullptr || idsPerStatement <= 0) {
        return DB_invalid_argument("DB_get_files_and_sounds");
    }
    // There is one slot per key, sized up front, so every position exists and stays null unless
    // its rows are found, including when the call fails.
    files->clear();
    files->resize(keys.size());
    sounds->clear();
    sounds->resize(keys.size());
    // The wanted (id, rate) pairs in id order; a batch of ids takes the pairs of its ids.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(keys.size());
    // Keys with an id or rate of 0 or below are left out of every statement, so their slots stay
    // null.
    for (const DB_file_sound_key& key : keys) {
        if (key.fileId > 0 && key.sampleRate > 0) {
            pairs.emplace_back(key.fileId, key.sampleRate);
        }
    }
    // Sorting and removing duplicates groups the pairs by id with rates ascending. Keys (5,44100),
    // (3,22050), (5,44100), (5,48000) give pairs (3,22050), (5,44100), (5,48000) and ids {3,5}.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<int32_t> ids;
    ids.reserve(pairs.size());
    for (const auto& pair : pairs) {
        if (ids.empty() || ids.back() != pair.first) {
            ids.push_back(pair.first);
        }
    }
    // Nothing is readable, so the call returns before any transaction is started, with every slot
    // null.
    if (ids.empty()) {
        return std::nullopt;
    }

    DB_set_access(h, true);
    std::unordered_map<int32_t, std::unique_ptr<DB_file>> fileRows;
    std::unordered_map<uint64_t, std::unique_ptr<DB_sound>> soundRows;
    auto fileBuffer = std::make_unique<DB_file_buffer>();
    auto soundBuffer = std::make_unique<DB_sound_buffer>();
    DB_error err;
    // The ids are cut into runs of step. With 1200 ids and the default 500, the statements cover
    // positions 0–499, 500–999 and 1000–1199.
    const std::size_t step = static_cast<std::size_t>(idsPerStatement);
    for (std::size_t start = 0; start < ids.size() && !err; start += step) {
        const auto first = ids.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last =
            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), start + step));
        const std::string idList = NumberList(first, last);
        const std::string fileSql = "SELECT * FROM AUDIO_FILE WHERE FILE_ID IN (" + idList + ")";
        // Each returned row is filed under its own id. Ids with no AUDIO_FILE row leave no entry.
        err = DB_select(
            h, fileSql.c_str(), nullptr, [&] { return fileBuffer->Bind(h); },
            [&](bool*) {
                std::unique_ptr<DB_file> row = fileBuffer->ToRow();
                const int32_t id = row->fileId;
                fileRows[id] = std::move(row);
                return DB_error();
            });
        if (err) {
            break;
        }
        // Each file at only the rates it was asked at: hits of a similarity search are mostly
        // one pitch of a file, and every rate of the batch for every file would read each
        // file's every variant, waveform and all. Each term is a range of the table's key.
        std::string soundSql = "SELECT * FROM SOUND WHERE ";
        // Pairs are sorted by id, so lower_bound with rate 0, below any kept rate, finds the
        // batch's first pair. The inner loop then walks forward, taking each id's rates in turn.
        // For the example this builds (FILE_ID = 3 AND SOUND_SAMPLE_RATE IN (22050)) OR (FILE_ID =
        // 5 AND SOUND_SAMPLE_RATE IN (44100,48000)).
        auto pair = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(*first, 0));
        for (auto id = first; id != last; ++id) {
            std::vector<int32_t> rates;
            for (; pair != pairs.end() && pair->first == *id; ++pair) {
                rates.push_back(pair->second);
            }
            soundSql.append(id == first ? "(FILE_ID = " : " OR (FILE_ID = ")
                .append(std::to_string(*id))
                .append(" AND SOUND_SAMPLE_RATE IN (")
                .append(NumberList(rates.begin(), rates.end()))
                .append("))");
        }
        err = DB_select(
            h, soundSql.c_str(), nullptr, [&] { return soundBuffer->Bind(h); },
            [&](bool*) {
                std::unique_ptr<DB_sound> row = soundBuffer->ToRow();
                const uint64_t key = SoundKey(row->fileId, row->sampleRate);
                soundRows[key] = std::move(row);
                return DB_error();
            });
    }
    // Every batch's two statements ran in this one transaction. On any error the slots are left
    // null and nothing read is handed out.
    err = DB_finish(h, std::move(err));
    if (err) {
        return err;
    }
    // A row wanted once (every file of a list at its own pitch) is moved, not copied.
    std::unordered_map<int32_t, int> fileUses;
    std::unordered_map<uint64_t, int> soundUses;
    for (const DB_file_sound_key& key : keys) {
        if (key.fileId > 0 && key.sampleRate > 0) {
            ++fileUses[key.fileId];
            ++soundUses[SoundKey(key.fileId, key.sampleRate)];
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const DB_file_sound_key& key = keys[i];
        if (key.fileId <= 0 || key.sampleRate <= 0) {
            continue;
        }
        // A key whose row was not returned keeps a null slot; its file and sound slots are filled
        // independently.
        if (auto it = fileRows.find(key.fileId); it != fileRows.end()) {
            (*files)[i] = --fileUses[key.fileId] == 0 ? std::move(it->second)
                                                      : std::make_unique<DB_file>(*it->second);
        }
        const uint64_t soundKey = SoundKey(key.fileId, key.sampleRate);
        if (auto it = soundRows.find(soundKey); it != soundRows.end()) {
            (*sounds)[i] = --soundUses[soundKey] == 0 ? std::move(it->second)
                                                      : std::make_unique<DB_sound>(*it->second);
        }
    }
    return std::nullopt;
}

DB_error DB_get_metadata_in_transaction(DB_handle* h, int32_t fileId,
                                        std::unique_ptr<DB_file_sounds>* out) {
    out->reset();
    auto result = std::make_unique<DB_file_sounds>();
    DB_error err = GetFileInTransaction(h, fileId, &result->file);
    // A missing file is not an error: the sound read is skipped and *out stays null.
    if (!err && result->file) {
        auto buffer = std::make_unique<DB_sound_buffer>();
        // Column 2 of SOUND is the sample rate, the position InsertSoundRow binds it to, so the
        // rows come highest rate first.
        err = DB_select(
            h, "SELECT * FROM SOUND WHERE FILE_ID = ? ORDER BY 2 DESC",
            [&] { return DB_bind_int_param(h, 1, &fileId); }, [&] { return buffer->Bind(h); },
            [&](bool*) -> DB_error {
                // Fails on the row past kMaxSoundsPerFile. The partial result is then dropped,
                // because *out is set only when err is empty.
                if (result->sounds.size() >= kMaxSoundsPerFile) {
                    return std::string("too many sounds for file");
                }
                result->sounds.push_back(buffer->ToRow());
                return std::nullopt;
            });
    }
    if (!err && result->file) {
        *out = std::move(result);
    }
    return err;
}

DB_error DB_get_metadata(DB_handle* h, int32_t fileId, std::unique_ptr<DB_file_sounds>* out) {
    if (h == nullptr || fileId <= 0 || out == nullptr) {
        return DB_invalid_argument("DB_get_metadata");
    }
    DB_set_access(h, true);
    // Read into a local so that *out receives the rows only after the transaction has finished
    // without error.
    std::unique_ptr<DB_file_sounds> result;
    DB_error err = DB_finish(h, DB_get_metadata_in_transaction(h, fileId, &result));
    out->reset();
    if (!err) {
        *out = std::move(result);
    }
    return err;
}

DB_error DB_get_sound_count(DB_handle* h, int32_t fileId, int* count) {
    if (h == nullptr || fileId <= 0 || count == nullptr) {
        return DB_invalid_argument("DB_get_sound_count");
    }
    DB_set_access(h, true);
    bool found = false;
    int32_t value = 0;
    DB_error err = DB_select_int(
        h, "SELECT COUNT(*) FROM SOUND WHERE FILE_ID = ?",
        [&] { return DB_bind_int_param(h, 1, &fileId); }, &value, &found);
    // COUNT(*) returns a row even for an unknown id (a count of 0), so no row at all is reported
    // as a failed read.
    if (!err && !found) {
        err = std::string("unable to get row count from SOUND");
    }
    if (!err) {
        *count = value;
    }
    return DB_finish(h, std::move(err));
}

namespace {

// One CATREGISTER row. catKey and subcatKey are filled by FoldCategories with FoldCase of cat and
// subcat and decide the sort order.
struct CategoryRow {
    int32_t supercat;
    std::string cat;
    std::string subcat;
    int32_t count;
    std::string catKey;
    std::string subcatKey;
};

// Merges the count into the last node when the names differ only in case; the node keeps
// the byte-wise smallest spelling, so that every engine gives the same name.
template <typename Node>
Node* FoldInto(DB_list<Node>& list, const std::string& name, const std::string& key, int count) {
    // Only the tail is compared, so variants merge only when they are adjacent, which the sort in
    // FoldCategories provides. 'Drums' with 4 followed by 'drums' with 2 under one key make a
    // single node 'Drums' with 6, since 'D' sorts before 'd' byte-wise.
    Node* last = list.tail();
    if (last != nullptr && FoldCase(last->name) == key) {
        last->count += count;
        if (name < last->name) {
            last->name = name;
        }
        return last;
    }
    auto node = std::make_unique<Node>();
    node->name = name;
    node->count = count;
    return list.Append(std::move(node));
}

void FoldCategories(std::vector<CategoryRow>& rows, DB_cats* cats) {
    // The engines order text differently (bytes, or a locale), so the rows are put in one
    // order here: case variants of a name meet whatever the engine's collation.
    for (auto& row : rows) {
        row.catKey = FoldCase(row.cat);
        row.subcatKey = FoldCase(row.subcat);
    }
    // Both folded keys come before the spellings, so rows of one folded category sit together and,
    // inside that group, rows of one folded sub-category sit together. The sub-categories of
    // 'Drums' and 'drums' therefore meet in the merged node's list. The spellings at the end
    // complete the order, so the result does not depend on the engine's row order.
    std::sort(rows.begin(), rows.end(), [](const CategoryRow& a, const CategoryRow& b) {
        return std::tie(a.supercat, a.catKey, a.subcatKey, a.cat, a.subcat) <
               std::tie(b.supercat, b.catKey, b.subcatKey, b.cat, b.subcat);
    });
    // Every row counts toward the grand total, but only supercat 1 to 3 maps onto supercats[0..2].
    // A blank category counts only toward its supercat, and a blank sub-category only toward its
    // category.
    for (const auto& row : rows) {
        cats->total += row.count;
        if (row.supercat < 1 || row.supercat > 3) {
            continue;
        }
        DB_supercat& super = cats->supercats[row.supercat - 1];
        super.total += row.count;
        if (IsBlank(row.cat)) {
            continue;
        }
        DB_cat_node* cat = FoldInto(super.cats, row.cat, row.catKey, row.count);
        if (IsBlank(row.subcat)) {
            continue;
        }
        FoldInto(cat->subcats, row.subcat, row.subcatKey, row.count);
    }
}

} // namespace

DB_error DB_get_cats(DB_handle* h, std::unique_ptr<DB_cats>* out) {
    if (h == nullptr || out == nullptr) {
        return DB_invalid_argument("DB_get_cats");
    }
    DB_set_access(h, true);
    out->reset();
    std::vector<CategoryRow> rows;
    int32_t supercat = 0;
    int32_t count = 0;
    char cat[DB_TEXT_COLUMN];
    char subcat[DB_TEXT_COLUMN];
    SQLLEN ind[4];
    // Columns land in fixed-size buffers, and DB_column_text turns each text buffer and its
    // indicator into a string.
    DB_error err = DB_select(
        h, "SELECT SUPERCAT, CAT, SUBCAT, CATCOUNT FROM CATREGISTER ORDER BY 1,2,3", nullptr,
        [&] {
            DB_error e = DB_bind_int_column(h, 1, &supercat, &ind[0]);
            if (!e) {
                e = DB_bind_text_column(h, 2, cat, &ind[1]);
            }
            if (!e) {
                e = DB_bind_text_column(h, 3, subcat, &ind[2]);
            }
            return e ? e : DB_bind_int_column(h, 4, &count, &ind[3]);
        },
        [&](bool*) {
            rows.push_back({supercat,
                            DB_column_text(cat, ind[1]),
                            DB_column_text(subcat, ind[2]),
                            count,
                            {},
                            {}});
            return DB_error();
        });
    // Rows are folded only after a successful finish. On error *out stays null because it was
    // reset above.
    err = DB_finish(h, std::move(err));
    if (!err) {
        auto cats = std::make_unique<DB_cats>();
        FoldCategories(rows, cats.get());
        *out = std::move(cats);
    }
    return err;
}

DB_error DB_get_genres(DB_handle* h, DB_genre_list* out) {
    if (h == nullptr || out == nullptr) {
        return DB_invalid_argument("DB_get_genres");
    }
    DB_set_access(h, true);
    DB_genre_list genres;
    char genre[DB_TEXT_COLUMN];
    SQLLEN ind;
    // Genres collect into a local list that is moved into *out only on success. On error *out is
    // left as it was.
    DB_error err = DB_select(
        h, "SELECT GENRE FROM GENREGISTER ORDER BY 1", nullptr,
        [&] { return DB_bind_text_column(h, 1, genre, &ind); },
        [&](bool*) {
            auto node = std::make_unique<DB_genre_node>();
            node->name = DB_column_text(genre, ind);
            genres.Append(std::move(node));
            return DB_error();
        });
    err = DB_finish(h, std::move(err));
    if (!err) {
        *out = std::move(genres);
    }
    return err;
}
