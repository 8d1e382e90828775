#pragma once
// The positions of a list's rows by path (exactly, as the catalog compares paths), so that
// finding the rows of a changed file costs no pass over the list.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class PathPositions {
public:
    void Reserve(std::size_t paths);
    // Files the position under the path, keeping each path's positions in order.
    void Add(const std::string& path, int position);
    void Remove(const std::string& path, int position);
    // The positions under the path, lowest first; null for none.
    const std::vector<int>* Find(const std::string& path) const;

private:
    // Most look-ups ask for paths the list does not show (a change of a file shown
    // elsewhere): a bit per hash of every path filed, in a table small enough to stay in the
    // cache, answers most of those without a walk through the map.
    void Mark(std::size_t hash);
    bool Marked(std::size_t hash) const;
    // A filter for this many paths, with every path filed marked.
    void Refilter(std::size_t paths);

    std::unordered_map<std::string, std::vector<int>> positions_;
    std::vector<std::uint64_t> filter_;
};
