#include "collection/catalog_update_item.h"

#include "collection/audio_file_util.h"
#include "collection/catalog_db.h"
#include "collection/text_cut.h"

namespace {

std::string Trimmed(const std::string& text) {
    const char* const blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const char* const kUnknown = CatalogUpdateItem::kUnknownText;

// A typed or pasted text as the catalog will keep it: without its surrounding blanks, cut to
// what the catalog holds, and without the blanks the cut left at its end.
std::string CellText(const std::string& text) {
    return Trimmed(CutText(Trimmed(text), kCatalogTextBytes));
}

// The row shows its texts as the catalog will keep them: one that showed more than is stored
// would pass for an edit of its own against the stored record.
void CutTexts(SoundFileObj& record) {
    for (std::string* text : record.CatalogTexts())
        *text = CutText(*text, kCatalogTextBytes);
}

// The metadata columns, which an update stores and the catalog can change elsewhere.
constexpr int kMetadataColumns[] = {
    CatalogUpdateItem::kDescription, CatalogUpdateItem::kClass,     CatalogUpdateItem::kCategory,
    CatalogUpdateItem::kSubCategory, CatalogUpdateItem::kGenre,     CatalogUpdateItem::kKey,
    CatalogUpdateItem::kTempo,       CatalogUpdateItem::kLoop,      CatalogUpdateItem::kSource,
    CatalogUpdateItem::kCopyright,   CatalogUpdateItem::kNotes,     CatalogUpdateItem::kLink,
};

// The catalog's record and sound count of a path; without a catalog, nothing is there.
CatalogLookup ReadRecord(const std::string& path, SoundFileObj& record) {
    return theCatalogDb != nullptr ? theCatalogDb->ReadFileByPath(path, record)
                                   : CatalogLookup::NotFound;
}
CatalogLookup ReadSounds(const std::string& path, int& sounds) {
    return theCatalogDb != nullptr ? theCatalogDb->ReadSoundCount(path, sounds)
                                   : CatalogLookup::NotFound;
}

} // namespace

CatalogUpdateItem::CatalogUpdateItem(const std::string& path) {
    const CatalogLookup found = ReadRecord(path, record);
    if (found == CatalogLookup::Found) {
        base_ = record;
        SetStateFromCatalog();
    } else {
        AudioFileUtil::ReadFileInfo(path, record);
        CutTexts(record);
        state = kNotInCatalog;
        if (found == CatalogLookup::Unknown)
            MarkUnread(kReadRecord);
    }
    if (!CatalogUnread() && !record.errorText.empty())
        state = kError;
    allVariations = state == kWithVariants;
}

CatalogUpdateItem::CatalogUpdateItem(const SoundFileObj& file) : record(file) {
    CutTexts(record);
    SetStateFromCatalog();
    // The record is what its list read of the entry.
    if (InCatalog())
        base_ = record;
    allVariations = state == kWithVariants;
}

void CatalogUpdateItem::ReadBase() {
    SoundFileObj stored;
    const CatalogLookup found = ReadRecord(record.path, stored);
    if (found == CatalogLookup::Found) {
        base_ = std::move(stored);
    } else {
        // The record is not the catalog's entry: with it as the base, an update would find
        // nothing of its own to store and put the entry back as it was. Until the entry is
        // read, the row is not stored.
        base_.reset();
        if (found == CatalogLookup::Unknown)
            MarkUnread(kReadBase);
    }
}

void CatalogUpdateItem::StoredByUpdate() {
    if (record.fileId >= 0) {
        base_ = record;
        return;
    }
    base_.reset();
    state = kNotInCatalog;
}

void CatalogUpdateItem::TakeAnalysis(SoundFileObj analysed) {
    for (int column : kMetadataColumns)
        CopyColumn(column, record, analysed);
    analysed.fileId = record.fileId;
    record = std::move(analysed);
}

namespace {

int StateOfSounds(int sounds) {
    return sounds <= 0   ? CatalogUpdateItem::kNotInCatalog
           : sounds == 1 ? CatalogUpdateItem::kInCatalog
                         : CatalogUpdateItem::kWithVariants;
}

} // namespace

void CatalogUpdateItem::SetStateFromCatalog() {
    int sounds = 0;
    const CatalogLookup found = ReadSounds(record.path, sounds);
    if (found == CatalogLookup::Unknown) {
        MarkUnread(kReadCount);
        return;
    }
    state = StateOfSounds(found == CatalogLookup::Found ? sounds : 0);
}

void CatalogUpdateItem::MarkUnread(Unread what) {
    if (!CatalogUnread())
        fileError_ = record.errorText;
    unread_ = what;
    state = kError;
    record.errorText = kUnreadText;
}

CatalogLookup CatalogUpdateItem::ReadCatalogAgain() {
    if (!CatalogUnread())
        return InCatalog() ? CatalogLookup::Found : CatalogLookup::NotFound;
    SoundFileObj next;
    CatalogLookup found = CatalogLookup::Found;
    if (unread_ == kReadRecord) {
        found = ReadRecord(record.path, next);
        if (found == CatalogLookup::Unknown)
            return found;
        if (found == CatalogLookup::Found)
            base_ = next;
        else
            base_.reset();
        if (found == CatalogLookup::NotFound) {
            next = SoundFileObj();
            AudioFileUtil::ReadFileInfo(record.path, next);
        }
        for (int column : kMetadataColumns)
            if (userColumns_ & (1u << column))
                CopyColumn(column, record, next);
    } else {
        // Only the count was missing (the record is the stored one, or the user's), or the
        // entry that the record's texts change.
        if (unread_ == kReadBase) {
            SoundFileObj stored;
            found = ReadRecord(record.path, stored);
            if (found == CatalogLookup::Unknown)
                return found;
            if (found == CatalogLookup::Found)
                base_ = std::move(stored);
        }
        next = record;
        next.errorText = fileError_;
    }
    int sounds = 0;
    if (found == CatalogLookup::Found) {
        found = ReadSounds(next.path, sounds);
        if (found == CatalogLookup::Unknown)
            return found; // the row stays as it was: nothing half read
    }
    record = std::move(next);
    unread_ = kReadNothing;
    fileError_.clear();
    state = StateOfSounds(found == CatalogLookup::Found ? sounds : 0);
    if (!InCatalog() && !record.errorText.empty())
        state = kError;
    if (!(userColumns_ & (1u << kPitch)))
        allVariations = state == kWithVariants;
    return found;
}

void CatalogUpdateItem::FollowStoredPitches() {
    // An unchanged pitch choice follows the stored sounds, as a new row's does.
    if (!(userColumns_ & (1u << kPitch)) && InCatalog())
        allVariations = state == kWithVariants;
}

std::string CatalogUpdateItem::GetColumnText(int column) const {
    switch (column) {
    case kFileName:
        return record.path;
    case kStatus:
        return state == kError ? record.errorText
               : InCatalog()   ? "In MyTambrel"
                               : "Not in MyTambrel";
    case kAction:
        return keep ? "ADD" : "REMOVE";
    case kPitch:
        return allVariations ? "All Variations" : "Normal Only";
    case kDescription:
        return record.description;
    case kClass:
        return record.FieldText(kFieldClass);
    case kCategory:
        return record.category;
    case kSubCategory:
        return record.subcategory;
    case kGenre:
        return record.genre;
    case kKey:
        return record.key == 13 ? kUnknown : KeyName(record.key);
    case kTempo:
        return record.bpm <= 0 ? kUnknown : record.FieldText(kFieldBpm);
    case kLoop:
        return record.loop == 1 ? "Yes" : "No";
    case kSource:
        return record.source;
    case kCopyright:
        return record.copyright;
    case kNotes:
        return record.notes;
    case kLink:
        return record.link;
    default:
        return {};
    }
}

void CatalogUpdateItem::SetColumnText(int column, const std::string& text) {
    const std::string before = GetColumnText(column);
    StoreColumnText(column, text);
    if (GetColumnText(column) != before)
        userColumns_ |= 1u << column;
}

void CatalogUpdateItem::CopyColumn(int column, const SoundFileObj& from, SoundFileObj& to) {
    switch (column) {
    case kDescription:
        to.description = from.description;
        break;
    case kClass:
        to.soundClass = from.soundClass;
        break;
    case kCategory:
    case kSubCategory:
        // A sub-category means something only under its category: the two go together.
        to.category = from.category;
        to.subcategory = from.subcategory;
        break;
    case kGenre:
        to.genre = from.genre;
        break;
    case kKey:
        to.key = from.key;
        break;
    case kTempo:
        to.bpm = from.bpm;
        break;
    case kLoop:
        to.loop = from.loop;
        break;
    case kSource:
        to.source = from.source;
        break;
    case kCopyright:
        to.copyright = from.copyright;
        break;
    case kNotes:
        to.notes = from.notes;
        break;
    case kLink:
        to.link = from.link;
        break;
    default:
        break;
    }
}

bool CatalogUpdateItem::FollowCatalog(const SoundFileObj& stored, bool present) {
    if (!present) {
        base_.reset();
        if (CatalogUnread()) {
            // Now the catalog has told: the file is not there. A record read from the header
            // is what a row of a file outside the catalog shows.
            if (unread_ == kReadCount)
                record.errorText.clear();
            else
                record.errorText = fileError_;
            unread_ = kReadNothing;
            fileError_.clear();
            state = record.errorText.empty() ? kNotInCatalog : kError;
            return true;
        }
        if (!InCatalog())
            return false;
        state = kNotInCatalog;
        return true;
    }
    // The texts the row changed against the entry it read (typed, or taken from an import)
    // are its own edits, still to be stored: they stay over the entry as it is now. Without
    // the entry the import changed, all of its texts are.
    unsigned ownColumns = userColumns_;
    if (unread_ == kReadBase) {
        for (int column : kMetadataColumns)
            ownColumns |= 1u << column;
    } else if (base_) {
        for (int column : kMetadataColumns) {
            SoundFileObj probe = *base_;
            CopyColumn(column, record, probe);
            if (!probe.IsEqual(*base_))
                ownColumns |= 1u << column;
        }
    }
    base_ = stored;
    base_->errorText.clear();
    // The row's own update stored just this record: nothing to follow.
    if (InCatalog() && record.IsEqual(stored))
        return false;
    SoundFileObj next = stored;
    next.errorText.clear();
    for (int column : kMetadataColumns)
        if (ownColumns & (1u << column))
            CopyColumn(column, record, next);
    record = std::move(next);
    unread_ = kReadNothing;
    fileError_.clear();
    int sounds = 0;
    const CatalogLookup found = ReadSounds(record.path, sounds);
    if (found == CatalogLookup::Unknown) {
        MarkUnread(kReadCount);
        return true;
    }
    // Without a catalog to ask, the stored record stands for one sound.
    state = StateOfSounds(theCatalogDb == nullptr ? 1 : found == CatalogLookup::Found ? sounds : 0);
    FollowStoredPitches();
    return true;
}

bool CatalogUpdateItem::TakeImported(const SoundFileObj& imported) {
    bool changed = false;
    for (int column : kMetadataColumns) {
        const std::string before = GetColumnText(column);
        CopyColumn(column, imported, record);
        CutTexts(record);
        if (GetColumnText(column) != before) {
            userColumns_ |= 1u << column;
            changed = true;
        }
    }
    if (CatalogUnread()) {
        // The import is a new chance to read what the catalog could not tell.
        ReadCatalogAgain();
        return changed;
    }
    const bool wasError = state == kError;
    SetStateFromCatalog();
    if (wasError && !CatalogUnread() && !record.errorText.empty() && !InCatalog())
        state = kError; // the file still cannot be read
    FollowStoredPitches();
    return changed;
}

void CatalogUpdateItem::StoreColumnText(int column, const std::string& text) {
    const std::string value = CellText(text);
    switch (column) {
    case kAction:
        keep = value == "ADD";
        break;
    case kPitch:
        allVariations = value == "All Variations";
        break;
    case kDescription:
        record.description = value;
        break;
    case kClass:
        record.SetFieldText(kFieldClass, value);
        break;
    case kCategory:
        record.category = value;
        break;
    case kSubCategory:
        record.subcategory = value;
        break;
    case kGenre:
        record.genre = value;
        break;
    case kKey:
        record.SetFieldText(kFieldKey, value);
        break;
    case kTempo:
        record.SetFieldText(kFieldBpm, value);
        break;
    case kLoop:
        record.SetFieldText(kFieldLoop, value);
        break;
    case kSource:
        record.source = value;
        break;
    case kCopyright:
        record.copyright = value;
        break;
    case kNotes:
        record.notes = value;
        break;
    case kLink:
        record.link = value;
        break;
    default:
        break;
    }
}

int CatalogUpdateItem::GetStatusImage() const {
    if (state == kError)
        return 3;
    if (InCatalog())
        return edited ? 2 : 1;
    return 0;
}
