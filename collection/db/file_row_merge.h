#pragma once
// How one writer's file row goes over the entry as the catalog holds it when storing.

#include "collection/db/records.h"

// The row to store: every field where `mine` differs from `base` (the entry as the writer
// read it) is the writer's, every other field is `stored`'s (the entry as it is now), so that
// what others stored meanwhile stays. With `analysed` the writer has read the file again: the
// fields of its analysis (rate, length, signature, format, size, channels, encoding) are the
// writer's whatever the base says. The date and the id are the writer's.
DB_file DB_merge_file_row(const DB_file& mine, const DB_file& base, const DB_file& stored,
                          bool analysed);
