#pragma once

#include <memory>
#include <string>
#include <vector>

#include "collection/sound_file.h"

struct CatalogUpdateItem;

// The catalog edits of the application's controller, as an index run applies them on the
// user-interface thread. Each keeps the category counts in step, has every open window follow
// the change soon after (by itself), and returns false when the catalog could not be changed
// (the reason has been shown).
class IndexerController {
public:
    virtual ~IndexerController() = default;
    //
    // `base` is the entry as the writer read it from the catalog: only the fields where the
    // record differs from it are stored as the record has them, every other field as the
    // catalog holds it when storing. A base whose entry has left the catalog stores nothing:
    // the user is told, the result is true and the record's file id becomes -1. Without a
    // base the record is stored whole.
    virtual bool AddCatalogFile(SoundFileObj& file, const std::vector<SoundVariantObj>& variants,
                                const SoundFileObj* base = nullptr) = 0;
    // True also when the catalog did not hold the path.
    virtual bool RemoveCatalogFile(const SoundFileObj& file) = 0;
    virtual bool UpdateCatalogFile(SoundFileObj& file, const std::string* newPath,
                                   const SoundFileObj* base = nullptr) = 0;
};

// The owner of the update table's rows, as its index run reaches it on the user-interface
// thread.
class IndexerBoxLink {
public:
    virtual ~IndexerBoxLink() = default;
    virtual std::vector<std::unique_ptr<CatalogUpdateItem>>& Items() = 0;
    virtual IndexerController& Controller() = 0;
    virtual void ShowUpdateProgress(int row, int percent) = 0;
    virtual void OnRowDone(int row, const std::string& errorText) = 0;
    // The run's worker is about to end: no row is applied after this. Also after a stop,
    // which applies nothing more.
    virtual void OnRunEnded() {}
    // A row could not be written for a cause of the whole catalog (the connection lost, the
    // disk full, the catalog file unwritable or held by another program), of which the user is
    // told once: the run should stop as if the user had stopped it.
    virtual void OnCatalogUnreachable() {}
};
