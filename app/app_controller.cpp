/*
 * Ties the main window, the tool windows, the sound catalog and the preview player together.
 * Start-up loads settings, registers with the web task manager, hooks the catalog's recovery,
 * builds the category tree and attaches the main list. Every catalog edit goes through the same
 * path: commit in the catalog first, then adjust the category counts and tree, then queue the
 * change on delivery_; HandOut later passes a batch to every open box and the main list. Tool
 * windows are owned in lists of unique_ptr; a closed one moves to a closed list that a zero-delay
 * timer empties. AuditionFile toggles the preview player and broadcasts its play state to every
 * list that shows rows.
 */
#include "app/app_controller.h"

#include "app/wait_cursor.h"

#include "app/metadata_transfer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "app/app_util.h"
#include "app/catalog_refresh.h"
#include "app/main_frame.h"
#include "app/resources.h"
#include "app/settings.h"
#include "app/tip_wnd.h"
#include "audio/general_helpers.h"
#include "collection/catalog_list_follow.h"
#include "collection/catalog_db.h"
#include "collection/remote/remote_query.h"
#include "collection/remote/web_task_manager.h"
#include "collection/search_criteria.h"
#include "collection/sound_category_tree.h"
#include "collection/text_compare.h"

// Starts null; nothing in this file assigns it.
AppController* theController = nullptr;

namespace {

// The row's check button as the preview player releases it; a button deleted meanwhile is
// left alone.
class QtCheckButton : public PN_CheckButton {
public:
    explicit QtCheckButton(QAbstractButton* button) : button_(button) {}
    void SetCheck(bool checked) override {
        if (button_)
            button_->setChecked(checked);
    }
    // AuditionFile compares this with the button it is given, so a second click on the same row
    // reuses the wrapper the player already holds. It reads null once the widget has been deleted.
    QAbstractButton* Button() const { return button_; }

private:
    // A QPointer clears itself when the widget is deleted, which is what the null check in
    // SetCheck relies on.
    QPointer<QAbstractButton> button_;
};

// A record filed under a selection: class (any for the root's 0), then category and
// sub-category when they are set. Letters compare ignoring case, as the category query does.
bool OutsideSelection(const SoundFileObj& file, int cls, const std::string& category,
                      const std::string& subCategory) {
    // Example: with cls 2, category "Drums" and no sub-category, a class 2 file filed under
    // "drums"/"Kick" is inside (false), and a class 1 file is outside (true).
    return (cls != 0 && file.soundClass != cls) ||
           (!category.empty() && !EqualNoCase(category, file.category)) ||
           (!subCategory.empty() && !EqualNoCase(subCategory, file.subcategory));
}

std::string CountLabel(const std::string& name, int count) {
    // Example: ("Bells", 12) gives "Bells (12)".
    return name + " (" + std::to_string(count) + ")";
}

TipWnd* MainTip() {
    // Null when there is no main frame, so every caller checks the result before use.
    return theMainFrame != nullptr ? &theMainFrame->Tip() : nullptr;
}

// A snapshot of the raw pointers while the list keeps ownership. Callers loop over the snapshot,
// so a handler that closes a box (which erases it from the list) does not invalidate the loop.
template <class Box> std::vector<Box*> Pointers(const std::vector<std::unique_ptr<Box>>& boxes) {
    std::vector<Box*> result;
    result.reserve(boxes.size());
    for (const auto& box : boxes)
        result.push_back(box.get());
    return result;
}

template <class Box>
bool Listed(const std::vector<std::unique_ptr<Box>>& boxes, const Box* box) {
    // Pairs with Pointers: a pointer from the snapshot is only used while this still finds it in
    // the live list.
    return std::any_of(boxes.begin(), boxes.end(),
                       [box](const std::unique_ptr<Box>& b) { return b.get() == box; });
}

// Moves the box out of the list; null when the list does not hold it.
template <class Box>
std::unique_ptr<Box> Unlist(std::vector<std::unique_ptr<Box>>& boxes, const void* box) {
    // Ownership moves to the caller, and the remaining boxes keep their order. Because the box is
    // taken as const void*, a pointer of any box type can be passed, and a box that is not listed
    // gives null.
    auto it = std::find_if(boxes.begin(), boxes.end(),
                           [box](const std::unique_ptr<Box>& b) { return b.get() == box; });
    if (it == boxes.end())
        return nullptr;
    std::unique_ptr<Box> owned = std::move(*it);
    boxes.erase(it);
    return owned;
}

} // namespace

AppController::AppController() = default;

// The opener is handed to the preview player as given.
AppController::AppController(PN_PreviewFileOpener opener) : player_(std::move(opener)) {}

AppController::~AppController() {
    // The hook captures this, so it is removed before the controller goes. Otherwise a later
    // recovery would call PostMissingCounts on a destroyed object.
    if (theCatalogDb != nullptr && countsHookSet_)
        theCatalogDb->SetAnsweredAgainHook({});
    player_.Stop();
    // The web task manager is cleared only when it still points at this controller, so another
    // registration is left untouched.
    if (theWebTaskManager.Windows() == this)
        theWebTaskManager.SetWindows(nullptr);
    // Closed boxes are deleted here, because a reap posted with reapContext_ does not run once
    // that context has gone.
    ReapClosedBoxes();
    // Boxes still listed (a run that ended without QueryClose) go before the members they
    // may reach.
    manageBoxes_.clear();
    editorBoxes_.clear();
    searchBoxes_.clear();
    // The main list goes last, after every box that might still reach it.
    mainList_.reset();
}

