#pragma once
// Test tear-down of a catalog shared with the taxonomy's global counts.

#include <memory>
#include <vector>

#include "app/app_controller.h"
#include "collection/catalog_db.h"
#include "collection/search_criteria.h"

// Removes every catalogued file through the controller, so that the shared category counts
// end as they began when they were kept in step all along.
inline void RemoveEveryFileThroughController(AppController& controller, CatalogDbObj& catalog) {
    SearchCriteria all;
    all.ownPitchOnly = 1;
    int hits = 0;
    std::unique_ptr<DB_query_result> result = catalog.RunQuery(all, hits);
    std::vector<SoundFileObj> files(static_cast<std::size_t>(hits));
    for (int i = 0; i < hits; ++i)
        catalog.FetchFile(*result, i, files[static_cast<std::size_t>(i)]);
    CatalogDbObj::FreeQueryResult(result);
    for (const SoundFileObj& file : files)
        controller.RemoveCatalogFile(file);
}
