#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collection/db/catalog.h"
#include "collection/db/connection.h"
#include "collection/catalog_lookup.h"
#include "collection/db/query_builder.h"
#include "collection/search_criteria.h"
#include "collection/sound_file.h"

// One hit's rows as FetchRow reads them, with the hit's index in its result.
struct FetchedRow {
    int index = 0;
    SoundFileObj file;
    SoundVariantObj variant;
    int score = 0;
};

// One file of a change made to several files at once.
//
// A writer stores its own edits over the entry as the catalog holds it at the moment of
// storing, read inside the storing transaction: what another window, or another program on
// the same catalog, stored after the writer read the entry stays.
struct CatalogFileChange {
    // The record as it is to be; after the change it is the entry as stored, with its new id.
    SoundFileObj file;
    // The entry as the writer read it from the catalog, when it did. The fields where `file`
    // differs from it are the writer's edits; every other field is stored as the catalog
    // holds it when storing, and fields that belong together go as one (DB_merge_file_row).
    // A base whose entry is gone by then brings nothing back. Without a base, `file` is
    // stored whole.
    std::optional<SoundFileObj> base;
    // Where an update moves the file (empty: it stays).
    std::string newPath;
    // Filled by the change: whether the catalog held the file (only such files are updated),
    // the record as it was stored, and after the change the stored variant at the file's own
    // rate.
    bool catalogued = false;
    SoundFileObj stored;
    SoundVariantObj variant;
    // The writer's base entry had left the catalog: nothing was stored, and the user has been
    // told that the file is no longer in MyTambrel.
    bool gone = false;
};

// The catalog as the rest of the program sees it: each operation converts between records
// and catalog rows, makes one or two calls of the catalog layer and shows any error text
// through the catalog's message hook, then carries on. Called on the user-interface thread.
//
// A database server can go away while the program runs. A call that finds the connection
// lost fails and says so once for the user's action (BeginCatalogUserAction); the action's
// further calls fail at once without a word. The next action connects again to the same
// data source and goes on. A read cut by the loss is read again on a new connection at
// once; a write never runs twice.
class CatalogDbObj {
public:
    // Connects at once; a failure is fatal (see Connect).
    explicit CatalogDbObj(const std::string& dataSource = "Quillnest");
    ~CatalogDbObj();
    CatalogDbObj(const CatalogDbObj&) = delete;
    CatalogDbObj& operator=(const CatalogDbObj&) = delete;

    // Connects with an empty user name and password. On failure shows one message,
    // "Could not connect to ODBC data source '<name>'" with the database the data source names
    // and the driver's reason (DB_connect_failure_text), and ends the process with status 255.
    void Connect(const std::string& dataSource);

    // Shows the text when there is one; true when there was none.
    static bool ShowError(const DB_error& error);

    // The connection to the server was lost and has not been made again: the last call
    // failed for it (and has told the user), not because of the catalog's rows. A long task
    // stops at such a failure.
    bool Unreachable() const { return lost_; }

    // A call has failed, since the last ClearCatalogWideFailure, for a cause that every
    // further write would meet as well (the disk full, the catalog file unwritable, another
    // program holding it, the connection lost): a long task stops at such a failure instead of
    // failing each of its files in turn. The user has been told.
    bool CatalogWideFailure() const { return catalogWide_; }
    void ClearCatalogWideFailure() { catalogWide_ = false; }

    // Look-ups that tell a catalog that could not be read (Unknown) from one that does not
    // hold the file (NotFound). The records and counts are written only when Found.
    CatalogLookup FindFile(const std::string& path, int* fileId = nullptr);
    CatalogLookup ReadFileById(int fileId, SoundFileObj& file);
    CatalogLookup ReadFileByPath(const std::string& path, SoundFileObj& file);
    CatalogLookup ReadSoundCount(const std::string& path, int& count);

    bool IsInCatalog(const std::string& path);
    bool GetFileById(int fileId, SoundFileObj& file);
    bool GetFileByPath(const std::string& path, SoundFileObj& file);
    bool GetSound(const std::string& path, int sampleRate, SoundVariantObj& variant);
    // The same for a file whose id is known, without looking its path up again.
    bool GetSoundOfFile(int fileId, int sampleRate, SoundVariantObj& variant);
    int GetSoundCount(const std::string& path);
    bool GetCounts(int& files, int& sounds);
    bool GetCategoryCounts(std::unique_ptr<DB_cats>& cats);
    bool GetGenres(DB_genre_list& genres);
    bool BuildShadowTables(int rebuild);

    // The hits of a local search; null and a count of 0 on error.
    std::unique_ptr<DB_query_result> RunQuery(const SearchCriteria& criteria, int& hitCount);
    // The record of hit `index`; false when it could not be read.
    bool FetchFile(const DB_query_result& result, int index, SoundFileObj& file);
    // The stored file row and its sound rows, highest rate first; false on error.
    bool GetMetadata(int fileId, std::unique_ptr<DB_file_sounds>& out);
    // The record, the variant and the score of hit `index`. Nothing is written unless both
    // rows could be read; a row that no longer exists leaves its record as it was.
    bool FetchRow(const DB_query_result& result, int index, SoundFileObj& file,
                  SoundVariantObj& variant, int& score);
    // The rows of `count` hits from `first` (cut to the result) in hit order, read with a
    // few statements instead of two per hit; each is what FetchRow gives into fresh records.
    // A hit whose file is no longer catalogued is left out, and a file whose variant at the
    // hit's rate is gone comes with an empty variant. On error the text is shown once, `out`
    // is empty and the result is false.
    bool FetchRows(const DB_query_result& result, int first, int count,
                   std::vector<FetchedRow>& out);
    static void FreeQueryResult(std::unique_ptr<DB_query_result>& result) { result.reset(); }

