// Two copies of the program on one catalog: this one (the real controller, tree, main list,
// search windows and Manage window of the fixture) and another, whose catalog object on its
// own connection to the same SQLite file or PostgreSQL database stands in for it. What the
// other copy stores reaches this copy's tree, counts and lists when one of its windows is
// activated or after a few idle seconds, and this copy never hides a category that still
// holds files; its own stores bring no refresh.
#include <QElapsedTimer>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

#include "app/catalog_refresh.h"
#include "collection/catalog_update_item.h"
#include "tests/support_qt/wait_until.h"
#include "tests/windows/results/main_list_fixture.h"
#include "windows/manage/indexer_box.h"
#include "windows/manage/manage_window.h"

namespace {

// Longer than any test: the counter is looked at only when a window is activated.
constexpr int kNoIdleLook = 24 * 60 * 60 * 1000;

// The fixture's windows, and the real Manage window.
class WithManageFactory : public ToolWindowFactory {
public:
    explicit WithManageFactory(ToolWindowFactory& others) : others_(others) {}
    std::unique_ptr<EditorBoxLink> NewEditorBox() override { return others_.NewEditorBox(); }
    std::unique_ptr<SearchBoxLink> NewSearchBox(bool similar, const std::string& keywords,
                                                const SoundSignature& signature) override {
        return others_.NewSearchBox(similar, keywords, signature);
    }
    std::unique_ptr<ResultsListLink> NewMainList() override { return others_.NewMainList(); }
    void RunValidator() override {}
    std::unique_ptr<ManageBoxLink> NewManageBox(IndexerBoxController& controller) override {
        return MakeManageBox(controller);
    }
    CategoryTreePane NewCategoryTreePane(QWidget*) override { return {}; }
    ResultsPane NewResultsPane(QWidget*) override { return {}; }

private:
    ToolWindowFactory& others_;
};

class OtherCopy : public MainListOnCatalog {
protected:
    void SetUp() override {
        MainListOnCatalog::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        controller->SetToolWindowFactory(&manageFactory);
        other = std::make_unique<CatalogDbObj>(dsn);
    }
    void TearDown() override {
        if (controller) {
            if (ManageBoxLink* box = controller->ManageBox())
                manage = dynamic_cast<IndexerBoxObj*>(box)->Window()->Widget();
            other.reset();
        }
        MainListOnCatalog::TearDown();
        delete manage.data();
    }
    static SoundFileObj Sound(const std::string& name, const std::string& category) {
        SoundFileObj file = HitFile(-1, Path(name));
        file.soundClass = 1;
        file.category = category;
        file.description = "bell ringing";
        return file;
    }
    // Stored by this copy, through its controller.
    void Add(const std::string& name, const std::string& category) {
        SoundFileObj file = Sound(name, category);
        ASSERT_TRUE(controller->AddCatalogFile(file, {HitVariant(-1, 44100, 2000, 20)})) << name;
        controller->ApplyCatalogChanges();
    }
    // Stored by the other copy.
    void OtherAdds(const std::string& name, const std::string& category) {
        SoundFileObj file = Sound(name, category);
        ASSERT_TRUE(other->AddFile(file, {HitVariant(-1, 44100, 2000, 20)})) << name;
    }
    void OtherChanges(const std::string& name, const std::function<void(SoundFileObj&)>& change) {
        SoundFileObj file;
        ASSERT_TRUE(other->GetFileByPath(Path(name), file)) << name;
        change(file);
        ASSERT_TRUE(other->UpdateFile(file)) << name;
    }
    SoundFileObj Stored(const std::string& name) {
        SoundFileObj file;
        EXPECT_TRUE(catalog->GetFileByPath(Path(name), file)) << name;
        return file;
    }
    std::string RootLabel() { return tree->RootItem()->text(0).toStdString(); }
    // A search of the words at normal pitch, its rows waited for.
    SearchBoxObj* SearchAndWait(const std::string& words) {
        SearchBoxObj* box = Search(words, false);
        EXPECT_TRUE(box != nullptr &&
                    WaitUntil([box] { return box->LocalList()->Rows().Count() > 0; }));
        return box;
    }
    // The rows' paths, each with the category and description it shows.
    static std::set<std::string> Rows(SoundFileListObj& rows) {
        std::set<std::string> shown;
        for (int i = 0; i < rows.Count(); ++i) {
            const SoundFileObj& file = rows.Entry(i).file;
            shown.insert(file.path + " " + file.category + " " + file.description);
        }
        return shown;
    }
    static std::string Row(const std::string& name, const std::string& category,
                           const std::string& description = "bell ringing") {
        return Path(name) + " " + category + " " + description;
    }
    // The Manage window listing the files, as "Add to Manage" lists them.
    IndexerBoxObj* ManageListing(const std::vector<std::string>& names) {
        SoundFileListObj list;
        for (const std::string& name : names)
            list.Add(Stored(name), SoundVariantObj(), 0, 0, 1, 0);
        controller->ShowManageWindow(&list);
        auto* box = dynamic_cast<IndexerBoxObj*>(controller->ManageBox());
        EXPECT_NE(box, nullptr);
        return box;
    }
    static const CatalogUpdateItem* ManageRow(IndexerBoxObj& box, const std::string& name) {
        for (const auto& item : box.Items())
            if (item->record.path == Path(name))
                return item.get();
        return nullptr;
    }
    // Activates the window as the window system does when the user clicks into it.
    static void Activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    WithManageFactory manageFactory{factory};
    std::unique_ptr<CatalogDbObj> other;
    QPointer<QWidget> manage;
};

// The other copy renames "Tones" to "Tonal", adds one file to it and removes another category's
// only file: once this copy's tree window is activated, the tree has no "Tones", counts
// "Tonal" and every level as the catalog does, the main list (which showed "Tones") has
// dropped the re-filed files and the search window's rows show their new category.
TEST_P(OtherCopy, ItsRenameReachesTheTreeCountsAndListsWhenAWindowIsActivated) {
    for (int i = 0; i < 15; ++i)
        Add("tone" + std::to_string(i) + ".wav", "Tones");
    Add("rain.wav", "Rain");
    Start();
    controller->Refresher()->SetPollInterval(kNoIdleLook);
    Choose("Tones");
    ASSERT_EQ(factory.list->Count(), 15);
    SearchBoxObj* box = SearchAndWait("bell");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->LocalList()->Rows().Count(), 16);
    ASSERT_EQ(RootLabel(), "MyTambrel (16)");

