#include "collection/catalog_list_follow.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audio/general_helpers.h"
#include "collection/catalog_db.h"
#include "collection/catalog_lookup.h"
#include "collection/db/records.h"

namespace {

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

// The rows of one change's file (their indices) take the change or go; the gone ones are
// added to gone.
void FollowRows(SoundFileListObj& list, const std::vector<int>& rows,
                const SoundFileListEntry& change, bool keep, std::unordered_set<int>& gone) {
    StoredVariants stored(change.file);
    // The pitches already listed for the file: a moved file meeting a row of its new path
    // is shown once at each.
    std::set<int> listed;
    for (int index : rows) {
        SoundFileListEntry& row = list.Entry(index);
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
            list.SetEntryFile(index, change.file);
            if (!remove && !listed.insert(RowHalftones(row)).second)
                remove = true;
        }
        if (remove)
            gone.insert(index);
    }
}

// Which positions of the list have gone so far, to tell a row's index as the list stands
// after them (a Fenwick tree over the positions; rows leave the list only at the end).
class GonePositions {
public:
    explicit GonePositions(int capacity) : counts_(static_cast<std::size_t>(capacity) + 1, 0) {}
    void Add(int position) {
        for (std::size_t i = static_cast<std::size_t>(position) + 1; i < counts_.size();
             i += i & (~i + 1))
            ++counts_[i];
    }
    // How many gone positions lie below this one.
    int Before(int position) const {
        int sum = 0;
        for (std::size_t i = static_cast<std::size_t>(position); i > 0; i -= i & (~i + 1))
            sum += counts_[i];
        return sum;
    }

private:
    std::vector<int> counts_;
};

} // namespace

CatalogFollowResult FollowCatalogChanges(SoundFileListObj& list, const SoundFileListObj& changes,
                                         const CatalogFollowKeep& keep,
                                         const CatalogFollowInsert& insert) {
    CatalogFollowResult result;
    // Rows are only appended until the gone ones leave at the end: an index names one row
    // for the whole batch.
    std::unordered_set<int> gone;
    std::unique_ptr<GonePositions> gonePositions; // made at the first removal
    auto rowsAt = [&list, &gone](const std::string& path, std::vector<int>& rows) {
        for (int index : list.IndicesOfPath(path))
            if (gone.count(index) == 0)
                rows.push_back(index);
    };
    for (int i = 0; i < changes.Count(); ++i) {
        const SoundFileListEntry& change = changes.Entry(i);
        const bool kept = keep(change);
        // The rows already at the file's path first, then those at its former path.
        std::vector<int> rows;
        rowsAt(change.file.path, rows);
        if (!change.formerPath.empty() && change.formerPath != change.file.path)
            rowsAt(change.formerPath, rows);
        if (!rows.empty()) {
            const std::size_t goneBefore = gone.size();
            FollowRows(list, rows, change, kept, gone);
            result.changed = true;
            if (gone.size() == goneBefore)
                continue;
            if (!gonePositions)
                gonePositions = std::make_unique<GonePositions>(list.Count() + changes.Count());
            // This change's first removed row, at its index as the list stands now.
            int first = -1;
            for (int row : rows)
                if (gone.count(row) != 0 && (first < 0 || row < first))
                    first = row;
            const int r = first - gonePositions->Before(first);
            if (result.refreshStart < 0)
                result.refreshStart = r;
            else
                result.refreshStart = std::min(result.refreshStart, std::max(r - 1, 0));
            for (int row : rows)
                if (gone.count(row) != 0)
                    gonePositions->Add(row);
        } else if (kept && insert) {
            const int before = list.Count();
            insert(change);
            result.changed = result.changed || list.Count() > before;
        }
    }
    if (!gone.empty()) {
        std::unordered_set<const SoundFileListEntry*> goneRows;
        for (int index : gone)
            goneRows.insert(&list.Entry(index));
        list.RemoveIf(
            [&goneRows](const SoundFileListEntry& row) { return goneRows.count(&row) != 0; });
    }
    return result;
}
