// The whole tree following counts read anew: another program on the same catalog may have
// filed files under categories this tree has never shown, and emptied ones it shows.
#include <vector>

#include "collection/sound_category_tree.h"
#include "windows/category/category_tree_view.h"

void LocalFilesView::UpdateAllCategoryCounts() {
    QTreeWidgetItem* root = RootItem();
    if (!root)
        return;
    RelabelRoot();
    // The paths of the items shown (which may have lost their files) and of the taxonomy's
    // nodes (which may have none yet); an item deleted on the way is not found again.
    std::vector<Path> paths;
    for (int s = 0; s < root->childCount(); ++s) {
        QTreeWidgetItem* super = root->child(s);
        paths.push_back(ItemPath(super));
        for (int c = 0; c < super->childCount(); ++c) {
            QTreeWidgetItem* category = super->child(c);
            paths.push_back(ItemPath(category));
            for (int k = 0; k < category->childCount(); ++k)
                paths.push_back(ItemPath(category->child(k)));
        }
    }
    const SoundCategoryTree& tree = theSoundCategoryTree;
    for (int cls = 1; cls <= 3; ++cls) {
        for (int c = 0; c < tree.CategoryCount(cls); ++c) {
            const std::string category = tree.CategoryName(cls, c);
            paths.push_back({cls, category, {}});
            for (int s = 0; s < tree.SubcategoryCount(cls, c); ++s)
                paths.push_back({cls, category, tree.SubcategoryName(cls, c, s)});
        }
    }
    // Sub-categories before their categories: a category emptied of files goes only once its
    // sub-categories have had their say.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        FollowCounts(it->cls, it->category, it->subCategory);
}