// ---------------------------------------------------------------------------------------------
// Start-up and settings

void AppController::SetToolWindowFactory(ToolWindowFactory* factory) {
    // The pointer is stored as given. With null, every window-opening call reports that its window
    // could not be opened.
    factory_ = factory;
}

// Either pointer may be null; every use in this file checks it first.
void AppController::SetMainPanes(CategoryTreeLink* tree, MainResultsPaneLink* results) {
    tree_ = tree;
    mainPane_ = results;
}

void AppController::Startup() {
    NetStartup();
    theWebTaskManager.SetWindows(this);
    // Settings are read before the main pane is set up, because ShowTabular below uses
    // MainTabular.
    LoadSettings();
    if (theCatalogDb != nullptr) {
        // Counts that could not be read (a start on a full disk) are read once the catalog
        // answers again, after the call that found it back has ended.
        countsHookSet_ = true;
        theCatalogDb->SetAnsweredAgainHook([this] { PostMissingCounts(); });
    }
    FillCategoryTree();
    if (factory_ != nullptr)
        mainList_ = factory_->NewMainList();
    if (mainPane_ != nullptr) {
        // Score and Pitch stay hidden in the main list.
        if (mainList_)
            mainPane_->AttachList(mainList_.get(), MainResultsPaneLink::kHideScore |
                                                       MainResultsPaneLink::kHidePitch);
        mainPane_->ShowTabular(MainTabular);
    }
    if (theCatalogDb != nullptr) {
        int files = 0, sounds = 0;
        theCatalogDb->GetCounts(files, sounds);
        // The refresh object exists only when there is a catalog; the store paths check it before
        // calling BeforeOwnStore.
        catalogRefresh_ = std::make_unique<CatalogRefresh>(*this, *theCatalogDb);
    }
    if (theMainFrame != nullptr)
        theMainFrame->SetTip(0, kStartTips, 3);
}

void AppController::LoadSettings() {
    // Each setting is read by the same key that SaveSettings writes, so a value round-trips
    // between runs.
    CorrectDC = GetSettingBool("CorrectDC");
    SaveTambrelFields = GetSettingBool("SaveTambrelFields");
    SaveMultiPitch = GetSettingBool("SaveMultiPitch");
    SavePath = GetSettingText("SavePath");
    MainTabular = GetSettingBool("MainTabular");
    ShowTips = GetSettingBool("ShowTips");
}

void AppController::SaveSettings() {
    WriteSettingBool("CorrectDC", CorrectDC);
    WriteSettingBool("SaveTambrelFields", SaveTambrelFields);
    WriteSettingBool("SaveMultiPitch", SaveMultiPitch);
    WriteProfileString("SavePath", SavePath);
    WriteSettingBool("MainTabular", MainTabular);
    WriteSettingBool("ShowTips", ShowTips);
}

// The flag is kept even when there is no tip window; an existing popup is reshown or destroyed to
// match it.
void AppController::SetShowTips(bool on) {
    ShowTips = on;
    TipWnd* tip = MainTip();
    if (tip == nullptr)
        return;
    if (on)
        tip->Reshow();
    else
        tip->DestroyPopup();
}

// Has three modes. A non-zero id saves ShowTips, forces tips on and shows that string. Zero with
// restore false clears the tip and puts back the saved flag. Zero with restore true shows the
// result-row tips. Callers run the first mode, then zero/false, then zero/true.
void AppController::ShowBusyTip(int stringId, bool restore) {
    if (stringId != 0) {
        savedShowTips_ = ShowTips;
        ShowTips = true;
        if (theMainFrame != nullptr)
            theMainFrame->SetTip(stringId, nullptr, 0);
    } else if (!restore) {
        if (theMainFrame != nullptr)
            theMainFrame->SetTip(0, nullptr, 0);
        ShowTips = savedShowTips_;
    } else if (theMainFrame != nullptr) {
        theMainFrame->SetTip(0, kResultRowTips, 4);
    }
}

void AppController::ToggleColorWaveforms() {
    // The main list is redrawn so its rows pick up the changed waveform setting.
    ColorWaveforms = !ColorWaveforms;
    if (mainList_)
        mainList_->Refresh(-1);
}

void AppController::ToggleTabular() {
    MainTabular = !MainTabular;
    // The presentation is switched and focus is moved to the one now showing.
    if (mainPane_ != nullptr) {
        mainPane_->ShowTabular(MainTabular);
        mainPane_->FocusActivePresentation();
    }
}

// ---------------------------------------------------------------------------------------------
// Main window content

