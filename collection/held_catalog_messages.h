#pragma once
// Holds back the catalog's messages while one piece of work runs, so that they are told once
// it is clear what the work did outside the catalog: an editor's save whose catalog step
// failed has still written its file, and the message must say so, not only that MyTambrel
// is unchanged. User-interface thread only; a hold inside another tells into the outer one.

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

private:
    bool released_ = false;
    using Hook = void (*)(const char*);
    Hook previous_ = nullptr;
};
