#pragma once
// Reads that tell a program what other programs on the same catalog have changed.

#include <cstdint>
#include <string>
#include <vector>

#include "collection/db/connection.h"

// The catalog's change counter, which every write moves by one; 0 while no write has made it.
// One row, read in a transaction of its own.
DB_error DB_get_change_count(DB_handle* h, int64_t* value);

// The id each path is catalogued under, at the same positions (-1: not catalogued); where a
// path names several rows, the newest. One transaction; each statement names at most
// `pathsPerStatement` paths. Paths longer than a catalog text are refused.
DB_error DB_get_file_ids(DB_handle* h, const std::vector<std::string>& paths,
                         std::vector<int32_t>* ids, int pathsPerStatement = 200);

// Which of the ids name a stored file, in ascending order without repeats. Storing a file
// always gives it a new id, so an id that is still there names an entry nobody has changed
// since it was read. One transaction; each statement names at most `idsPerStatement` ids.
DB_error DB_get_stored_file_ids(DB_handle* h, const std::vector<int32_t>& ids,
                                std::vector<int32_t>* stored, int idsPerStatement = 1000);