void AppController::FillCategoryTree() {
    if (tree_ == nullptr)
        return;
    WaitCursor wait;
    // The tree is rebuilt from scratch each time, from theSoundCategoryTree's counts.
    tree_->DeleteAllItems();
    int files = 0, sounds = 0;
    // A catalog that could not be counted is not an empty one: the root and the classes then
    // show no count rather than none.
    const bool counted = theCatalogDb == nullptr || theCatalogDb->GetCounts(files, sounds);
    auto label = [counted](const std::string& name, int count) {
        return counted ? CountLabel(name, count) : name;
    };
    CategoryTreeLink::Item root = tree_->InsertItem(nullptr, label("MyTambrel", files), 0);
    const SoundCategoryTree& tree = theSoundCategoryTree;
    // Classes run from 1 to 3, and each item's image index is cls - 1.
    for (int cls = 1; cls <= 3; ++cls) {
        const int classCount = tree.FileCount(cls, {}, {});
        CategoryTreeLink::Item classItem = tree_->InsertItem(
            root, label(SoundCategoryTree::SuperCategoryName(cls), classCount), cls - 1);
        // A class with no files keeps its own item but gets no children.
        if (classCount == 0)
            continue;
        for (int c = 0; c < tree.CategoryCount(cls); ++c) {
            const std::string category = tree.CategoryName(cls, c);
            const int count = tree.FileCount(cls, category, {});
            // Category and sub-category items always carry a count; those with no files are left
            // out.
            if (count <= 0)
                continue;
            CategoryTreeLink::Item categoryItem =
                tree_->InsertItem(classItem, CountLabel(category, count), cls - 1);
            for (int s = 0; s < tree.SubcategoryCount(cls, c); ++s) {
                const std::string sub = tree.SubcategoryName(cls, c, s);
                const int subCount = tree.FileCount(cls, category, sub);
                if (subCount != 0)
                    tree_->InsertItem(categoryItem, CountLabel(sub, subCount), cls - 1);
            }
        }
    }
}

void AppController::ShowCategory(int cls, const std::string& category,
                                 const std::string& subCategory, bool redraw) {
    WaitCursor wait;
    // The rows are cleared before the refill, so a failed or stopped read leaves a partial list
    // rather than the old one.
    if (mainList_)
        mainList_->ClearRows(redraw);
    // The refill reads the catalog as every change queued so far left it: the main list takes
    // none of them again (the other windows still do), and no delivery runs into the rows
    // while they are read.
    delivery_.BeginRefill();
    // A negative class only clears the list and records the selection; nothing is queried.
    if (cls >= 0 && theCatalogDb != nullptr && mainList_) {
        // Class 0 (the root) sets no condition and shows every file.
        const SearchCriteria criteria = SearchCriteria::ForCategory(cls, category, subCategory);
        ShowBusyTip(kSearchingString, false);
        int hits = 0;
        std::unique_ptr<DB_query_result> result = theCatalogDb->RunQuery(criteria, hits);
        TipWnd* tip = MainTip();
        // Rows are read in growing batches: the tip is looked at right after the first row,
        // a page of rows follows, then large batches keep the reads few. A category longer
        // than a page is drawn once its first page is in, before the rest is read.
        constexpr int kBatches[] = {1, 100, 2000};
        constexpr int kPage = 100;
        std::vector<FetchedRow> rows;
        std::size_t step = 0;
        bool pageDrawn = false;
        // Example with 5000 hits: batches of 1 (i=1), then 100 (i=101, which is at least a page
        // and less than hits, so one early redraw), then 2000 (2101, 4101, 6101), and the loop
        // ends. A null result or 0 hits reads nothing.
        for (int i = 0; result && i < hits;) {
            if (tip != nullptr && !tip->HasContent())
                break; // the user clicked the tip
            const int batch = kBatches[step];
            // The step stops at the last index, so every batch after the second is 2000 rows.
            step = std::min(step + 1, std::size(kBatches) - 1);
            if (!theCatalogDb->FetchRows(*result, i, batch, rows))
                break; // the reason has been shown
            for (const FetchedRow& row : rows) {
                // Rows are filtered with the same rule MainListFollow uses later, so the list and
                // its follow-up agree on what belongs.
                if (!OutsideSelection(row.file, cls, category, subCategory))
                    mainList_->InsertRow(row.file, row.variant, 0, 0, false,
                                         WasPlayed(row.file.path));
            }
            i += batch;
            if (redraw && !pageDrawn && i >= kPage && i < hits) {
                mainList_->Refresh(-1);
                pageDrawn = true;
            }
            // Pumping messages lets a click on the tip empty it, which the check at the top of the
            // loop then sees.
            AppUtil::PumpMessages(tip != nullptr ? tip->Window() : nullptr);
        }
        CatalogDbObj::FreeQueryResult(result);
        // The busy tip is cleared and ShowTips restored before the final redraw; the result-row
        // tips follow afterwards.
        ShowBusyTip(0, false);
        if (redraw)
            mainList_->Refresh(-1);
        ShowBusyTip(0, true);
    }
    // The selection is recorded even when nothing was read, because MainListFollow filters
    // incoming changes by it.
    shownClass_ = cls;
    shownCategory_ = category;
    shownSubCategory_ = subCategory;
    // Pairs with BeginRefill above. There is no return between the two, so every path ends the
    // refill.
    delivery_.EndRefill();
}

void AppController::PostMissingCounts() {
    // countsPosted_ keeps repeated requests to one pending read.
    if (!theSoundCategoryTree.CountsMissing() || countsPosted_)
        return;
    // Without a Qt application there is no event loop to post to, so the counts are read at once.
    if (QCoreApplication::instance() == nullptr) {
        ReadMissingCounts();
        return;
    }
    countsPosted_ = true;
    // Qt drops the call if countsContext_ is destroyed first. The flag is reset before reading, so
    // a request made during the read can post again.
    QTimer::singleShot(0, countsContext_.get(), [this] {
        countsPosted_ = false;
        ReadMissingCounts();
    });
}

