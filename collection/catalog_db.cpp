#include "collection/catalog_db.h"

#include "audio/general_helpers.h"
#include "collection/audio_file_util.h"
#include "collection/catalog_message.h"
#include "collection/db/data_source.h"
#include "collection/db/file_row_merge.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>

CatalogDbObj* theCatalogDb = nullptr;

namespace {

// The longest path a catalog row keeps whole. A longer one would be cut and could then stand
// for another file that shares its first bytes, so it is never stored or looked up.
constexpr std::size_t kMaxPathBytes = 249;

bool ShowPathTooLong(const std::string& path) {
    const std::string text = "The path is too long to be stored in MyTambrel (at most " +
                             std::to_string(kMaxPathBytes) + " bytes):\n" + path;
    ShowCatalogMessage(text.c_str());
    return false;
}

} // namespace

int CatalogTextFieldMask(const DB_file& row) {
    int mask = 0;
    for (int n = 0; n < 10; ++n) {
        if (n != SearchCriteria::kLinkField && !row.texts[n].empty())
            mask |= 1 << n;
    }
    return mask;
}

CatalogDbObj::CatalogDbObj(const std::string& dataSource) {
    Connect(dataSource);
}

CatalogDbObj::~CatalogDbObj() {
    if (handle == nullptr)
        return;
    // A server that went away has been told of; closing its dead connection is no news.
    const DB_error error = DB_disconnect(handle);
    if (!lost_ && !(error && DB_is_connection_lost(*error)))
        ShowError(error);
}

void CatalogDbObj::Connect(const std::string& dataSource) {
    if (handle != nullptr) {
        ShowError(DB_disconnect(handle));
        handle = nullptr;
    }
    lost_ = false;
    told_ = false;
    dataSource_ = dataSource;
    DB_error error = DB_connect(dataSource.c_str(), "", "", &handle);
    if (!error) {
        databaseFile_.clear();
        if (handle->engine == DB_engine::SQLite)
            databaseFile_ = DB_data_source_setting(dataSource, "Database");
        return;
    }
    handle = nullptr;
    // One box that names the data source, its database and the driver's reason together.
    ShowCatalogMessage(DB_connect_failure_text(dataSource, *error).c_str());
    std::exit(255);
}

bool CatalogDbObj::ShowError(const DB_error& error) {
    if (!error)
        return true;
    ShowCatalogMessage(error->c_str());
    return false;
}

bool CatalogDbObj::Call(const std::function<DB_error(DB_handle*)>& call, bool writes) {
    if (handle == nullptr)
        return ShowError(DB_invalid_argument("a closed catalog"));
    const unsigned long action = CurrentCatalogUserAction();
    // A connection SQLite opened while its file could not be written can only read: it is
    // opened anew once the file can be written again, not before, or it would read only again.
    if (reopen_ && !lost_ && CatalogFileWritable()) {
        if (DB_error error = DB_reconnect(handle)) {
            catalogWide_ = true;
            silent_ = true;
            ShowCause(action, DB_cause::Unwritable, writes, *error);
            return false;
        }
        reopen_ = false;
    }
    if (lost_) {
        if (told_ && toldAction_ == action)
            return false;
        // A new action: the server may be back.
        if (DB_error error = DB_reconnect(handle)) {
            catalogWide_ = true;
            silent_ = true;
            ShowLost(action, *error);
            return false;
        }
        lost_ = false;
    }
    // A connection that died while the program waited (a server restarted meanwhile) fails
    // the first call of the next action. A read is simply read again on a new connection: one
    // that then succeeds has not failed. A write is not run again: the loss may have cut its
    // commit, after which the server may hold it already, and a second run would store it twice.
    for (int attempt = 0;; ++attempt) {
        DB_error error;
        if (writes) {
            // A write may wait a few seconds for another program's lock.
            CatalogBusy busy;
            error = call(handle);
        } else {
            error = call(handle);
        }
        if (!error) {
            if (silent_) {
                silent_ = false;
                if (answeredAgain_)
                    answeredAgain_();
            }
            return true;
        }
        const DB_cause cause = DB_failure_cause(*error, handle->engine, databaseFile_);
        if (cause == DB_cause::Other)
            return ShowError(*error + failureNote_);
        if (cause != DB_cause::Lost) {
            catalogWide_ = true;
            silent_ = true;
            if (cause == DB_cause::Unwritable)
                reopen_ = true;
            ShowCause(action, cause, writes, *error);
            return false;
        }
        lost_ = attempt > 0 || DB_reconnect(handle);
        if (lost_ || writes) {
            catalogWide_ = true;
            silent_ = true;
            ShowLost(action, *error);
            return false;
        }
    }
}

