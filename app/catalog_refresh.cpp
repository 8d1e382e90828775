#include "app/catalog_refresh.h"

#include <QApplication>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/app_controller.h"
#include "app/app_util.h"
#include "app/tool_windows.h"
#include "collection/catalog_db.h"
#include "collection/db/change_reads.h"
#include "collection/db/statement.h"
#include "collection/search_criteria.h"
#include "collection/sound_category_tree.h"

namespace {

// The rows listed for one path, in every open list.
struct ListedPath {
    const SoundFileObj* record = nullptr; // the first row's
    std::vector<int> ids;                 // the ids its rows carry
};

} // namespace

CatalogRefresh::CatalogRefresh(AppController& controller, CatalogDbObj& catalog)
    : controller_(controller), catalog_(catalog), watch_(catalog) {
    watch_.Settle();
    if (QCoreApplication::instance() == nullptr)
        return;
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, context_.get(), [this] { Check(); });
    timer_.start();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(gui, &QGuiApplication::focusWindowChanged, context_.get(),
                         [this](QWindow* window) {
                             if (window != nullptr)
                                 Check();
                         });
}

CatalogRefresh::~CatalogRefresh() = default;

bool CatalogRefresh::Quiet() {
    if (AppUtil::IsPumping())
        return false;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
        (QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr))
        return false;
    // A nested event loop runs under a handler that may hold any window.
    return QThread::currentThread()->loopLevel() <= 1;
}

void CatalogRefresh::ReadCounts() {
    // Counts a failed start left unread are the controller's to read whole once the catalog
    // answers again (after the call that found it back, a store of this copy's included);
    // read here, that store would count on top of a tree never filled.
    if (theSoundCategoryTree.CountsMissing())
        return;
    theSoundCategoryTree.ReloadCounts(catalog_);
}

void CatalogRefresh::BeforeOwnStore() {
    if (!watch_.OthersWrote())
        return;
    ReadCounts();
    pending_ = true;
    QTimer::singleShot(0, context_.get(), [this] { Check(); });
}

void CatalogRefresh::Check() {
    if (!Quiet())
        return;
    if (watch_.OthersWrote())
        pending_ = true;
    if (pending_)
        Refresh();
}

void CatalogRefresh::Refresh() {
    pending_ = false;
    ++refreshes_;
    ReadCounts();
    if (CategoryTreeLink* tree = controller_.CategoryTree())
        tree->UpdateAllCategoryCounts();
    SoundFileListObj changes;
    CollectChanges(changes);
    if (changes.Count() == 0)
        return;
    SoundFileListObj& queue = controller_.ChangeQueue();
    for (int i = 0; i < changes.Count(); ++i) {
        const SoundFileListEntry& e = changes.Entry(i);
        queue.Add(e.file, e.variant, 0, 0, e.value1, 0);
    }
    controller_.ApplyCatalogChanges();
}

void CatalogRefresh::CollectChanges(SoundFileListObj& changes) {
    std::unordered_map<std::string, ListedPath> listed;
    std::vector<std::string> paths;
    auto note = [&](const SoundFileObj& file) {
        // A path longer than a catalog text was never stored as it stands.
        if (file.path.empty() || file.path.size() > static_cast<std::size_t>(DB_TEXT_MAX))
            return;
        auto [at, added] = listed.try_emplace(file.path);
        if (added) {
            at->second.record = &file;
            paths.push_back(file.path);
        }
        at->second.ids.push_back(file.fileId);
    };
    std::unordered_set<int> mainIds;
    ResultsListLink* main = controller_.MainList();
    if (main != nullptr) {
        SoundFileListObj& rows = main->Rows();
        for (int i = 0; i < rows.Count(); ++i) {
            note(rows.Entry(i).file);
            mainIds.insert(rows.Entry(i).file.fileId);
        }
    }
    for (SearchBoxLink* box : controller_.SearchBoxLinks()) {
        if (ResultsListLink* list = box->LocalList()) {
            SoundFileListObj& rows = list->Rows();
            for (int i = 0; i < rows.Count(); ++i)
                note(rows.Entry(i).file);
        }
    }
    if (ManageBoxLink* box = controller_.ManageBox())
        for (const SoundFileObj* record : box->ListedRecords())
            note(*record);

    // Storing a file always gives it a new id: rows whose ids are all still stored show
    // entries nobody has changed. The paths of the others are looked up: a row whose id is
    // not the one its path is stored under now shows an entry that has changed or gone.
    std::vector<int32_t> rowIds;
    for (const auto& [path, rows] : listed)
        rowIds.insert(rowIds.end(), rows.ids.begin(), rows.ids.end());
    std::vector<int32_t> storedIds, ids;
    if (catalog_.Unreachable() ||
        DB_get_stored_file_ids(catalog_.Handle(), rowIds, &storedIds)) {
        pending_ = true; // read again at the next look
        return;
    }
    std::erase_if(paths, [&](const std::string& path) {
        const std::vector<int>& rows = listed[path].ids;
        return std::all_of(rows.begin(), rows.end(), [&](int id) {
            return id > 0 && std::binary_search(storedIds.begin(), storedIds.end(), id);
        });
    });
    if (!paths.empty() && DB_get_file_ids(catalog_.Handle(), paths, &ids)) {
        pending_ = true;
        return;
    }
    DB_query_result wanted;
    std::unordered_set<int> wantedIds;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const ListedPath& rows = listed[paths[i]];
        const int32_t stored = ids[i];
        const bool same = std::all_of(rows.ids.begin(), rows.ids.end(), [stored](int id) {
            return id == stored || (id <= 0 && stored <= 0);
        });
        if (same)
            continue;
        if (stored <= 0)
            changes.Add(*rows.record, SoundVariantObj(), 0, 0, 0, 0);
        else if (wantedIds.insert(stored).second)
            wanted.hits.push_back({stored, rows.record->sampleRate, 0});
    }
    // The main list's selection may have gained files, stored under ids it does not list.
    if (main != nullptr && controller_.ShownClass() >= 0) {
        const SearchCriteria criteria = SearchCriteria::ForCategory(
            controller_.ShownClass(), controller_.ShownCategory(), controller_.ShownSubCategory());
        int hits = 0;
        std::unique_ptr<DB_query_result> result = catalog_.RunQuery(criteria, hits);
        if (result)
            for (const DB_hit& hit : result->hits)
                if (mainIds.count(hit.fileId) == 0 && wantedIds.insert(hit.fileId).second)
                    wanted.hits.push_back({hit.fileId, hit.sampleRate, 0});
    }
    std::vector<FetchedRow> rows;
    if (wanted.hits.empty() || !catalog_.FetchRows(wanted, 0, wanted.count(), rows))
        return;
    for (FetchedRow& row : rows) {
        // Asked at the rate the row was listed at: a file whose own rate changed is read
        // again at its new one.
        if (row.variant.sampleRate != row.file.sampleRate) {
            row.variant.Clear();
            catalog_.GetSoundOfFile(row.file.fileId, row.file.sampleRate, row.variant);
        }
        changes.Add(row.file, row.variant, 0, 0, 1, 0);
    }
}