void AppController::ReadMissingCounts() {
    if (!theSoundCategoryTree.CountsMissing() || theCatalogDb == nullptr)
        return;
    // The tree is rebuilt only when the load succeeded, so failed counts stay marked as missing.
    if (theSoundCategoryTree.LoadCounts(*theCatalogDb))
        FillCategoryTree();
}

void AppController::CountOut(const SoundFileObj& stored) {
    // Counts that are not the catalog's are read whole, this change included.
    if (theSoundCategoryTree.CountsMissing())
        return PostMissingCounts();
    // The in-memory count drops first, and the tree item is then updated from it.
    theSoundCategoryTree.DecrementCount(stored.soundClass, stored.category, stored.subcategory);
    if (tree_ != nullptr)
        tree_->UpdateCategoryCounts(stored.soundClass, stored.category, stored.subcategory);
}

void AppController::CountIn(const SoundFileObj& record) {
    if (theSoundCategoryTree.CountsMissing())
        return PostMissingCounts();
    theSoundCategoryTree.AddCount(record.soundClass, record.category, record.subcategory, 1);
    if (tree_ != nullptr)
        tree_->UpdateCategoryCounts(record.soundClass, record.category, record.subcategory);
}

bool AppController::AddCatalogFile(SoundFileObj& file,
                                   const std::vector<SoundVariantObj>& variants,
                                   const SoundFileObj* base) {
    // The tip is cleared before the catalog is touched.
    if (theMainFrame != nullptr)
        theMainFrame->SetTip(0, nullptr, 0);
    if (theCatalogDb == nullptr)
        return false;
    // Called before the store so the refresh logic knows the coming catalog change is this
    // process's own.
    if (catalogRefresh_)
        catalogRefresh_->BeforeOwnStore();
    CatalogFileChange change;
    change.file = file;
    if (base != nullptr)
        change.base = *base;
    // On failure the caller's file is left unchanged, and no counts or queue entries follow.
    if (!theCatalogDb->AddFile(change, variants))
        return false;
    // The caller gets back the record as the catalog stored it.
    file = change.file;
    // A store reported as gone is still a success, but nothing is counted or queued.
    if (change.gone)
        return true;
    // Adding a path already catalogued replaces its rows: its old selection loses the file.
    if (change.catalogued) {
        const SoundFileObj& stored = change.stored;
        CountOut(stored);
        if (tree_ != nullptr)
            tree_->ClearSelectionIfAffected(stored.soundClass, stored.category, stored.subcategory);
    }
    // The genre list learns the file's genre even when it is already known.
    theSoundCategoryTree.AddGenre(file.genre);
    CountIn(file);
    // The variant at the file's own rate, as just stored: no read after the commit, which a
    // server going away could cut after the file went in.
    delivery_.Queue(file, change.variant, true, {});
    return true;
}

bool AppController::RemoveCatalogFile(const SoundFileObj& file) {
    return RemoveCatalogFiles({file});
}

bool AppController::RemoveCatalogFiles(const std::vector<SoundFileObj>& files) {
    if (theCatalogDb == nullptr)
        return true;
    // Each request starts with only its file set; the catalog fills in whether it held the file
    // and what it stored.
    std::vector<CatalogFileChange> changes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        changes[i].file = files[i];
    if (catalogRefresh_)
        catalogRefresh_->BeforeOwnStore();
    // The counts, the tree and the queue follow only a removal the catalog committed.
    if (!theCatalogDb->RemoveFiles(changes))
        return false;
    for (const CatalogFileChange& change : changes) {
        // Files the catalog did not hold change no counts and queue nothing.
        if (!change.catalogued)
            continue;
        const SoundFileObj& stored = change.stored;
        CountOut(stored);
        if (tree_ != nullptr)
            tree_->ClearSelectionIfAffected(stored.soundClass, stored.category, stored.subcategory);
        // Removals queue false with an empty variant, where stores queue true with the stored
        // variant.
        delivery_.Queue(change.file, SoundVariantObj(), false, {});
    }
    return true;
}

bool AppController::UpdateCatalogFile(SoundFileObj& file, const std::string* newPath,
                                      const SoundFileObj* base) {
    // With no catalog the call counts as done, and the file is unchanged.
    if (theCatalogDb == nullptr)
        return true;
    std::vector<CatalogFileChange> changes(1);
    changes[0].file = file;
    if (base != nullptr)
        changes[0].base = *base;
    if (newPath != nullptr)
        changes[0].newPath = *newPath;
    if (!StoreCatalogChanges(changes))
        return false;
    // A committed entry gives back the stored record, and a gone one gets fileId -1. Anything else
    // leaves the caller's file as it was.
    if (changes[0].catalogued)
        file = changes[0].file;
    else if (changes[0].gone)
        file.fileId = -1;
    return true;
}

bool AppController::UpdateCatalogFiles(std::vector<SoundFileObj>& files,
                                       const std::vector<SoundFileObj>* bases) {
    if (theCatalogDb == nullptr)
        return true;
    std::vector<CatalogFileChange> changes(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        changes[i].file = files[i];
        // When bases is shorter than files, the remaining entries are stored without a base.
        if (bases != nullptr && i < bases->size())
            changes[i].base = (*bases)[i];
    }
    if (!StoreCatalogChanges(changes))
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (changes[i].catalogued)
            files[i] = changes[i].file;
        else if (changes[i].gone)
            files[i].fileId = -1;
    }
    return true;
}