bool CatalogDbObj::CatalogFileWritable() const {
    // A file not found where the data source names it (a name the driver resolves otherwise)
    // cannot be judged: it is opened anew as before.
    if (databaseFile_.empty() || access(databaseFile_.c_str(), F_OK) != 0)
        return true;
    const std::size_t slash = databaseFile_.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : databaseFile_.substr(0, slash + 1);
    // SQLite writes its journal beside the file: the folder must take new files too.
    return access(databaseFile_.c_str(), R_OK | W_OK) == 0 && access(folder.c_str(), W_OK) == 0;
}

void CatalogDbObj::ShowLost(unsigned long action, const std::string& reason) {
    if (told_ && toldAction_ == action)
        return;
    told_ = true;
    toldAction_ = action;
    // Worded to be true whether the server went down or only this program's session was
    // ended (then the connection is back at once): the next action simply tries again.
    std::string text = "The connection to the database server of MyTambrel was lost (ODBC data "
                       "source '";
    text += dataSource_;
    text += "'). What was under way has stopped, and its last step changed nothing in "
            "MyTambrel. The next action tries the connection again.\n\n";
    text += TidyDriverText(reason);
    ShowCatalogMessage(text.c_str());
}

void CatalogDbObj::ShowCause(unsigned long action, DB_cause cause, bool writes,
                             const std::string& reason) {
    if (told_ && toldAction_ == action)
        return;
    told_ = true;
    toldAction_ = action;
    ShowCatalogMessage(CatalogCauseText(cause, writes, reason, unchangedText_).c_str());
}

std::string CatalogCauseText(DB_cause cause, bool writes, const std::string& driverText,
                             const std::string& unchanged) {
    struct Wording {
        DB_cause cause;
        const char* written; // why a change could not be made
        const char* read;    // why a read could not be made
        const char* advice;
    };
    static const Wording kWordings[] = {
        {DB_cause::DiskFull, "the disk is full", "the disk is full",
         "Make room on the disk, then try again."},
        {DB_cause::Unwritable, "the catalog file cannot be written",
         "the catalog file cannot be opened",
         "Make the catalog file and its folder writable again, then try again."},
        {DB_cause::Locked, "another program is changing MyTambrel",
         "another program is changing MyTambrel", "Try again once the other program is done."},
        {DB_cause::ReadOnlyServer, "the database server of MyTambrel accepts no changes",
         "the database server of MyTambrel accepts no changes",
         "Try again once the server accepts changes (its administrator can tell when)."},
    };
    const Wording* wording = &kWordings[0];
    for (const Wording& w : kWordings) {
        if (w.cause == cause)
            wording = &w;
    }
    std::string text =
        writes ? "MyTambrel could not be changed: " : "MyTambrel could not be read: ";
    text += writes ? wording->written : wording->read;
    text += ".";
    if (writes)
        text += " " + (unchanged.empty() ? std::string("Nothing was changed in MyTambrel.")
                                         : unchanged);
    text += " ";
    text += wording->advice;
    text += "\n\n";
    text += TidyDriverText(driverText);
    return text;
}

std::string TidyDriverText(const std::string& text) {
    std::string tidy;
    std::string line;
    bool blank = false; // a blank waits to be written before the next word
    auto endLine = [&] {
        if (!line.empty())
            tidy += (tidy.empty() ? "" : "\n") + line;
        line.clear();
        blank = false;
    };
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            endLine();
        } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            blank = !line.empty();
        } else {
            if (blank)
                line += ' ';
            blank = false;
            line += c;
        }
    }
    endLine();
    return tidy;
}

int CatalogDbObj::Lookup(const std::string& path) {
    int id = -1;
    return FindFile(path, &id) == CatalogLookup::Found ? id : -1;
}

CatalogLookup CatalogDbObj::FindFile(const std::string& path, int* fileId) {
    // A path longer than any stored one is not catalogued, whatever the server says.
    if (path.size() > kMaxPathBytes)
        return CatalogLookup::NotFound;
    int32_t id = -1;
    if (!Call([&](DB_handle* h) { return DB_lookup(h, path.c_str(), &id); }))
        return CatalogLookup::Unknown;
    if (id < 0)
        return CatalogLookup::NotFound;
    if (fileId != nullptr)
        *fileId = id;
    return CatalogLookup::Found;
}

