/*
 * Writes the catalog in transactions that begin by bumping the change counter. IndexFile replaces
 * one file: it removes the old rows and register counts, inserts the file row, reads back the id
 * the database gave it, then inserts the sound rows and the words of the chosen texts under that
 * id and counts the file into both registers. IndexFiles and StoreFiles run IndexFile for each
 * file; StoreFiles first reads each path's current entry and asks the step for the rows that
 * replace it. FinishStore ends either transaction, restoring the rows' original ids on rollback
 * and updating ownChanges and the signature cache on commit. Removals run RemoveFile for each id
 * under the same framing.
 */
#include <sqlext.h>

#include <cstring>

#include "collection/db/catalog.h"
#include "collection/db/catalog_steps.h"
#include "collection/db/signature_cache.h"
#include "collection/db/statement.h"
#include "collection/db/words.h"
#include "collection/search_criteria.h"

namespace {

// The register values are read before the deletes, since they are gone once the row is. An id with
// no row skips the register updates, and the deletes then remove nothing, which is how unknown ids
// are passed over.
DB_error RemoveFile(DB_handle* h, int32_t fileId) {
    int32_t supercat = 0;
    char cat[DB_TEXT_COLUMN];
    char subcat[DB_TEXT_COLUMN];
    char genre[DB_TEXT_COLUMN];
    SQLLEN ind[4];
    bool found = false;
    std::string catText, subcatText, genreText;
    DB_error err = DB_select(
        h, "SELECT INT4, TEXT1, TEXT2, TEXT3 FROM AUDIO_FILE WHERE FILE_ID = ?",
        [&] { return DB_bind_int_param(h, 1, &fileId); },
        [&] {
            DB_error e = DB_bind_int_column(h, 1, &supercat, &ind[0]);
            if (!e) {
                e = DB_bind_text_column(h, 2, cat, &ind[1]);
            }
            if (!e) {
                e = DB_bind_text_column(h, 3, subcat, &ind[2]);
            }
            return e ? e : DB_bind_text_column(h, 4, genre, &ind[3]);
        },
        [&](bool* stop) {
            found = true;
            catText = DB_column_text(cat, ind[1]);
            subcatText = DB_column_text(subcat, ind[2]);
            genreText = DB_column_text(genre, ind[3]);
            *stop = true;
            return DB_error();
        });
    if (!err && found) {
        err = DB_register_category(h, supercat, catText, subcatText, false);
    }
    if (!err && found) {
        err = DB_register_genre(h, genreText, false);
    }
    if (err) {
        return err;
    }
    // The id is bound once for the three deletes: they share the parameters.
    err = DB_reset_params(h);
    if (!err) {
        err = DB_bind_int_param(h, 1, &fileId);
    }
    for (const char* sql :
         {"DELETE FROM TERM WHERE FILE_ID = ?", "DELETE FROM SOUND WHERE FILE_ID = ?",
          "DELETE FROM AUDIO_FILE WHERE FILE_ID = ?"}) {
        if (!err) {
            err = DB_execute(h, sql);
        }
    }
    return err;
}

// FILE_ID is not in the column list, so the database assigns it and IndexFile reads it back by
// name. The parameters are: 1 name; 2–5 rate, duration, bpm and key; 6 signature at
// DB_SIGNATURE_BYTES; 7–16 INT0–INT9; 17–26 TEXT0–TEXT9; 27 index date. The 12 text parameters use
// textInd[0..11].
DB_error InsertFileRow(DB_handle* h, const DB_file& file) {
    SQLLEN textInd[12];
    SQLLEN signatureLength = DB_SIGNATURE_BYTES;
    return DB_run(
        h,
        "INSERT INTO AUDIO_FILE (FILE_NAME, FILE_SAMPLE_RATE, FILE_DURATION, FILE_BPM, "
        "FILE_KEY, FILE_SIGNATURE, INT0, INT1, INT2, INT3, INT4, INT5, INT6, INT7, INT8, INT9, "
        "TEXT0, TEXT1, TEXT2, TEXT3, TEXT4, TEXT5, TEXT6, TEXT7, TEXT8, TEXT9, INDEX_DATE) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        [&]() -> DB_error {
            DB_error e = DB_bind_text_param(h, 1, file.fileName.c_str(), &textInd[0]);
            const int32_t* numbers[] = {&file.sampleRate, &file.duration, &file.bpm, &file.key};
            for (int i = 0; i < 4 && !e; ++i) {
                e = DB_bind_int_param(h, 2 + i, numbers[i]);
            }
            if (!e) {
                e = DB_bind_binary_param(h, 6, file.signature.data(), &signatureLength);
            }
            for (int i = 0; i < 10 && !e; ++i) {
                e = DB_bind_int_param(h, 7 + i, &file.ints[i]);
            }
            for (int i = 0; i < 10 && !e; ++i) {
                e = DB_bind_text_param(h, 17 + i, file.texts[i].c_str(), &textInd[1 + i]);
            }
            if (!e) {
                e = DB_bind_text_param(h, 27, file.indexDate.c_str(), &textInd[11]);
            }
            return e;
        });
}

