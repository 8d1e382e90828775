#include "collection/catalog_list_follow.h"

#include <memory>
#include <set>
#include <utility>

#include "audio/general_helpers.h"
#include "collection/catalog_db.h"
#include "collection/catalog_lookup.h"
#include "collection/db/records.h"
#include "collection/text_compare.h"

namespace {

bool IsChangedFile(const SoundFileListEntry& row, const SoundFileListEntry& change) {
    return EqualNoCase(row.file.path, change.file.path) ||
           (!change.formerPath.empty() && EqualNoCase(row.file.path, change.formerPath));
}

// The semitones of a row's pitch; 0 when its rates are unknown.
int RowHalftones(const SoundFileListEntry& row) {
    if (row.file.sampleRate <= 0 || row.variant.sampleRate <= 0)
        return 0;
    return RatioToHalftones(static_cast<double>(row.variant.sampleRate) / row.file.sampleRate);
}

// The stored variants of the changed file, read once for the rows at other pitches.
class StoredVariants {
public:
    explicit StoredVariants(const SoundFileObj& file) : file_(file) {}

    CatalogLookup Find(int halftones, SoundVariantObj& variant) {
        if (!read_) {
            read_ = true;
            if (theCatalogDb == nullptr || file_.fileId <= 0)
                answer_ = CatalogLookup::NotFound;
            else if (!theCatalogDb->GetMetadata(file_.fileId, rows_))
                answer_ = CatalogLookup::Unknown;
        }
        if (answer_ == CatalogLookup::Unknown)
            return answer_;
        if (!rows_ || file_.sampleRate <= 0)
            return CatalogLookup::NotFound;
        for (const auto& sound : rows_->sounds) {
            if (RatioToHalftones(static_cast<double>(sound->sampleRate) / file_.sampleRate) ==
                halftones) {
                variant.CopyFromRow(*sound);
                return CatalogLookup::Found;
            }
        }
        return CatalogLookup::NotFound;
    }

private:
    const SoundFileObj& file_;
    bool read_ = false;
    CatalogLookup answer_ = CatalogLookup::Found;
    std::unique_ptr<DB_file_sounds> rows_;
};

} // namespace

bool ListShowsChangedFile(const SoundFileListObj& list, const SoundFileListEntry& change) {
    for (int i = 0; i < list.Count(); ++i)
        if (IsChangedFile(list.Entry(i), change))
            return true;
    return false;
}

CatalogFollowResult FollowCatalogChange(SoundFileListObj& list, const SoundFileListEntry& change,
                                        bool keep) {
    CatalogFollowResult result;
    StoredVariants stored(change.file);
    // The pitches already listed for the file: a moved file meeting a row of its new path
    // is shown once at each.
    std::set<int> listed;
    for (int i = 0; i < list.Count();) {
        SoundFileListEntry& row = list.Entry(i);
        if (!IsChangedFile(row, change)) {
            ++i;
            continue;
        }
        bool remove = !keep;
        if (keep) {
            // The row's pitch, judged by the record it was listed with: the file's rate may
            // be what changed.
            const int halftones = RowHalftones(row);
            if (halftones == 0) {
                // A change that came without its variant leaves the row's as it was.
                if (change.variant.sampleRate > 0)
                    row.variant = change.variant;
            } else {
                SoundVariantObj variant;
                const CatalogLookup found = stored.Find(halftones, variant);
                if (found == CatalogLookup::Found)
                    row.variant = std::move(variant);
                else if (found == CatalogLookup::NotFound)
                    remove = true;
                // Unknown: the row stays at what it showed; the catalog has said why.
            }
            row.file = change.file;
            if (!remove && !listed.insert(RowHalftones(row)).second)
                remove = true;
        }
        result.changed = true;
        if (remove) {
            list.RemoveAt(i);
            if (result.lowestRemoved < 0 || i < result.lowestRemoved)
                result.lowestRemoved = i;
            continue;
        }
        ++i;
    }
    return result;
}
