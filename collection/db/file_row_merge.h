#pragma once
// How one writer's file row goes over the entry as the catalog holds it when storing.

#include "collection/db/records.h"

// The row to store: every field where `mine` differs from `base` (the entry as the writer
// read it) is the writer's, every other field is `stored`'s (the entry as it is now), so that
// what others stored meanwhile stays. Fields that only mean something together go as one:
// - the class, category and sub-category (one choice in the category tree): a writer that
//   changed any of them stores its whole choice, else the stored choice stays;
// - the analysis of the sound (rate, length, signature, format, size, channels, encoding)
//   with the index date that says when it was made: with `analysed` the writer has read the
//   file again and the group is the writer's, as it is when the writer changed any of it
//   but the date. A writer that only moved the date on (it found the file on disk to hold
//   the sound analysed) moves it on only while the stored analysis is the one it checked;
// - the key and tempo of an analysed row, which the writer may have worked out anew for the
//   sound it analysed (a save at a pitch shift moves both): a writer that changed either
//   stores both.
// The id is the writer's.
DB_file DB_merge_file_row(const DB_file& mine, const DB_file& base, const DB_file& stored,
                          bool analysed);
