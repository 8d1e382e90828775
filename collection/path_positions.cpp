/*
 * Files positions under their path, keeping each path's positions ascending. One bit per path hash
 * sits in front of the map, so Find turns away most paths never filed without a map look-up. The
 * filter starts empty, is made at the first Add or Reserve, and only grows.
 */
#include "collection/path_positions.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

// Bits of the filter per path: about one look-up in sixteen of a path not filed goes on to
// the map.
constexpr std::size_t kBitsPerPath = 16;

std::size_t HashOf(const std::string& path) {
    return std::hash<std::string>{}(path);
}

} // namespace

void PathPositions::Reserve(std::size_t paths) {
    positions_.reserve(paths);
    if (filter_.size() * 64 < paths * kBitsPerPath)
        Refilter(paths);
}

void PathPositions::Add(const std::string& path, int position) {
    std::vector<int>& at = positions_[path];
    if (at.empty() || at.back() < position)
        at.push_back(position);
    else
        at.insert(std::lower_bound(at.begin(), at.end(), position), position);
    // The first Add meets an empty filter (0 < 16), and Refilter(2) makes the 1024-bit minimum,
    // which holds 64 paths; the 65th distinct path regrows it to bit_ceil(130*16) = 4096 bits.
    if (filter_.size() * 64 < positions_.size() * kBitsPerPath)
        Refilter(positions_.size() * 2);
    else
        Mark(HashOf(path));
}

void PathPositions::Remove(const std::string& path, int position) {
    const auto found = positions_.find(path);
    if (found == positions_.end())
        return;
    // Removes every copy of the position, since Add files a repeated position again.
    std::erase(found->second, position);
    // The path's bit stays: it only sends a later look-up on to the map.
    if (found->second.empty())
        positions_.erase(found);
}

const std::vector<int>* PathPositions::Find(const std::string& path) const {
    if (!Marked(HashOf(path)))
        return nullptr;
    const auto found = positions_.find(path);
    // The pointer is to the map's entry and stays valid through rehashing, but not once Remove
    // empties and erases that entry.
    return found == positions_.end() ? nullptr : &found->second;
}

void PathPositions::Mark(std::size_t hash) {
    const std::size_t bit = hash & (filter_.size() * 64 - 1);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool PathPositions::Marked(std::size_t hash) const {
    if (filter_.empty())
        return false;
    const std::size_t bit = hash & (filter_.size() * 64 - 1);
    return (filter_[bit / 64] >> (bit % 64) & 1) != 0;
}

void PathPositions::Refilter(std::size_t paths) {
    const std::size_t bits = std::bit_ceil(std::max<std::size_t>(paths * kBitsPerPath, 1024));
    filter_.assign(bits / 64, 0);
    for (const auto& [path, at] : positions_)
        Mark(HashOf(path));
}
