#pragma once
// The rows of a list by path (exactly, as the catalog compares paths), so that finding the
// rows of a changed file costs no pass over the list. User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class PathIndex {
public:
    // How many rows the list has, and the path of one of them.
    using RowCount = std::function<int()>;
    using PathOf = std::function<const std::string&(int row)>;
    PathIndex(RowCount count, PathOf pathOf);

    // The rows at the path, lowest first. The index is made at the first look-up and kept
    // from then on through Added and Moved; after Reset, or when the list's length is not
    // the one indexed, or a row filed under the path holds another path now, it is made anew
    // (a pass over the list) before it answers.
    std::vector<int> RowsOf(const std::string& path);
    // The row was appended to the list.
    void Added(int row);
    // The row's path changed from `from` to the one it holds now.
    void Moved(int row, const std::string& from);
    // Rows moved or went: the next look-up makes the index anew.
    void Reset();

private:
    void Make();
    void File(const std::string& path, int row);
    // Most look-ups ask for paths the list does not show (a change of a file shown
    // elsewhere): a bit per hash of every path filed, in a table small enough to stay in the
    // cache, answers most of those without a walk through the map.
    void Refilter(std::size_t paths);
    void Mark(std::size_t hash);
    bool Marked(std::size_t hash) const;

    RowCount count_;
    PathOf pathOf_;
    bool made_ = false;
    int indexed_ = 0; // the list's length as indexed
    std::unordered_map<std::string, std::vector<int>> rows_;
    std::vector<std::uint64_t> filter_;
};
