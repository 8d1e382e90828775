#pragma once
// Whether other programs on the same catalog (another copy of this one, on the same SQLite
// file or PostgreSQL database) have changed it: every write moves the catalog's change counter
// by one inside its own transaction, and the connection counts the writes it made itself. A
// look is one row read. User-interface thread only.

#include <cstdint>

class CatalogDbObj;

class CatalogChangeWatch {
public:
    explicit CatalogChangeWatch(CatalogDbObj& catalog) : catalog_(catalog) {}

    // Takes the catalog as it stands now as seen.
    void Settle();
    // True when the counter moved otherwise than by this program's own writes since the last look
    // (or since Settle); the look becomes the last one. False when the catalog could not be
    // read: nothing is shown, the next look tells.
    bool OthersWrote();

private:
    bool Read(int64_t& changes, int64_t& own) const;

    CatalogDbObj& catalog_;
    bool settled_ = false;
    int64_t changes_ = 0; // the counter at the last look
    int64_t own_ = 0;     // this connection's writes at the last look
};
