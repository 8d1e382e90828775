#pragma once
// How a list of catalogued rows (the main window's list, a search window's MyTambrel list)
// follows one change of the controller's queue of catalog changes. User-interface thread only.

#include "collection/sound_file_list.h"

struct CatalogFollowResult {
    bool changed = false; // rows were changed or removed
    int lowestRemoved = -1;
};

// The rows of the change's file: at its path or, for a file that moved, at its former path
// (ignoring case). keep false: they go. keep true: each takes the stored record and the
// variant the catalog now holds at the row's pitch: the row at the file's own pitch the
// change's variant (its own when the change has none), a row at another pitch the one read
// from the catalog. A row whose pitch is no longer stored goes; one the catalog could not tell
// about stays as it was. A file that moved onto a path the list also shows is listed once per
// pitch.
CatalogFollowResult FollowCatalogChange(SoundFileListObj& list, const SoundFileListEntry& change,
                                        bool keep);

// Whether the list shows the change's file (at its path or its former path).
bool ListShowsChangedFile(const SoundFileListObj& list, const SoundFileListEntry& change);
