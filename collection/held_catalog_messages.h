#pragma once
// Holds back the catalog's messages while one piece of work runs, so that they are told once
// it is clear what the work did outside the catalog: an editor's save whose catalog step
// failed has still written its file, and the message must say so, not only that MyTambrel
// is unchanged. User-interface thread only; a hold inside another tells into the outer one.

#include <cstddef>
#include <string>

class HeldCatalogMessages {
public:
    HeldCatalogMessages();
    // Shows what was held, as it was said.
    ~HeldCatalogMessages();
    HeldCatalogMessages(const HeldCatalogMessages&) = delete;
    HeldCatalogMessages& operator=(const HeldCatalogMessages&) = delete;

    // Ends the hold: each distinct message held is shown once, the last one followed by the
    // note. Nothing held: nothing is shown.
    void Release(const std::string& note);
    // Ends the hold without showing what this hold took in (what an outer hold had stays
    // there); returns those messages, the first line of each, joined by "; ".
    std::string Discard();

private:
    bool released_ = false;
    // Messages held before this hold began belong to an outer one.
    std::size_t start_ = 0;
    using Hook = void (*)(const char*);
    Hook previous_ = nullptr;
};