CatalogLookup CatalogDbObj::ReadFileById(int fileId, SoundFileObj& file) {
    // Stored ids are positive; anything else is simply not in the catalog.
    if (fileId <= 0)
        return CatalogLookup::NotFound;
    std::unique_ptr<DB_file> row;
    if (!Call([&](DB_handle* h) { return DB_get_file(h, fileId, &row); }))
        return CatalogLookup::Unknown;
    if (!row)
        return CatalogLookup::NotFound;
    file.FromFileRow(*row);
    return CatalogLookup::Found;
}

CatalogLookup CatalogDbObj::ReadFileByPath(const std::string& path, SoundFileObj& file) {
    int id = -1;
    const CatalogLookup found = FindFile(path, &id);
    return found == CatalogLookup::Found ? ReadFileById(id, file) : found;
}

CatalogLookup CatalogDbObj::ReadSoundCount(const std::string& path, int& count) {
    int id = -1;
    const CatalogLookup found = FindFile(path, &id);
    if (found != CatalogLookup::Found)
        return found;
    int stored = 0;
    if (!Call([&](DB_handle* h) { return DB_get_sound_count(h, id, &stored); }))
        return CatalogLookup::Unknown;
    count = stored;
    return CatalogLookup::Found;
}

bool CatalogDbObj::IsInCatalog(const std::string& path) {
    return FindFile(path) == CatalogLookup::Found;
}

bool CatalogDbObj::GetFileById(int fileId, SoundFileObj& file) {
    return ReadFileById(fileId, file) == CatalogLookup::Found;
}

bool CatalogDbObj::GetFileByPath(const std::string& path, SoundFileObj& file) {
    return ReadFileByPath(path, file) == CatalogLookup::Found;
}

bool CatalogDbObj::GetSound(const std::string& path, int sampleRate, SoundVariantObj& variant) {
    return GetSoundOfFile(Lookup(path), sampleRate, variant);
}

bool CatalogDbObj::GetMetadata(int fileId, std::unique_ptr<DB_file_sounds>& out) {
    out.reset();
    return fileId > 0 && Call([&](DB_handle* h) { return DB_get_metadata(h, fileId, &out); });
}

bool CatalogDbObj::GetSoundOfFile(int id, int sampleRate, SoundVariantObj& variant) {
    if (id <= 0)
        return false;
    std::unique_ptr<DB_sound> row;
    if (!Call([&](DB_handle* h) { return DB_get_sound(h, id, sampleRate, &row); }) || !row)
        return false;
    variant.CopyFromRow(*row);
    return true;
}

int CatalogDbObj::GetSoundCount(const std::string& path) {
    int count = 0;
    return ReadSoundCount(path, count) == CatalogLookup::Found ? count : 0;
}

bool CatalogDbObj::GetCounts(int& files, int& sounds) {
    return Call([&](DB_handle* h) { return DB_get_counts(h, &files, &sounds); });
}

bool CatalogDbObj::GetCategoryCounts(std::unique_ptr<DB_cats>& cats) {
    return Call([&](DB_handle* h) { return DB_get_cats(h, &cats); });
}

bool CatalogDbObj::GetGenres(DB_genre_list& genres) {
    return Call([&](DB_handle* h) { return DB_get_genres(h, &genres); });
}

bool CatalogDbObj::BuildShadowTables(int rebuild) {
    return Call([&](DB_handle* h) { return DB_build_shadow_tables(h, rebuild); }, true);
}

bool CatalogDbObj::RemoveFile(const std::string& path) {
    const int id = Lookup(path);
    if (id <= 0)
        return false;
    // A failed removal leaves the file catalogued, so callers must not count it as gone.
    return Call([&](DB_handle* h) { return DB_unindex(h, id); }, true);
}

