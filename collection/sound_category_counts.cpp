/*
 * Rebuilds the tree's counts from the catalog's category and genre registers. LoadCounts zeroes
 * the counts but keeps every node. ReloadCounts reads both registers before touching the tree, so
 * a failed read leaves the tree as it was; it also drops the nodes that are not predefined.
 * AddCounts spreads the registers' totals over the nodes and files the remainders under empty
 * names.
 */
#include "collection/catalog_db.h"
#include "collection/sound_category_tree.h"

#include <algorithm>

namespace {

void ZeroCounts(SoundCategoryNode& node) {
    node.fileCount = 0;
    for (auto& child : node.children)
        ZeroCounts(*child);
}

// Every count 0; the nodes that only counts made go.
void ClearCounts(SoundCategoryNode& node) {
    node.fileCount = 0;
    // Nodes not predefined go before the recursion, so only kept nodes are walked.
    std::erase_if(node.children, [](const auto& child) { return !child->predefined; });
    for (const auto& child : node.children)
        ClearCounts(*child);
}

} // namespace

bool SoundCategoryTree::ReloadCounts(CatalogDbObj& catalog) {
    std::unique_ptr<DB_cats> cats;
    DB_genre_list genreList;
    if (!catalog.GetCategoryCounts(cats) || !cats || !catalog.GetGenres(genreList))
        return false;
    ClearCounts(root);
    AddCounts(*cats);
    for (const DB_genre_node* genre = genreList.head(); genre; genre = genre->next)
        AddGenre(genre->name);
    countsMissing_ = false;
    return true;
}

bool SoundCategoryTree::LoadCounts(CatalogDbObj& catalog) {
    // This is set before any read, so a failure at either register leaves CountsMissing true; a
    // failed genre read comes after the counts were already replaced.
    countsMissing_ = true;
    std::unique_ptr<DB_cats> cats;
    if (!catalog.GetCategoryCounts(cats) || !cats)
        return false;
    // Read again after a failed read: what was counted meanwhile is in the registers.
    ZeroCounts(root);
    AddCounts(*cats);
    DB_genre_list genreList;
    if (!catalog.GetGenres(genreList))
        return false;
    for (const DB_genre_node* genre = genreList.head(); genre; genre = genre->next)
        AddGenre(genre->name);
    countsMissing_ = false;
    return true;
}

void SoundCategoryTree::AddCounts(const DB_cats& cats) {
    // Classes are 1-3, while the registers' supercats are indexed 0-2.
    for (int c = 1; c <= 3; ++c) {
        const DB_supercat& super = cats.supercats[static_cast<std::size_t>(c - 1)];
        int categorySum = 0;
        for (const DB_cat_node* cat = super.cats.head(); cat; cat = cat->next) {
            int subSum = 0;
            for (const DB_subcat_node* sub = cat->subcats.head(); sub; sub = sub->next) {
                AddCount(c, cat->name, sub->name, sub->count);
                subSum += sub->count;
            }
            // Files of the category without a sub-category.
            AddCount(c, cat->name, "", cat->count - subSum);
            categorySum += cat->count;
        }
        // Files of the class without a category.
        AddCount(c, "", "", super.total - categorySum);
    }
}
