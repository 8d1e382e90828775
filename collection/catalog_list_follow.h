#pragma once
// How a list of catalogued rows (the main window's list, a search window's MyTambrel list)
// follows the controller's catalog changes. User-interface thread only.

#include <functional>

#include "collection/sound_file_list.h"

struct CatalogFollowResult {
    bool changed = false; // rows were changed, added or removed
    // The row a list's refresh shows after removals, -1 for none: the index of the first
    // change's first removed row; a later change whose first removed row r (as the list
    // stood then) lies lower makes it max(r - 1, 0).
    int refreshStart = -1;
};

// Whether the list keeps showing the change's file (it was not removed and still belongs).
using CatalogFollowKeep = std::function<bool(const SoundFileListEntry& change)>;
// Lists a kept file the list does not show yet by appending it to the list; null: a file the
// list does not show stays unlisted.
using CatalogFollowInsert = std::function<void(const SoundFileListEntry& change)>;

// Follows the changes in their order. The rows of a change's file are those at its path or,
// for a file that moved, at its former path; paths compare exactly, as the catalog compares
// them. When keep says no they go. Otherwise each takes the stored record and the variant the
// catalog now holds at the row's pitch: the row at the file's own pitch the change's variant
// (its own when the change has none), a row at another pitch the one read from the catalog.
// A row whose pitch is no longer stored goes; one the catalog could not tell about stays as
// it was. A file that moved onto a path the list also shows is listed once per pitch.
// The rows are found through the list's own index by path, which it keeps from one batch to
// the next: a batch costs a look-up per change, not a pass over the list. Removed rows leave
// in one pass at the end.
CatalogFollowResult FollowCatalogChanges(SoundFileListObj& list, const SoundFileListObj& changes,
                                         const CatalogFollowKeep& keep,
                                         const CatalogFollowInsert& insert = nullptr);