// The callers check that theCatalogDb is set before calling this.
bool AppController::StoreCatalogChanges(std::vector<CatalogFileChange>& changes) {
    if (catalogRefresh_)
        catalogRefresh_->BeforeOwnStore();
    // The counts, the tree and the queue follow only what the catalog committed.
    if (!theCatalogDb->UpdateFiles(changes))
        return false;
    for (CatalogFileChange& change : changes) {
        if (!change.catalogued)
            continue;
        SoundFileObj& file = change.file;
        const SoundFileObj& stored = change.stored;
        // A move reported by the catalog is applied to the record that goes to the counts and the
        // queue.
        if (!change.newPath.empty())
            file.path = change.newPath;
        // Counts move only when the filing changed, compared case-sensitively. Example:
        // "Drums"/"Kick" to "Drums"/"Snare" decrements the old pair and increments the new one.
        if (stored.soundClass != file.soundClass || stored.category != file.category ||
            stored.subcategory != file.subcategory) {
            CountOut(stored);
            CountIn(file);
        }
        theSoundCategoryTree.AddGenre(file.genre);
        if (tree_ != nullptr) {
            // Both the old and the new selections may now show stale rows, so each is cleared if
            // it is affected.
            tree_->ClearSelectionIfAffected(stored.soundClass, stored.category, stored.subcategory);
            tree_->ClearSelectionIfAffected(file.soundClass, file.category, file.subcategory);
        }
        // The old path is passed only when the file moved, so followers can find the row under its
        // previous path.
        delivery_.Queue(file, change.variant, true,
                           file.path != stored.path ? stored.path : std::string());
    }
    return true;
}

void AppController::HandOut(const SoundFileListObj& changes, const SoundFileListObj& mainList) {
    // Every window that shows catalog data hears each change once. A window closed by an
    // earlier one's handler is no longer listed and is skipped.
    for (ManageBoxLink* box : Pointers(manageBoxes_))
        if (Listed(manageBoxes_, box))
            box->CatalogChanged(changes);
    for (EditorBoxLink* box : Pointers(editorBoxes_))
        if (Listed(editorBoxes_, box))
            box->CatalogChanged(changes);
    for (SearchBoxLink* box : Pointers(searchBoxes_))
        if (Listed(searchBoxes_, box))
            box->CatalogChanged(changes);
    // The main list follows its own batch, and only when that batch has entries.
    if (mainList.Count() > 0)
        MainListFollow(mainList);
}

void AppController::MainListFollow(const SoundFileListObj& changes) {
    if (!mainList_)
        return;
    ResultsListLink& list = *mainList_;
    // The rows show the file as the catalog now holds it, at its new path when it moved, or
    // go when it was removed or left the selection shown; a file that came into the
    // selection is added.
    const CatalogFollowResult followed = FollowCatalogChanges(
        list.Rows(), changes,
        [this](const SoundFileListEntry& change) {
            // Entries with value1 of 0 are never added, and neither is a file outside the
            // selection last shown by ShowCategory.
            return change.value1 != 0 &&
                   !OutsideSelection(change.file, shownClass_, shownCategory_, shownSubCategory_);
        },
        [this, &list](const SoundFileListEntry& change) {
            list.InsertRow(change.file, change.variant, 0, 0, false, WasPlayed(change.file.path));
        });
    // The list is redrawn only when something changed, starting from the first row the follow
    // touched.
    if (followed.changed)
        list.Refresh(followed.refreshStart);
}

bool AppController::WasPlayed(const std::string& path) const {
    // A linear search with exact path comparison.
    return std::find(playedPaths_.begin(), playedPaths_.end(), path) != playedPaths_.end();
}

void AppController::MarkPlayed(const std::string& path) {
    // Each path is kept once.
    if (!WasPlayed(path))
        playedPaths_.push_back(path);
}

// ---------------------------------------------------------------------------------------------
// Preview

bool AppController::AuditionFile(const std::string& path, bool loop, QAbstractButton* button,
                                 double ratio) {
    bool result = true;
    // A second request for the same path and ratio while it plays stops it, which makes the call a
    // toggle. An empty path always stops.
    if (path.empty() ||
        (player_.IsPlaying() && player_.Path() == path && auditionRatio_ == ratio)) {
        player_.Stop();
        auditionButton_.reset();
    } else {
        player_.SetRateFactor(ratio);
        std::shared_ptr<PN_CheckButton> check;
        if (button != nullptr) {
            // The wrapper is reused only for the same widget; any other button gets a new wrapper.
            auto* held = dynamic_cast<QtCheckButton*>(auditionButton_.get());
            check = held != nullptr && held->Button() == button
                        ? auditionButton_
                        : std::make_shared<QtCheckButton>(button);
        }
        result = player_.Play(path, loop, check);
        // The wrapper is kept only while playback started, so a failed Play leaves no button to
        // reset.
        auditionButton_ = result ? check : nullptr;
    }
    if (button != nullptr)
        button->setChecked(player_.IsPlaying());
    const std::string previous = auditionPath_;
    const double previousRatio = auditionRatio_;
    // The previous path is always told it stopped, even when it is the same path, and the new one
    // then gets its actual state. Example: a toggle-off of "a.wav" sends stopped twice for
    // "a.wav".
    if (!previous.empty())
        NotifyPlayState(previous, previousRatio, loop, false);
    // An empty path clears the current audition.
    auditionPath_ = path;
    auditionRatio_ = ratio;
    if (!path.empty())
        NotifyPlayState(path, ratio, player_.IsLooping(), player_.IsPlaying());
    return result;
}