// The insert goes by column position, so the bind order must match SOUND's columns: file id, rate,
// duration, bpm, key, signature, data. The data length comes from the vector's size.
DB_error InsertSoundRow(DB_handle* h, const DB_sound& sound) {
    SQLLEN signatureLength = DB_SIGNATURE_BYTES;
    SQLLEN dataLength = static_cast<SQLLEN>(sound.data.size());
    return DB_run(h, "INSERT INTO SOUND VALUES (?,?,?,?,?,?,?)", [&]() -> DB_error {
        const int32_t* numbers[] = {&sound.fileId, &sound.sampleRate, &sound.duration, &sound.bpm,
                                    &sound.key};
        DB_error e;
        for (int i = 0; i < 5 && !e; ++i) {
            e = DB_bind_int_param(h, 1 + i, numbers[i]);
        }
        if (!e) {
            e = DB_bind_binary_param(h, 6, sound.signature.data(), &signatureLength);
        }
        return e ? e : DB_bind_binary_param(h, 7, sound.data.data(), &dataLength);
    });
}

// Writes one TERM row (file id, field number, stem) for each word DB_next_word finds, each search
// starting just past the previous word's end. The loop ends when it reports a start below 0. field
// is copied to an int32_t so it can be bound.
DB_error InsertWords(DB_handle* h, int32_t fileId, int field, const std::string& text) {
    int32_t textField = field;
    std::string stem;
    SQLLEN stemInd;
    int wordStart = -1;
    int wordEnd = -1;
    for (DB_next_word(text.c_str(), 0, &wordStart, &wordEnd, &stem); wordStart >= 0;
         DB_next_word(text.c_str(), wordEnd + 1, &wordStart, &wordEnd, &stem)) {
        DB_error err = DB_run(h, "INSERT INTO TERM VALUES (?,?,?)", [&]() -> DB_error {
            DB_error e = DB_bind_int_param(h, 1, &fileId);
            if (!e) {
                e = DB_bind_int_param(h, 2, &textField);
            }
            return e ? e : DB_bind_text_param(h, 3, stem.c_str(), &stemInd);
        });
        if (err) {
            return err;
        }
    }
    return std::nullopt;
}

// A positive id means these rows replace a stored file, whose rows and register counts are removed
// first.
DB_error IndexFile(DB_handle* h, DB_file_sounds* fs, int textFieldMask) {
    DB_file& file = *fs->file;
    DB_error err;
    if (file.fileId > 0) {
        err = RemoveFile(h, file.fileId);
    }
    if (!err) {
        err = InsertFileRow(h, file);
    }
    int32_t newId = -1;
    if (!err) {
        // The id is read back by path with newest set, because an older row may carry the same
        // path.
        err = DB_lookup_in_transaction(h, file.fileName.c_str(), &newId, true);
    }
    if (!err && newId < 0) {
        err = std::string("unable to lookup new file id");
    }
    if (err) {
        return err;
    }
    // Written into the caller's rows so that the sound rows and terms carry the new id.
    // FinishStore puts the old ids back if the transaction rolls back.
    file.fileId = newId;
    for (auto& sound : fs->sounds) {
        sound->fileId = newId;
        err = InsertSoundRow(h, *sound);
        if (err) {
            return err;
        }
    }
    // Mask 0 takes all ten texts; otherwise bit n picks TEXTn, so mask 5 (binary 101) indexes
    // TEXT0 and TEXT2.
    for (int n = 0; n < 10; ++n) {
        if (textFieldMask == 0 || (textFieldMask & (1 << n)) != 0) {
            err = InsertWords(h, newId, n, file.texts[n]);
            if (err) {
                return err;
            }
        }
    }
    err = DB_register_category(h, file.ints[SearchCriteria::kClassField],
                               file.texts[SearchCriteria::kCategoryField],
                               file.texts[SearchCriteria::kSubCategoryField], true);
    return err ? err : DB_register_genre(h, file.texts[SearchCriteria::kGenreField], true);
}