namespace {

// The variants' key and tempo follow the file row's at each variant's pitch ratio to
// `fileRate`.
void FollowFilePitch(DB_file_sounds& rows, int fileRate) {
    const DB_file& file = *rows.file;
    for (auto& sound : rows.sounds) {
        // A stored file without a rate gives its variants the record's key and tempo as they are.
        const double ratio = fileRate > 0 ? static_cast<double>(sound->sampleRate) / fileRate : 1.0;
        const int semitones = RatioToHalftones(ratio);
        // The fastest tempo a record holds stays the fastest higher up, never wraps around.
        const long long bpm = std::min<long long>(std::llround(file.bpm * ratio), INT_MAX);
        sound->bpm = file.bpm < 0 ? -1 : static_cast<int>(bpm);
        if (file.key >= 1 && file.key <= 12) {
            const int k = (file.key + semitones + 47) % 12;
            sound->key = (k < 0 ? k + 12 : k) + 1;
        } else {
            sound->key = 13;
        }
    }
}

} // namespace

std::unique_ptr<DB_file_sounds>
CatalogDbObj::PrepareStore(CatalogFileChange& change, std::unique_ptr<DB_file_sounds> entry,
                           const std::vector<SoundVariantObj>* variants) {
    change.catalogued = entry != nullptr && entry->file != nullptr;
    change.gone = !change.catalogued && change.base.has_value();
    // A writer that read the entry must not bring back a file removed since, and an update
    // has no variants of its own to store.
    if (change.gone || (!change.catalogued && variants == nullptr))
        return nullptr;
    SoundFileObj& file = change.file;
    // The index date says when the sound was last analysed: the validator looks again at a
    // file changed on disk after it. A store of new variants is such an analysis; a store of
    // texts keeps the date of the analysis it keeps (the writer's own, when it checked the
    // file again).
    if (variants != nullptr)
        file.indexDate = AudioFileUtil::CurrentTimestamp();
    auto rows = std::make_unique<DB_file_sounds>();
    rows->file = std::make_unique<DB_file>();
    file.ToFileRow(*rows->file);
    if (!change.newPath.empty()) {
        rows->file->fileName = change.newPath;
        // The path's words are searched: they follow the file to its new name.
        rows->file->texts[SearchCriteria::kPathField] = change.newPath;
    }
    if (change.catalogued) {
        change.stored.FromFileRow(*entry->file);
        if (change.base) {
            DB_file base;
            change.base->ToFileRow(base);
            *rows->file = DB_merge_file_row(*rows->file, base, *entry->file, variants != nullptr);
        }
    }
    if (variants != nullptr) {
        for (const SoundVariantObj& variant : *variants) {
            rows->sounds.push_back(std::make_unique<DB_sound>());
            variant.CopyTo(*rows->sounds.back());
        }
        // The analysis made the variants for the writer's key and tempo; a stored one wins.
        if (rows->file->bpm != file.bpm || rows->file->key != file.key)
            FollowFilePitch(*rows, rows->file->sampleRate);
    } else {
        // An update keeps the stored variants; only their key and tempo follow the record.
        const int fileRate = entry->file->sampleRate;
        rows->sounds = std::move(entry->sounds);
        FollowFilePitch(*rows, fileRate);
    }
    return rows;
}

void CatalogDbObj::TakeStored(CatalogFileChange& change, const DB_file_sounds& rows) {
    const std::string errorText = change.file.errorText;
    change.file.FromFileRow(*rows.file);
    change.file.errorText = errorText;
    change.variant = SoundVariantObj();
    for (const auto& sound : rows.sounds) {
        if (sound->sampleRate == change.file.sampleRate) {
            change.variant.CopyFromRow(*sound);
            break;
        }
    }
}

void CatalogDbObj::ShowGone(const std::vector<CatalogFileChange>& changes) {
    std::vector<std::string> paths;
    for (const CatalogFileChange& change : changes) {
        if (change.gone)
            paths.push_back(change.file.path);
    }
    if (!paths.empty())
        ShowCatalogMessage(NoLongerInCatalogText(paths).c_str());
}

bool CatalogDbObj::AddFile(SoundFileObj& file, const std::vector<SoundVariantObj>& variants) {
    CatalogFileChange change;
    change.file = file;
    if (!AddFile(change, variants))
        return false;
    // The record now stands for the stored file: a record copied from another file (a Save As)
    // must not keep that file's id, or whatever acts by id acts on both.
    file = change.file;
    return true;
}