void AppController::NotifyPlayState(const std::string& path, double ratio, bool looping,
                                    bool playing) {
    // Every search box's local and web lists, every Manage window and the main list are told, so
    // each row's play button matches.
    for (SearchBoxLink* box : SearchBoxLinks()) {
        if (ResultsListLink* list = box->LocalList())
            list->ShowPlayState(path, ratio, looping, playing);
        if (ResultsListLink* list = box->WebList())
            list->ShowPlayState(path, ratio, looping, playing);
    }
    for (ManageBoxLink* box : Pointers(manageBoxes_))
        box->RefreshPlayButtons();
    if (mainList_)
        mainList_->ShowPlayState(path, ratio, looping, playing);
}

void AppController::CheckAuditionEnded() {
    // Nothing happens while sound is playing or looping, or when nothing is auditioned. Clearing
    // the path makes later calls return at once.
    if (auditionPath_.empty() || player_.IsPlaying() || player_.IsLooping())
        return;
    const std::string path = auditionPath_;
    auditionPath_.clear();
    auditionButton_.reset();
    NotifyPlayState(path, auditionRatio_, false, false);
}

// ---------------------------------------------------------------------------------------------
// Tool windows

void AppController::ReportNotOpened(const std::string& window) {
    if (theMainFrame != nullptr)
        theMainFrame->SetStatusText("The " + window + " window could not be opened.");
}

void AppController::NewFile() {
    // These defaults are what the dialog shows first; a cancel leaves them unused and opens
    // nothing.
    int channels = 1, sampleRate = 22050;
    double seconds = 30.0;
    if (!AppUtil::AskNewFile(theMainFrame, channels, sampleRate, seconds))
        return;
    std::unique_ptr<EditorBoxLink> box = factory_ ? factory_->NewEditorBox() : nullptr;
    if (!box) {
        ReportNotOpened("editor");
        return;
    }
    EditorBoxLink* raw = box.get();
    // The box is listed before it opens anything, so CloseEditorWindow can find and drop it on
    // failure.
    editorBoxes_.push_back(std::move(box));
    if (!raw->NewFile(channels, sampleRate, seconds))
        CloseEditorWindow(raw);
}

void AppController::OpenFileFromDialog() {
    std::string path;
    if (!AppUtil::AskOpenAudioFile(theMainFrame, path, true))
        return;
    // An editor already showing the path is brought forward instead of opening a second one; the
    // last match wins.
    EditorBoxLink* holder = nullptr;
    for (EditorBoxLink* box : EditorBoxes())
        if (box->Path() == path)
            holder = box;
    if (holder != nullptr) {
        holder->ActivateFrame();
        return;
    }
    std::unique_ptr<EditorBoxLink> box = factory_ ? factory_->NewEditorBox() : nullptr;
    if (!box) {
        ReportNotOpened("editor");
        return;
    }
    EditorBoxLink* raw = box.get();
    // Listed first for the same reason as in NewFile.
    editorBoxes_.push_back(std::move(box));
    if (!raw->OpenFile(path))
        CloseEditorWindow(raw);
}

bool AppController::OpenFile(const std::string& path) {
    for (EditorBoxLink* box : EditorBoxes()) {
        if (box->Path() == path) {
            box->ActivateFrame();
            return true;
        }
    }
    std::unique_ptr<EditorBoxLink> box = factory_ ? factory_->NewEditorBox() : nullptr;
    if (!box) {
        ReportNotOpened("editor");
        return false;
    }
    EditorBoxLink* raw = box.get();
    editorBoxes_.push_back(std::move(box));
    SoundFileObj stored;
    // Where the catalog cannot tell, the editor opens the file and reads its entry again
    // before it stores anything.
    const bool ok = theCatalogDb != nullptr &&
                            theCatalogDb->ReadFileByPath(path, stored) == CatalogLookup::Found
                        ? raw->OpenRecord(stored, 0)
                        : raw->OpenFile(path);
    if (!ok)
        CloseEditorWindow(raw);
    return ok;
}

