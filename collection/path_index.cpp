/*
 * Files each row under its path, with rows in ascending order. The index is built by a full pass
 * at the first look-up and then kept current through Added and Moved. In front of the map, one bit
 * per path hash turns away most paths that were never filed. A stale index shows in RowsOf as a
 * length mismatch or as a row now holding another path, and it costs one rebuild rather than a
 * wrong answer.
 */
#include "collection/path_index.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Bits of the filter per path: about one look-up in sixteen of a path not filed goes on to
// the map.
constexpr std::size_t kBitsPerPath = 16;

std::size_t HashOf(const std::string& path) {
    return std::hash<std::string>{}(path);
}

} // namespace

PathIndex::PathIndex(RowCount count, PathOf pathOf)
    : count_(std::move(count)), pathOf_(std::move(pathOf)) {}

std::vector<int> PathIndex::RowsOf(const std::string& path) {
    if (!made_ || indexed_ != count_())
        Make();
    const std::size_t hash = HashOf(path);
    if (!Marked(hash))
        return {};
    auto found = rows_.find(path);
    if (found == rows_.end())
        return {};
    // A row whose path changed without Moved would be found at its old path.
    for (int row : found->second) {
        // A row past the indexed length, or one now holding another path, means a change went
        // unreported; one rebuild and a second find answer from the list as it is now.
        if (row >= indexed_ || pathOf_(row) != path) {
            Make();
            found = rows_.find(path);
            break;
        }
    }
    return found == rows_.end() ? std::vector<int>() : found->second;
}

void PathIndex::Added(int row) {
    if (!made_)
        return;
    File(pathOf_(row), row);
    // An appended row makes indexed_ match count_() again, so RowsOf does not rebuild because of
    // it.
    indexed_ = std::max(indexed_, row + 1);
}

void PathIndex::Moved(int row, const std::string& from) {
    if (!made_)
        return;
    if (const auto found = rows_.find(from); found != rows_.end()) {
        std::erase(found->second, row);
        // The path's bit stays: it only sends a later look-up on to the map.
        if (found->second.empty())
            rows_.erase(found);
    }
    File(pathOf_(row), row);
}

void PathIndex::Reset() {
    made_ = false;
    rows_.clear();
    filter_.clear();
}

void PathIndex::Make() {
    Reset();
    const int count = count_();
    rows_.reserve(static_cast<std::size_t>(count));
    Refilter(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        File(pathOf_(row), row);
    made_ = true;
    indexed_ = count;
}

void PathIndex::File(const std::string& path, int row) {
    std::vector<int>& rows = rows_[path];
    if (rows.empty() || rows.back() < row)
        rows.push_back(row);
    else
        rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
    // The filter grows once it has fewer than 16 bits per distinct path: Make over 100 rows gives
    // 2048 bits, enough for 128 paths; the 129th needs 2064, and Refilter(258) gives 8192 bits
    // with every path marked, this one included.
    if (filter_.size() * 64 < rows_.size() * kBitsPerPath)
        Refilter(rows_.size() * 2);
    else
        Mark(HashOf(path));
}

void PathIndex::Refilter(std::size_t paths) {
    const std::size_t bits = std::bit_ceil(std::max<std::size_t>(paths * kBitsPerPath, 1024));
    filter_.assign(bits / 64, 0);
    for (const auto& [path, rows] : rows_)
        Mark(HashOf(path));
}

void PathIndex::Mark(std::size_t hash) {
    // The bit count is a power of two, as Refilter makes it, so masking with it less one picks one
    // of its bits.
    const std::size_t bit = hash & (filter_.size() * 64 - 1);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool PathIndex::Marked(std::size_t hash) const {
    if (filter_.empty())
        return false;
    const std::size_t bit = hash & (filter_.size() * 64 - 1);
    return ((filter_[bit / 64] >> (bit % 64)) & 1) != 0;
}