bool CatalogDbObj::AddFile(CatalogFileChange& change,
                           const std::vector<SoundVariantObj>& variants) {
    const std::string path = change.file.path;
    if (path.size() > kMaxPathBytes)
        return ShowPathTooLong(path);
    // A read first: a connection the server ended while the program was idle is made again
    // by a read without a word, where a write that finds it dead is not run again.
    if (FindFile(path) == CatalogLookup::Unknown)
        return false;
    std::unique_ptr<DB_file_sounds> rows;
    const auto step = [&](std::size_t, std::unique_ptr<DB_file_sounds> entry,
                          DB_store_rows* out) -> DB_error {
        rows = PrepareStore(change, std::move(entry), &variants);
        if (rows) {
            out->rows = rows.get();
            out->textFieldMask = CatalogTextFieldMask(*rows->file);
        }
        return std::nullopt;
    };
    if (!Call([&](DB_handle* h) { return DB_store_files(h, {path}, step); }, true))
        return false;
    if (change.gone) {
        ShowGone({change});
        change.file.fileId = -1;
        return true;
    }
    TakeStored(change, *rows);
    return true;
}

bool CatalogDbObj::UpdateFile(SoundFileObj& file, const std::string* newPath) {
    std::vector<CatalogFileChange> changes(1);
    changes[0].file = file;
    if (newPath != nullptr)
        changes[0].newPath = *newPath;
    if (!UpdateFiles(changes) || !changes[0].catalogued)
        return false;
    // Storing again gives the file a new id.
    file.fileId = changes[0].file.fileId;
    file.indexDate = changes[0].file.indexDate;
    return true;
}

namespace {

// While it lives, a failed call's text says that the change of several files left the
// catalog as it was.
class NothingChangedNote {
public:
    NothingChangedNote(std::string& note, std::size_t files) : note_(note) {
        if (files > 1)
            note_ = "\n\nNothing was changed in MyTambrel.";
    }
    ~NothingChangedNote() { note_.clear(); }
    NothingChangedNote(const NothingChangedNote&) = delete;
    NothingChangedNote& operator=(const NothingChangedNote&) = delete;

private:
    std::string& note_;
};

} // namespace

bool CatalogDbObj::UpdateFiles(std::vector<CatalogFileChange>& changes) {
    for (const CatalogFileChange& change : changes) {
        if (change.newPath.size() > kMaxPathBytes)
            return ShowPathTooLong(change.newPath);
    }
    NothingChangedNote note(failureNote_, changes.size());
    std::vector<std::unique_ptr<DB_file_sounds>> rows(changes.size());
    std::vector<std::string> paths;
    std::vector<std::size_t> changeOfPath;
    std::set<std::string> named;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        CatalogFileChange& change = changes[i];
        change.catalogued = false;
        change.gone = false;
        // A path longer than any stored one is not catalogued. A file named twice is stored
        // once, as its first record has it.
        if (change.file.path.size() > kMaxPathBytes || !named.insert(change.file.path).second)
            continue;
        paths.push_back(change.file.path);
        changeOfPath.push_back(i);
    }
    const auto step = [&](std::size_t k, std::unique_ptr<DB_file_sounds> entry,
                          DB_store_rows* out) -> DB_error {
        const std::size_t i = changeOfPath[k];
        rows[i] = PrepareStore(changes[i], std::move(entry), nullptr);
        if (rows[i]) {
            out->rows = rows[i].get();
            out->textFieldMask = CatalogTextFieldMask(*rows[i]->file);
        }
        return std::nullopt;
    };
    // A read first, for a connection ended while idle (see AddFile).
    if (!paths.empty() && FindFile(paths.front()) == CatalogLookup::Unknown)
        return false;
    if (!paths.empty() &&
        !Call([&](DB_handle* h) { return DB_store_files(h, paths, step); }, true))
        return false;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (rows[i])
            TakeStored(changes[i], *rows[i]);
    }
    ShowGone(changes);
    return true;
}

bool CatalogDbObj::RemoveFiles(std::vector<CatalogFileChange>& changes) {
    NothingChangedNote note(failureNote_, changes.size());
    std::vector<int32_t> ids;
    std::set<int32_t> seen;
    for (CatalogFileChange& change : changes) {
        change.catalogued = false;
        const CatalogLookup found = ReadFileByPath(change.file.path, change.stored);
        if (found == CatalogLookup::Unknown)
            return false;
        // A file named twice leaves once: only its first change counts it out.
        if (found == CatalogLookup::NotFound || !seen.insert(change.stored.fileId).second)
            continue;
        change.catalogued = true;
        ids.push_back(change.stored.fileId);
    }
    return ids.empty() || Call([&](DB_handle* h) { return DB_unindex_files(h, ids); }, true);
}