bool AppController::OpenRecordInEditor(const SoundFileObj& record, const SoundVariantObj& variant,
                                       bool remote) {
    // A record with no sample rate gives 0 semitones instead of dividing by zero. Otherwise the
    // variant's rate over the file's rate is converted, so a variant at the file's own rate gives
    // RatioToHalftones(1.0).
    const int semitones =
        record.sampleRate > 0
            ? RatioToHalftones(static_cast<double>(variant.sampleRate) / record.sampleRate)
            : 0;
    // An open editor for the path is activated and retuned without reading the catalog.
    for (EditorBoxLink* box : EditorBoxes()) {
        if (box->Path() == record.path) {
            box->ActivateFrame();
            box->SetSemitones(semitones);
            return true;
        }
    }
    std::unique_ptr<EditorBoxLink> box = factory_ ? factory_->NewEditorBox() : nullptr;
    if (!box) {
        ReportNotOpened("editor");
        return false;
    }
    EditorBoxLink* raw = box.get();
    editorBoxes_.push_back(std::move(box));
    // The result row that asked tells a failure in its own words.
    raw->LeaveOpenFailureToCaller();
    bool ok = false;
    SoundFileObj stored;
    // Remote records never consult the catalog.
    const CatalogLookup found = remote || theCatalogDb == nullptr
                                    ? CatalogLookup::NotFound
                                    : theCatalogDb->ReadFileByPath(record.path, stored);
    if (remote)
        ok = raw->OpenRemoteRecord(record, semitones);
    else if (found == CatalogLookup::Found)
        ok = raw->OpenRecord(stored, semitones);
    else if (found == CatalogLookup::Unknown && record.fileId > 0)
        // A hit of a list the catalog gave: its record is the entry as last read.
        ok = raw->OpenRecord(record, semitones);
    else
        ok = raw->OpenFile(record.path);
    // The reason is read before the window is closed and is cleared on success, so the caller sees
    // only this attempt's failure.
    openFailureReason_ = ok ? std::string() : raw->OpenFailureReason();
    if (!ok)
        CloseEditorWindow(raw);
    return ok;
}

void AppController::ShowManageWindow(SoundFileListObj* list, bool secondIsChanged) {
    // There is at most one Manage window; it is created on demand and otherwise activated.
    ManageBoxLink* box = ManageBox();
    if (box == nullptr) {
        std::unique_ptr<ManageBoxLink> made = factory_ ? factory_->NewManageBox(*this) : nullptr;
        // A box made without a window is dropped here (its unique_ptr goes out of scope) and is
        // never listed.
        if (!made || !made->HasWindow()) {
            ReportNotOpened("Manage MyTambrel");
            return;
        }
        box = made.get();
        manageBoxes_.push_back(std::move(made));
    } else {
        box->ActivateFrame();
    }
    if (list == nullptr || !box->HasWindow())
        return;
    // A changed list is imported whole; otherwise each entry is added one by one, skipping those
    // with value1 of 0.
    if (secondIsChanged) {
        box->ImportUpdateItems(*list);
        return;
    }
    for (int i = 0; i < list->Count(); ++i) {
        const SoundFileListEntry& entry = list->Entry(i);
        if (entry.value1 == 0)
            continue;
        // A played row is not an edited one: it would be stored again for nothing.
        box->AddUpdateItem(entry.file, true, false);
    }
}

void AppController::OpenTextSearch(const std::string& keywords) {
    // The first argument picks the kind of search: false here for text, true in OpenSimilarSearch.
    std::unique_ptr<SearchBoxLink> box =
        factory_ ? factory_->NewSearchBox(false, keywords, SoundSignature()) : nullptr;
    if (!box) {
        ReportNotOpened("Text Search");
        return;
    }
    // The box is kept listed so it hears catalog changes and play states.
    searchBoxes_.push_back(std::move(box));
}

void AppController::OpenSimilarSearch(const SoundSignature& signature) {
    std::unique_ptr<SearchBoxLink> box =
        factory_ ? factory_->NewSearchBox(true, {}, signature) : nullptr;
    if (!box) {
        ReportNotOpened("Find Similar Sounds");
        return;
    }
    searchBoxes_.push_back(std::move(box));
}

void AppController::ValidateCollection() {
    if (factory_ == nullptr) {
        ReportNotOpened("validator");
        return;
    }
    factory_->RunValidator();
}

void AppController::ReapLater() {
    // Requests made before the reap runs share one posted call.
    if (reapPosted_)
        return;
    if (QCoreApplication::instance() == nullptr) {
        ReapClosedBoxes();
        return;
    }
    reapPosted_ = true;
    // The context dies with the controller, which then reaps in its destructor.
    QTimer::singleShot(0, reapContext_.get(), [this] { ReapClosedBoxes(); });
}

void AppController::ReapClosedBoxes() {
    // The flag is reset first, so a box closed while others are being deleted posts a new reap.
    reapPosted_ = false;
    // Deleting a box may close further boxes: take the lists first.
    auto boxes = std::move(closedBoxes_);
    auto manage = std::move(closedManageBoxes_);
    // Moved-from vectors are cleared so boxes closed during the deletions below land in empty
    // lists.
    closedBoxes_.clear();
    closedManageBoxes_.clear();
    // Manage boxes are deleted before the others.
    manage.clear();
    boxes.clear();
}

void AppController::CloseEditorWindow(EditorBoxLink* box) {
    // Deletion waits for the reap, so a box that asks for its own close is not deleted while its
    // call is still running. A box that is no longer listed is ignored, so a second close does
    // nothing.
    if (std::unique_ptr<EditorBoxLink> owned = Unlist(editorBoxes_, box)) {
        closedBoxes_.push_back(std::move(owned));
        ReapLater();
    }
}

void AppController::CloseSearchWindow(SearchBoxLink* box) {
    if (std::unique_ptr<SearchBoxLink> owned = Unlist(searchBoxes_, box)) {
        closedBoxes_.push_back(std::move(owned));
        ReapLater();
    }
}

void AppController::CloseIndexerWindow(ManageBoxLink* box) {
    if (std::unique_ptr<ManageBoxLink> owned = Unlist(manageBoxes_, box)) {
        closedManageBoxes_.push_back(std::move(owned));
        ReapLater();
    }
}