    for (int i = 0; i < 15; ++i)
        OtherChanges("tone" + std::to_string(i) + ".wav",
                     [](SoundFileObj& file) { file.category = "Tonal"; });
    OtherAdds("chime.wav", "Tonal");
    ASSERT_TRUE(other->RemoveFile(Path("rain.wav")));
    QCoreApplication::processEvents();
    EXPECT_EQ(Label("Tones"), "Tones (15)") << "nothing looked yet";

    Activate(tree.get());
    ASSERT_TRUE(WaitUntil([&] { return Label("Tonal") == "Tonal (16)"; })) << Label("Tonal");
    EXPECT_EQ(Label("Tones"), "(no item)");
    EXPECT_EQ(Label("Rain"), "(no item)");
    EXPECT_EQ(RootLabel(), "MyTambrel (16)");
    EXPECT_EQ(tree->FindItem(1, {}, {})->text(0).toStdString(), "Effects (16)");
    EXPECT_EQ(factory.list->Count(), 0) << "the main list shows \"Tones\", which holds nothing";
    std::set<std::string> renamed;
    for (int i = 0; i < 15; ++i)
        renamed.insert(Row("tone" + std::to_string(i) + ".wav", "Tonal"));
    EXPECT_EQ(Rows(box->LocalList()->Rows()), renamed);
    // The rows carry the entries as stored now, so acting on them reaches the files.
    const SoundFileListEntry& row = box->LocalList()->Rows().Entry(0);
    EXPECT_EQ(row.file.fileId, Stored(row.file.path.substr(Path("").size())).fileId);
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// Files of a category this copy shows, nine of them filed by the other copy: this copy's
// removal of its own file leaves the category in the tree with the nine, at once, before any
// window is activated or any idle look.
TEST_P(OtherCopy, ACategoryStillHoldingFilesNeverLeavesTheTree) {
    Add("made0.wav", "Made");
    Start();
    controller->Refresher()->SetPollInterval(kNoIdleLook);
    ASSERT_EQ(Label("Made"), "Made (1)");
    for (int i = 1; i < 10; ++i)
        OtherAdds("made" + std::to_string(i) + ".wav", "Made");

    ASSERT_TRUE(controller->RemoveCatalogFile(Stored("made0.wav")));
    EXPECT_EQ(Label("Made"), "Made (9)");
    EXPECT_EQ(RootLabel(), "MyTambrel (9)");

    // The rest of the tree follows on the next turn of the event loop.
    Choose("Made");
    EXPECT_EQ(factory.list->Count(), 9);
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// While this copy waits for input, what the other copy stores reaches the main list (a
// changed description, a removed file, a file added to the category shown) and the Manage
// rows (the changed text; the removed file no longer catalogued), with no window activated.
TEST_P(OtherCopy, ItsStoresReachTheMainListAndManageRowsWhileThisCopyIsIdle) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        Add(name, "Bells");
    Start();
    Choose("Bells");
    IndexerBoxObj* box = ManageListing({"a.wav", "b.wav", "c.wav"});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->Items().size(), 3u);
    ASSERT_TRUE(ManageRow(*box, "b.wav")->InCatalog());
    controller->Refresher()->SetPollInterval(50);

