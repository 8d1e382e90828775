#pragma once

#include <optional>
#include <string>

#include "collection/catalog_lookup.h"
#include "collection/sound_file.h"

// One row of the "Manage MyTambrel" update table: a file, what the user wants done with it
// and where it stands in the catalog. The table, the indexer's notice handler and the
// folder scan use it on the user-interface thread only; an index run reads a copy.
struct CatalogUpdateItem {
    enum State {
        kNotInCatalog = 0,
        kInCatalog = 1,    // one SOUND row
        kWithVariants = 2, // several SOUND rows (pitch variants)
        kError = 3,        // the record's error text says what failed
    };
    enum Column {
        kFileName,
        kStatus,
        kAction,
        kPitch,
        kDescription,
        kClass,
        kCategory,
        kSubCategory,
        kGenre,
        kKey,
        kTempo,
        kLoop,
        kSource,
        kCopyright,
        kNotes,
        kLink,
        kColumnCount
    };

    // The row's text while the catalog could not tell what it holds of the file.
    static constexpr const char* kUnreadText = "Could not be read from MyTambrel";
    // What a key or tempo cell shows for a value the catalog does not know.
    static constexpr const char* kUnknownText = "<Unknown>";

    CatalogUpdateItem() = default;
    // From the catalog when it holds the path, else from the file's header (no samples are
    // read). A catalog that cannot be read leaves the row unread (CatalogUnread).
    explicit CatalogUpdateItem(const std::string& path);
    // A copy of the record, with its state from the catalog's count of its sounds.
    explicit CatalogUpdateItem(const SoundFileObj& file);

    // The catalog could not be read when the row was made or last followed it: the row is in
    // error with kUnreadText, its texts or its state may not be the catalog's, and it must not
    // be stored as it stands (it would replace the stored entry with what the header says).
    bool CatalogUnread() const { return unread_ != kReadNothing; }
    // Reads again what the catalog could not tell before; the cells the user changed keep their
    // texts, and an unchanged pitch choice follows the stored sounds. Unknown: the catalog still
    // cannot be read and the row is as it was; otherwise the row is whole again.
    CatalogLookup ReadCatalogAgain();

    std::string GetColumnText(int column) const;
    // Stores an edited cell, trimmed of surrounding white space and cut to what the catalog
    // keeps of a text; columns without an editor are left alone. A cell whose text changes becomes
    // the user's (UserColumns).
    void SetColumnText(int column, const std::string& text);
    // The catalog changed the row's file elsewhere (an editor's save, a Remove, a category
    // renamed or moved): the row takes the stored record and state, except the cells the user
    // changed here. present false: the file left the catalog; the row keeps its texts. True
    // when the row changed.
    bool FollowCatalog(const SoundFileObj& stored, bool present);
    // Imported metadata over the row: its texts (cut to what the catalog keeps), and the file's
    // state in the catalog now. The cells the import changed become the user's; true when any
    // did.
    bool TakeImported(const SoundFileObj& imported);
    // Bit n: the cell of column n was changed in the update table since the row was last
    // stored; those cells keep their texts when the catalog changes elsewhere.
    unsigned UserColumns() const { return userColumns_; }
    void ForgetUserColumns() { userColumns_ = 0; }
    // The entry as the catalog held it when the row last read or followed it (null when the
    // file was not catalogued then): an update stores only the fields where the row differs
    // from it over the entry as the catalog holds it when storing.
    const SoundFileObj* Base() const { return base_ ? &*base_ : nullptr; }
    // The row's update stored its record, which is now the catalog's entry; a file id of -1
    // says the entry had left the catalog and nothing was stored.
    void StoredByUpdate();
    // An imported row made from a record that differs from the catalog's: its base is the
    // entry as the catalog holds it now. A catalog that cannot be read leaves the row unread
    // (CatalogUnread) until the entry is read.
    void ReadBase();
    // The analysis of the row's file, made from the row as it was when the update started:
    // the analysed fields are taken, the metadata stays the row's as it is now (it followed
    // the catalog, and the user, meanwhile).
    void TakeAnalysis(SoundFileObj analysed);
    // 0 not catalogued, 1 catalogued, 2 catalogued with unsaved edits, 3 error.
    int GetStatusImage() const;

    bool InCatalog() const { return state == kInCatalog || state == kWithVariants; }
    // The catalog holds the file as far as the row knows: it is in the catalog, or in error
    // after a change of a catalogued file failed (the record keeps the stored id; an add that
    // failed leaves none).
    bool HeldByCatalog() const { return InCatalog() || (state == kError && record.fileId > 0); }

    bool selected = false;
    bool edited = false;
    bool keep = true;           // "ADD"; false is "REMOVE"
    bool allVariations = false; // "All Variations"; false is "Normal Only"
    int state = kNotInCatalog;
    SoundFileObj record;

private:
    // What a row that could not be read must read again: its whole record (made from the
    // header), only the count of its sounds, or the entry its record (an import's) changes.
    enum Unread { kReadNothing, kReadCount, kReadRecord, kReadBase };

    // The state from the catalog's count of the record's sounds; a count that cannot be read
    // leaves the row unread.
    void SetStateFromCatalog();
    void MarkUnread(Unread what);
    void FollowStoredPitches();
    void StoreColumnText(int column, const std::string& text);
    // Copies the texts of one metadata column from another record.
    static void CopyColumn(int column, const SoundFileObj& from, SoundFileObj& to);

    unsigned userColumns_ = 0;
    std::optional<SoundFileObj> base_;
    Unread unread_ = kReadNothing;
    // The record's own error text, shown again once the row is read.
    std::string fileError_;
};