bool AppController::QueryClose() {
    // An empty path stops any preview before windows are asked.
    AuditionFile({}, false, nullptr, 1.0);
    // Each box is asked once, from a copy of its list: a box that agrees leaves the list, and
    // one closed by another's answer is not asked.
    auto listed = [](const auto& boxes, const void* box) {
        return std::any_of(boxes.begin(), boxes.end(),
                           [box](const auto& b) { return b.get() == box; });
    };
    // Every question comes before any window goes: a Cancel anywhere leaves every window as
    // it was, the Manage window's rows and an editor's sound included.
    const std::vector<ManageBoxLink*> manage = Pointers(manageBoxes_);
    const std::vector<EditorBoxLink*> editors = EditorBoxes();
    auto forgetAnswers = [&] {
        for (ManageBoxLink* box : manage)
            if (listed(manageBoxes_, box))
                box->ForgetCloseAnswer();
        for (EditorBoxLink* box : editors)
            if (listed(editorBoxes_, box))
                box->ForgetCloseAnswer();
    };
    // In the first phase the Manage and editor windows only answer AskClose. A refusal makes every
    // box still listed forget its answer, and false is returned.
    for (ManageBoxLink* box : manage)
        if (listed(manageBoxes_, box) && !box->AskClose()) {
            forgetAnswers();
            return false;
        }
    for (EditorBoxLink* box : editors)
        if (listed(editorBoxes_, box) && !box->AskClose()) {
            forgetAnswers();
            return false;
        }
    // In the second phase the agreed windows are closed. A later refusal also undoes the answers
    // given so far.
    for (ManageBoxLink* box : manage)
        if (listed(manageBoxes_, box) && !box->QueryClose(true)) {
            forgetAnswers();
            return false;
        }
    for (EditorBoxLink* box : editors)
        if (listed(editorBoxes_, box) && !box->Close(true)) {
            forgetAnswers();
            return false;
        }
    // Search windows are closed without being asked first.
    for (SearchBoxLink* box : SearchBoxLinks())
        if (listed(searchBoxes_, box) && !box->Close(true)) {
            forgetAnswers();
            return false;
        }
    // The list is detached from the pane before the list is freed.
    if (mainPane_ != nullptr)
        mainPane_->DetachList();
    // Settings are saved only once every window has agreed to close.
    SaveSettings();
    mainList_.reset();
    if (factory_ != nullptr)
        factory_->FreeEditorClipboard();
    theWebTaskManager.Shutdown();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Metadata text files

void AppController::ImportMetadata(const std::string* path) {
    SoundFileListObj list;
    // The path may be null. The imported list opens in the Manage window as already-changed items.
    if (RunMetadataImport(theMainFrame, path, list))
        ShowManageWindow(&list, true);
}

void AppController::ExportMetadata() {
    MetadataExportHooks hooks;
    // The hooks mirror ShowCategory's busy pattern: a busy tip, a stop when the tip is clicked
    // away, pumped messages, then the two-step restore.
    hooks.beginBusy = [this] { ShowBusyTip(kSearchingString, false); };
    hooks.stopRequested = [] {
        TipWnd* tip = MainTip();
        return tip != nullptr && !tip->HasContent();
    };
    hooks.pump = [] {
        TipWnd* tip = MainTip();
        AppUtil::PumpMessages(tip != nullptr ? tip->Window() : nullptr);
    };
    hooks.endBusy = [this] {
        ShowBusyTip(0, false);
        ShowBusyTip(0, true);
    };
    RunMetadataExport(theMainFrame, hooks);
}

// ---------------------------------------------------------------------------------------------
// Box lists

std::vector<WebSearchBox*> AppController::SearchBoxes() {
    // Only search boxes that are WebSearchBox objects are returned.
    std::vector<WebSearchBox*> result;
    for (const auto& box : searchBoxes_)
        if (auto* web = dynamic_cast<WebSearchBox*>(box.get()))
            result.push_back(web);
    return result;
}

std::vector<WebDownloadList*> AppController::ResultLists() {
    std::vector<WebDownloadList*> result;
    for (const auto& box : searchBoxes_) {
        // A box with no local or web list adds nothing, because dynamic_cast of null yields null.
        if (auto* list = dynamic_cast<WebDownloadList*>(box->LocalList()))
            result.push_back(list);
        if (auto* list = dynamic_cast<WebDownloadList*>(box->WebList()))
            result.push_back(list);
    }
    return result;
}

std::vector<WebDownloadEditor*> AppController::Editors() {
    std::vector<WebDownloadEditor*> result;
    // Only editors that are WebDownloadEditor objects are returned.
    for (const auto& box : editorBoxes_)
        if (auto* editor = dynamic_cast<WebDownloadEditor*>(box.get()))
            result.push_back(editor);
    return result;
}

std::vector<EditorBoxLink*> AppController::EditorBoxes() const {
    return Pointers(editorBoxes_);
}

std::vector<SearchBoxLink*> AppController::SearchBoxLinks() const {
    return Pointers(searchBoxes_);
}

ManageBoxLink* AppController::ManageBox() const {
    // The first listed Manage box, or null when none is open.
    return manageBoxes_.empty() ? nullptr : manageBoxes_.front().get();
}
