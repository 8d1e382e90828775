#pragma once

#include "collection/path_index.h"
#include "collection/sound_file.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One sound of a list: a record with one of its pitch variants and the caller's values.
struct SoundFileListEntry {
    int tag = 0;
    SoundFileObj file;
    SoundVariantObj variant;
    int score = 0;
    int insertionNumber = 0; // the list's size plus 1 when the entry was added
    int value1 = 0;
    int value2 = 0;
    // A catalog change that moved the file to `file.path`: where it was (else empty).
    std::string formerPath;
};

// An ordered list of sounds, sortable by any column of the result tables.
class SoundFileListObj {
public:
    SoundFileListObj() = default;
    SoundFileListObj(const SoundFileListObj&) = delete;
    SoundFileListObj& operator=(const SoundFileListObj&) = delete;
    virtual ~SoundFileListObj() { Clear(); }

    // Appends copies of the record and the variant.
    virtual void Add(const SoundFileObj& file, const SoundVariantObj& variant, int score, int tag,
                     int value1, int value2);
    // An entry with the record's path (exactly: "Kick.wav" and "kick.wav" are two files).
    virtual bool ContainsPath(const SoundFileObj& file) const;
    virtual void Clear();
    // Removes every entry with the record's file id; the lowest index removed, -1 for none.
    virtual int RemoveFile(const SoundFileObj& file);
    // Orders by the primary column, then the secondary one; descending reverses both.
    // Entries equal in both columns come out in no defined order.
    virtual void Sort(int primaryColumn, int secondaryColumn, bool descending);
    // Copies the record into the first entry with its path (exactly).
    virtual bool UpdateByPath(const SoundFileObj& file);
    // Deletes the entry at the index.
    void RemoveAt(int index);
    // Deletes every entry the predicate picks, in one pass; the lowest index removed, -1 for
    // none.
    int RemoveIf(const std::function<bool(const SoundFileListEntry&)>& remove);
    // Exchanges the entries with another list's.
    void Swap(SoundFileListObj& other) {
        entries.swap(other.entries);
        byPath_.Reset();
        other.byPath_.Reset();
    }

    // The indices of the entries at the path (exactly), lowest first. From the first look-up
    // on, the list keeps an index of its entries by path, so that a look-up costs no pass
    // over the entries: an appended entry joins it, and a sort or a removal has it made anew
    // at the next look-up. An entry's path changes through SetEntryFile, which keeps it.
    std::vector<int> IndicesOfPath(const std::string& path);
    // Copies the record into the entry at the index.
    void SetEntryFile(int index, const SoundFileObj& file);

    int Count() const { return static_cast<int>(entries.size()); }
    SoundFileListEntry& Entry(int index) { return *entries.at(index); }
    const SoundFileListEntry& Entry(int index) const { return *entries.at(index); }

protected:
    std::deque<std::unique_ptr<SoundFileListEntry>> entries;

private:
    PathIndex byPath_{[this] { return Count(); },
                      [this](int index) -> const std::string& { return Entry(index).file.path; }};
};

// Compares two entries by one result-table column: negative when a sorts first ascending.
int CompareSoundEntries(const SoundFileListEntry& a, const SoundFileListEntry& b, int column);