    // False when the path was not catalogued or could not be removed.
    bool RemoveFile(const std::string& path);
    // Stores the file with its variants, replacing a stored file of the same path. False when
    // nothing was stored (the reason has been shown).
    bool AddFile(SoundFileObj& file, const std::vector<SoundVariantObj>& variants);
    // The same for a change with a base (a file analysed again over its entry): the analysis
    // (format, length, signature, variants) is the writer's, the other fields merge as the
    // change says. True also when the base's entry was gone (change.gone; nothing stored).
    bool AddFile(CatalogFileChange& change, const std::vector<SoundVariantObj>& variants);
    // Stores a changed record under its stored variants, whose key and tempo follow the
    // record's at each variant's pitch ratio; with newPath the file moves there.
    bool UpdateFile(SoundFileObj& file, const std::string* newPath = nullptr);
    // Changes of several files, each all or nothing: one transaction stores (or removes) every
    // file the catalog holds, or, when anything fails, none of them (the reason has been
    // shown, saying that nothing changed). Files the catalog does not hold are passed over.
    // Updates store each record as UpdateFile does, merged over the stored entry as each
    // change's base says; files whose base entry is gone are told of once, all together.
    bool UpdateFiles(std::vector<CatalogFileChange>& changes);
    bool RemoveFiles(std::vector<CatalogFileChange>& changes);

    DB_handle* Handle() const { return handle; }

    // Called after a call succeeded that followed a failure of the whole catalog: the catalog
    // answers again, and what could not be read meanwhile can be read now.
    void SetAnsweredAgainHook(std::function<void()> hook) { answeredAgain_ = std::move(hook); }

    // What a failed write's message says it left unchanged, in place of "Nothing was changed
    // in MyTambrel." (empty: that sentence): a long run that stored files before the one that
    // failed says what became of that one.
    void SetUnchangedText(std::string text) { unchangedText_ = std::move(text); }

private:
    // The id of a catalogued path, -1 when it is not (or cannot be) catalogued.
    int Lookup(const std::string& path);
    // Runs one call of the catalog layer on a live connection and shows its error; true
    // when it succeeded. `writes`: the call changes the catalog.
    bool Call(const std::function<DB_error(DB_handle*)>& call, bool writes = false);
    // The catalog file and its folder can be written (true where the file is not known or not
    // found).
    bool CatalogFileWritable() const;
    // Tells the user of a lost connection, once per action.
    void ShowLost(unsigned long action, const std::string& reason);
    // Tells the user, once per action, why the catalog could not be changed (or read).
    void ShowCause(unsigned long action, DB_cause cause, bool writes, const std::string& reason);
    // The rows a change stores over `entry`, the stored rows read in the storing transaction
    // (null: the catalog holds none): the change's record merged over them as its base says,
    // with the stored variants (`variants` null, an update) or the given ones. Null when
    // nothing is to be stored; `change` then says why.
    static std::unique_ptr<DB_file_sounds> PrepareStore(CatalogFileChange& change,
                                                        std::unique_ptr<DB_file_sounds> entry,
                                                        const std::vector<SoundVariantObj>* variants);
    // The change's record and variant as stored.
    static void TakeStored(CatalogFileChange& change, const DB_file_sounds& rows);
    // Tells the user of the changes whose base entry was gone.
    static void ShowGone(const std::vector<CatalogFileChange>& changes);

    DB_handle* handle = nullptr;
    std::string dataSource_;
    bool lost_ = false;
    // The action that has been told of the loss: its further calls fail without a word.
    unsigned long toldAction_ = 0;
    bool told_ = false;
    bool catalogWide_ = false;
    // The catalog file could not be written or opened: a SQLite connection that opened it
    // read-only stays so, so a call once the file can be written opens it anew.
    bool reopen_ = false;
    // The SQLite catalog's file, as its data source names it (empty on a server).
    std::string databaseFile_;
    std::string unchangedText_;
    // A call failed for the whole catalog, and none has succeeded since.
    bool silent_ = false;
    std::function<void()> answeredAgain_;
    // Follows the error text of a failed call in a change of several files.
    std::string failureNote_;
};

// What the user is told when a call failed for a cause of the whole catalog (not Other or
// Lost): what could not be done and why, in the program's words, that nothing was changed,
// then the driver's own text.
// `unchanged` takes the place of the sentence that says nothing was changed.
std::string CatalogCauseText(DB_cause cause, bool writes, const std::string& driverText,
                             const std::string& unchanged = {});

// The driver's text as the lost-server message shows it: each line trimmed, runs of blanks
// and tabs made one space, empty lines dropped.
std::string TidyDriverText(const std::string& text);

// The one catalog of the program, created by the application before its windows and
// destroyed last but one.
extern CatalogDbObj* theCatalogDb;

// Bit n for each TEXTn of the row that holds text, except the link (TEXT7), whose words are
// never indexed.
int CatalogTextFieldMask(const DB_file& row);