    OtherChanges("a.wav", [](SoundFileObj& file) { file.description = "bell ringing twice"; });
    ASSERT_TRUE(other->RemoveFile(Path("b.wav")));
    OtherAdds("d.wav", "Bells");

    const std::set<std::string> expected = {Row("a.wav", "Bells", "bell ringing twice"),
                                            Row("c.wav", "Bells"), Row("d.wav", "Bells")};
    EXPECT_TRUE(WaitUntil([&] { return Rows(factory.list->Rows()) == expected; }));
    EXPECT_EQ(Rows(factory.list->Rows()), expected);
    EXPECT_EQ(ManageRow(*box, "a.wav")->record.description, "bell ringing twice");
    EXPECT_FALSE(ManageRow(*box, "b.wav")->InCatalog());
    EXPECT_TRUE(ManageRow(*box, "c.wav")->InCatalog());
    EXPECT_EQ(Label("Bells"), "Bells (3)");
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// This copy's own stores, however many, bring no refresh while it looks every few
// milliseconds; one store of the other copy brings exactly one.
TEST_P(OtherCopy, OwnStoresBringNoRefresh) {
    Add("a.wav", "Bells");
    Start();
    CatalogRefresh& refresh = *controller->Refresher();
    refresh.SetPollInterval(5);
    const int before = refresh.Refreshes();

    Add("b.wav", "Bells");
    SoundFileObj file = Stored("a.wav");
    file.description = "changed here";
    ASSERT_TRUE(controller->UpdateCatalogFile(file, nullptr));
    ASSERT_TRUE(controller->RemoveCatalogFile(Stored("b.wav")));
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(WaitUntil([&] { return waited.elapsed() > 200; }));
    EXPECT_EQ(refresh.Refreshes(), before);

    OtherAdds("c.wav", "Bells");
    ASSERT_TRUE(WaitUntil([&] { return refresh.Refreshes() == before + 1; }));
    waited.restart();
    ASSERT_TRUE(WaitUntil([&] { return waited.elapsed() > 100; }));
    EXPECT_EQ(refresh.Refreshes(), before + 1);
    EXPECT_EQ(Label("Bells"), "Bells (2)");
}

INSTANTIATE_ON_BOTH_ENGINES(OtherCopy);

} // namespace
