#include "collection/catalog_list_follow.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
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

// The list's rows by path, in list order, kept up to date as rows move, go and come.
class RowIndex {
public:
    explicit RowIndex(SoundFileListObj& list) {
        for (int i = 0; i < list.Count(); ++i)
            rows_[list.Entry(i).file.path].push_back(&list.Entry(i));
    }

    // The rows of the change's file: those already at its path first, then those at its
    // former path.
    std::vector<SoundFileListEntry*> RowsOf(const SoundFileListEntry& change) const {
        std::vector<SoundFileListEntry*> rows = At(change.file.path);
        if (!change.formerPath.empty() && change.formerPath != change.file.path) {
            const std::vector<SoundFileListEntry*> former = At(change.formerPath);
            rows.insert(rows.end(), former.begin(), former.end());
        }
        return rows;
    }

    // After a change: its file's rows that stay are all at its path now.
    void Replace(const SoundFileListEntry& change, std::vector<SoundFileListEntry*> kept) {
        if (!change.formerPath.empty())
            rows_.erase(change.formerPath);
        if (kept.empty())
            rows_.erase(change.file.path);
        else
            rows_[change.file.path] = std::move(kept);
    }

    void Add(SoundFileListEntry* row) { rows_[row->file.path].push_back(row); }

private:
    std::vector<SoundFileListEntry*> At(const std::string& path) const {
        const auto found = rows_.find(path);
        return found == rows_.end() ? std::vector<SoundFileListEntry*>() : found->second;
    }

    std::unordered_map<std::string, std::vector<SoundFileListEntry*>> rows_;
};

// The rows of one change's file take the change or go; the rows that stay.
std::vector<SoundFileListEntry*> FollowRows(const std::vector<SoundFileListEntry*>& rows,
                                            const SoundFileListEntry& change, bool keep,
                                            std::unordered_set<const SoundFileListEntry*>& gone) {
    std::vector<SoundFileListEntry*> kept;
    StoredVariants stored(change.file);
    // The pitches already listed for the file: a moved file meeting a row of its new path
    // is shown once at each.
    std::set<int> listed;
    for (SoundFileListEntry* row : rows) {
        bool remove = !keep;
        if (keep) {
            // The row's pitch, judged by the record it was listed with: the file's rate may
            // be what changed.
            const int halftones = RowHalftones(*row);
            if (halftones == 0) {
                // A change that came without its variant leaves the row's as it was.
                if (change.variant.sampleRate > 0)
                    row->variant = change.variant;
            } else {
                SoundVariantObj variant;
                const CatalogLookup found = stored.Find(halftones, variant);
                if (found == CatalogLookup::Found)
                    row->variant = std::move(variant);
                else if (found == CatalogLookup::NotFound)
                    remove = true;
                // Unknown: the row stays at what it showed; the catalog has said why.
            }
            row->file = change.file;
            if (!remove && !listed.insert(RowHalftones(*row)).second)
                remove = true;
        }
        if (remove)
            gone.insert(row);
        else
            kept.push_back(row);
    }
    return kept;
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
    RowIndex index(list);
    // Every row's position: rows are only appended until the gone ones leave at the end.
    std::unordered_map<const SoundFileListEntry*, int> positions;
    for (int i = 0; i < list.Count(); ++i)
        positions.emplace(&list.Entry(i), i);
    GonePositions gonePositions(list.Count() + changes.Count());
    std::unordered_set<const SoundFileListEntry*> gone;
    for (int i = 0; i < changes.Count(); ++i) {
        const SoundFileListEntry& change = changes.Entry(i);
        const bool kept = keep(change);
        const std::vector<SoundFileListEntry*> rows = index.RowsOf(change);
        if (!rows.empty()) {
            const std::size_t goneBefore = gone.size();
            index.Replace(change, FollowRows(rows, change, kept, gone));
            result.changed = true;
            if (gone.size() == goneBefore)
                continue;
            // This change's first removed row, at its index as the list stands now.
            int first = -1;
            for (const SoundFileListEntry* row : rows)
                if (gone.count(row) != 0 && (first < 0 || positions[row] < first))
                    first = positions[row];
            const int r = first - gonePositions.Before(first);
            if (result.refreshStart < 0)
                result.refreshStart = r;
            else
                result.refreshStart = std::min(result.refreshStart, std::max(r - 1, 0));
            for (const SoundFileListEntry* row : rows)
                if (gone.count(row) != 0)
                    gonePositions.Add(positions[row]);
        } else if (kept && insert) {
            const int before = list.Count();
            insert(change);
            for (int r = before; r < list.Count(); ++r) {
                index.Add(&list.Entry(r));
                positions.emplace(&list.Entry(r), r);
            }
            result.changed = result.changed || list.Count() > before;
        }
    }
    if (!gone.empty())
        list.RemoveIf([&gone](const SoundFileListEntry& row) { return gone.count(&row) != 0; });
    return result;
}