// The mask is limited to ten bits (0–1023). A file needs its file row, at least one sound row, and
// no null sound.
bool ValidFileSounds(const DB_file_sounds* fileSounds, int textFieldMask) {
    if (fileSounds == nullptr || !fileSounds->file || fileSounds->sounds.empty() ||
        textFieldMask < 0 || textFieldMask >= 1024)
        return false;
    for (const auto& sound : fileSounds->sounds) {
        if (!sound)
            return false;
    }
    return true;
}

// Ends a store's transaction. Rolled back, the rows take back the ids they came with (those
// handed out inside the transaction name nothing); committed, the signature cache hears of
// each file under the id of the entry it replaced.
DB_error FinishStore(DB_handle* h, DB_error err, const std::vector<DB_file_sounds*>& files,
                     const std::vector<int32_t>& restoreIds,
                     const std::vector<std::vector<int32_t>>& soundIds,
                     const std::vector<int32_t>& replacedIds) {
    // On rollback each file row and each of its sound rows gets back the id recorded before
    // storing, position by position.
    err = DB_finish(h, std::move(err));
    if (err) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            files[i]->file->fileId = restoreIds[i];
            for (std::size_t k = 0; k < files[i]->sounds.size(); ++k)
                files[i]->sounds[k]->fileId = soundIds[i][k];
        }
        return err;
    }
    // Counted only after a commit.
    ++h->ownChanges;
    if (h->signatures) {
        h->signatures->CountOwnWrite();
        // Each file is reported under the id it was stored under beforehand, so the cache can drop
        // the signature that id held.
        for (std::size_t i = 0; i < files.size(); ++i)
            h->signatures->FileIndexed(replacedIds[i], *files[i]);
    }
    return err;
}

// Stores the files in one transaction; the rows keep the ids they came with unless all of
// them went in.
DB_error IndexFiles(DB_handle* h, const std::vector<DB_file_sounds*>& files,
                    const std::vector<int>& masks) {
    // Storing gives each row its new id: the signatures held must drop the ones it replaces.
    std::vector<int32_t> replacedIds;
    std::vector<std::vector<int32_t>> soundIds;
    for (const DB_file_sounds* fs : files) {
        replacedIds.push_back(fs->file->fileId);
        soundIds.emplace_back();
        for (const auto& sound : fs->sounds)
            soundIds.back().push_back(sound->fileId);
    }
    // The change counter is written before any file, as in StoreFiles. replacedIds also serves as
    // the ids to restore, since each row's id before storing is the one it replaces.
    DB_set_access(h, false);
    DB_error err = DB_bump_change_counter(h);
    for (std::size_t i = 0; i < files.size() && !err; ++i)
        err = IndexFile(h, files[i], masks[i]);
    return FinishStore(h, std::move(err), files, replacedIds, soundIds, replacedIds);
}

