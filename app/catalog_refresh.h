#pragma once
// Another copy of the program, on the same SQLite file or PostgreSQL database, changes the
// catalog behind this one's back: this keeps the taxonomy's counts, the category tree and the
// rows of the open lists (the main list, the MyTambrel pages of the search windows, the
// Manage rows) up to what the catalog holds. It looks at the catalog's change counter, one
// row, whenever a window of the program is activated, every few seconds while the program
// waits for input, and before each store of the program's own; only a counter that moved by
// more than this program's own stores brings a refresh. User-interface thread only.

#include <QObject>
#include <QTimer>
#include <memory>

#include "collection/catalog_change_watch.h"

class AppController;
class CatalogDbObj;
class SoundFileListObj;

class CatalogRefresh {
public:
    // How often the counter is looked at while the program waits for input.
    static constexpr int kPollMs = 2000;

    CatalogRefresh(AppController& controller, CatalogDbObj& catalog);
    ~CatalogRefresh();
    CatalogRefresh(const CatalogRefresh&) = delete;
    CatalogRefresh& operator=(const CatalogRefresh&) = delete;

    // Before a store of this program: counts that other programs moved are read anew first,
    // so that the store's own count change lands on the true count, and a category another
    // copy filled never looks emptied. The tree and the lists follow on the next turn of the
    // event loop.
    void BeforeOwnStore();
    // Looks at the counter and refreshes when others wrote, or when a refresh waits. Inside
    // a long loop's pump, a modal dialog or a popup it does nothing: a later look does it.
    void Check();
    // Reads the counts again, relabels the tree and hands the open lists the entries that
    // differ from their rows, as changes of the catalog.
    void Refresh();

    void SetPollInterval(int ms) { timer_.setInterval(ms); }
    // Full refreshes run so far.
    int Refreshes() const { return refreshes_; }

private:
    void ReadCounts();
    // Whether windows may change under the code running now.
    static bool Quiet();
    // The entries behind the listed rows that the catalog no longer holds as listed, and the
    // files of the main list's selection it does not list yet.
    void CollectChanges(SoundFileListObj& changes);

    AppController& controller_;
    CatalogDbObj& catalog_;
    CatalogChangeWatch watch_;
    bool pending_ = false;
    int refreshes_ = 0;
    QTimer timer_;
    // Cancels posted looks and the activation hook with this object.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};
