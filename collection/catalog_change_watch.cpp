#include "collection/catalog_change_watch.h"

#include "collection/catalog_db.h"
#include "collection/db/change_reads.h"

bool CatalogChangeWatch::Read(int64_t& changes, int64_t& own) const {
    DB_handle* h = catalog_.Handle();
    // A lost server is told of by the user's next action, not by a look nobody asked for.
    if (h == nullptr || catalog_.Unreachable())
        return false;
    own = h->ownChanges;
    return !DB_get_change_count(h, &changes);
}

void CatalogChangeWatch::Settle() {
    settled_ = Read(changes_, own_);
}

bool CatalogChangeWatch::OthersWrote() {
    int64_t changes = 0, own = 0;
    if (!Read(changes, own))
        return false;
    // A catalog first read now may have changed at any time before; a counter that went back
    // belongs to a catalog made anew.
    const bool moved = !settled_ || changes - changes_ != own - own_;
    settled_ = true;
    changes_ = changes;
    own_ = own;
    return moved;
}