// Stores the rows the step makes of each path's entry as the catalog holds it inside this
// transaction; the rows keep the ids they came with unless all of them went in.
DB_error StoreFiles(DB_handle* h, const std::vector<std::string>& paths,
                    const DB_store_step& step) {
    std::vector<DB_file_sounds*> files;
    std::vector<int32_t> writerIds;   // restored on failure
    std::vector<int32_t> replacedIds; // the entries the rows replace
    std::vector<std::vector<int32_t>> soundIds;
    DB_set_access(h, false);
    // The counter's row is written first: every store of this program, in any copy of it,
    // begins there, so none of them changes the entries read below before this one ends.
    DB_error err = DB_bump_change_counter(h);
    // Any error ends the loop through its condition; continue after an error only returns to that
    // check.
    for (std::size_t i = 0; i < paths.size() && !err; ++i) {
        int32_t id = -1;
        err = DB_lookup_in_transaction(h, paths[i].c_str(), &id);
        std::unique_ptr<DB_file_sounds> entry;
        // A path not in the catalog gives id -1, and the step then receives a null entry.
        if (!err && id >= 0)
            err = DB_get_metadata_in_transaction(h, id, &entry);
        DB_store_rows out;
        if (!err)
            err = step(i, std::move(entry), &out);
        // A step that hands back no rows leaves this path untouched and out of files, so
        // FinishStore neither restores nor reports it.
        if (err || out.rows == nullptr)
            continue;
        // Rows DB_index would refuse are refused in its words.
        if (!ValidFileSounds(out.rows, out.textFieldMask)) {
            err = DB_invalid_argument("DB_index");
            continue;
        }
        // Recorded before IndexFile runs, so a failure inside it still restores this file's ids.
        files.push_back(out.rows);
        writerIds.push_back(out.rows->file->fileId);
        // A lookup result of -1 becomes 0, so IndexFile removes nothing for a new path.
        replacedIds.push_back(id > 0 ? id : 0);
        soundIds.emplace_back();
        for (const auto& sound : out.rows->sounds)
            soundIds.back().push_back(sound->fileId);
        // The rows replace the entry just read, whatever id the writer knew it by.
        out.rows->file->fileId = replacedIds.back();
        err = IndexFile(h, out.rows, out.textFieldMask);
    }
    return FinishStore(h, std::move(err), files, writerIds, soundIds, replacedIds);
}

} // namespace

DB_error DB_index(DB_handle* h, DB_file_sounds* fileSounds, int textFieldMask) {
    if (h == nullptr || !ValidFileSounds(fileSounds, textFieldMask)) {
        return DB_invalid_argument("DB_index");
    }
    return IndexFiles(h, {fileSounds}, {textFieldMask});
}

DB_error DB_index_files(DB_handle* h, const std::vector<DB_file_sounds*>& files,
                        const std::vector<int>& textFieldMasks) {
    // Every file is checked before the transaction starts, so one bad entry or a size mismatch
    // rejects the call with nothing written. An empty list succeeds without a transaction.
    if (h == nullptr || files.size() != textFieldMasks.size()) {
        return DB_invalid_argument("DB_index_files");
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!ValidFileSounds(files[i], textFieldMasks[i])) {
            return DB_invalid_argument("DB_index_files");
        }
    }
    if (files.empty()) {
        return std::nullopt;
    }
    return IndexFiles(h, files, textFieldMasks);
}

DB_error DB_store_files(DB_handle* h, const std::vector<std::string>& paths,
                        const DB_store_step& step) {
    // An empty step function is rejected. An empty path list succeeds without opening a
    // transaction.
    if (h == nullptr || !step) {
        return DB_invalid_argument("DB_store_files");
    }
    if (paths.empty()) {
        return std::nullopt;
    }
    return StoreFiles(h, paths, step);
}

// Runs the batch form with a single id, so both share one transaction path and cache update.
DB_error DB_unindex(DB_handle* h, int32_t fileId) {
    if (h == nullptr || fileId <= 0) {
        return DB_invalid_argument("DB_unindex");
    }
    return DB_unindex_files(h, {fileId});
}

DB_error DB_unindex_files(DB_handle* h, const std::vector<int32_t>& fileIds) {
    if (h == nullptr) {
        return DB_invalid_argument("DB_unindex_files");
    }
    // Any id of 0 or below rejects the whole call before anything is written.
    for (int32_t fileId : fileIds) {
        if (fileId <= 0) {
            return DB_invalid_argument("DB_unindex_files");
        }
    }
    if (fileIds.empty()) {
        return std::nullopt;
    }
    DB_set_access(h, false);
    DB_error err = DB_bump_change_counter(h);
    for (std::size_t i = 0; i < fileIds.size() && !err; ++i)
        err = RemoveFile(h, fileIds[i]);
    // Only after a commit is the signature cache told of removals, and it hears of every listed
    // id, including those that named no file.
    err = DB_finish(h, std::move(err));
    if (!err)
        ++h->ownChanges;
    if (!err && h->signatures) {
        h->signatures->CountOwnWrite();
        for (int32_t fileId : fileIds)
            h->signatures->FileRemoved(fileId);
    }
    return err;
}
