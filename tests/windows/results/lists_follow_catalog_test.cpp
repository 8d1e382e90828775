// Every list that shows catalogued files (the main window's list of a category and the
// MyTambrel page of each open search window) follows each change of the catalog, whoever made
// it: a re-stored file shows its stored length and waveform at every pitch, a moved file is
// listed once at its new path, a removed one goes. Real controller, tree, tables and search
// windows over a catalog of the test's own, read back after every step.
#include <QDragEnterEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "app/app_controller.h"
#include "app/settings.h"
#include "audio/general_helpers.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/records.h"
#include "collection/search_criteria.h"
#include "collection/sound_category_tree.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/main_list_factory.h"
#include "tests/collection/db/catalog_fixture.h"
#include "tests/windows/results/main_list_fixture.h"
#include "tests/support_qt/wait_until.h"
#include "tests/windows/results/results_test_support.h"
#include "windows/category/category_tree_view.h"
#include "windows/category/controller_tree_host.h"
#include "windows/results/results_list.h"
#include "windows/results/results_table.h"
#include "windows/results/table_and_cards.h"
#include "windows/search/search_box.h"
#include "windows/search/search_results_pane.h"
#include "windows/search/search_view.h"
#include "windows/search/search_window.h"

namespace {

// A row as the tests compare it: path, rate, duration, waveform points.
using Row = std::tuple<std::string, int, int, int>;

class ListsFollowCatalog : public MainListOnCatalog {
protected:
    // A sound of 44100 Hz under Effects > category, with its variants given as
    // (rate, duration, points), as an update of Manage stores it.
    void Add(const std::string& name, const std::string& category,
             std::vector<std::tuple<int, int, int>> variants = {{44100, 2000, 20}}) {
        SoundFileObj file = HitFile(-1, Path(name));
        file.soundClass = 1;
        file.category = category;
        file.description = "bell ringing";
        std::vector<SoundVariantObj> made;
        for (auto [rate, duration, points] : variants)
            made.push_back(HitVariant(-1, rate, duration, points));
        ASSERT_TRUE(controller->AddCatalogFile(file, made)) << name;
        controller->ApplyCatalogChanges();
    }
    static ResultsListObj& LocalList(SearchBoxObj* box) {
        return *static_cast<ResultsListObj*>(box->LocalList());
    }
    static TabularColumnsCtrl& TableOf(ResultsListObj& list) {
        return *dynamic_cast<ResultsWnd*>(list.Window())->Tabular()->Columns();
    }
    // The rows a list shows; its table shows as many.
    static std::set<Row> Shown(ResultsListObj& list) {
        std::set<Row> rows;
        EXPECT_EQ(TableOf(list).rowCount(), list.Count());
        for (int i = 0; i < list.Count(); ++i) {
            const SoundFileListEntry& e = list.Entry(i);
            rows.insert({e.file.path, e.variant.sampleRate, e.variant.duration,
                         e.variant.DataLength() / 5});
        }
        return rows;
    }
    static std::set<std::string> Paths(ResultsListObj& list) {
        std::set<std::string> paths;
        for (const Row& row : Shown(list))
            paths.insert(std::get<0>(row));
        return paths;
    }
    // The rows of the file at every stored pitch, or at its own only, as the catalog holds them.
    std::set<Row> Stored(const std::string& path, bool ownPitchOnly) {
        std::set<Row> rows;
        SoundFileObj file;
        if (!catalog->GetFileByPath(path, file))
            return rows;
        std::unique_ptr<DB_file_sounds> stored;
        EXPECT_TRUE(catalog->GetMetadata(file.fileId, stored));
        for (const auto& sound : stored->sounds)
            if (!ownPitchOnly || sound->sampleRate == file.sampleRate)
                rows.insert({path, sound->sampleRate, sound->duration,
                             static_cast<int>(sound->data.size()) / 5});
        return rows;
    }
    // A click on the row's Description cell (it alone is selected), then the key.
    static void SelectRowAndPress(ResultsListObj& list, const std::string& path, Qt::Key key) {
        TabularColumnsCtrl& table = TableOf(list);
        QWidget* top = table.window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        int row = -1;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Entry(i).file.path == path)
                row = i;
        ASSERT_GE(row, 0) << path;
        const int description = table.VisibleIndexOf(kColDescription);
        table.scrollTo(table.model()->index(row, description));
        const QPoint cell = table.visualRect(table.model()->index(row, description)).center();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, table.viewport()->mapTo(top, cell));
        if (key != Qt::Key_unknown)
            QTest::keyClick(top->windowHandle(), key);
        QCoreApplication::processEvents();
    }

    // The selected rows of the list dragged onto a category of the tree, as a drop delivers
    // them.
    void DropSelectedRowsOn(ResultsListObj& list, const std::string& category) {
        std::unique_ptr<QMimeData> data =
            dynamic_cast<ResultsWnd*>(list.Window())->Tabular()->Strip()->BuildRowDrag();
        QTreeWidgetItem* item = tree->FindItem(1, category, {});
        ASSERT_NE(item, nullptr) << category;
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        {});
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        QCoreApplication::processEvents();
    }
    static std::map<std::string, std::string> Categories(ResultsListObj& list) {
        std::map<std::string, std::string> categories;
        for (int i = 0; i < list.Count(); ++i)
            categories[list.Entry(i).file.path] = list.Entry(i).file.category;
        return categories;
    }

    FakeUiSeams seams;
};

// The editor's Save of a catalogued file whose sound changed stores it again with new
// variants (as does the validator's re-index): every list shows the stored length and
// waveform, at the file's own pitch and at the others, also when the file's rate changed; a
// pitch no longer stored leaves the lists.
TEST_P(ListsFollowCatalog, AReStoredFileShowsItsStoredLengthAndWaveformAtEveryPitch) {
    struct Case {
        const char* name;
        int rate;
        std::vector<std::tuple<int, int, int>> variants;
    };
    const Case cases[] = {
        {"longer", 44100, {{44100, 5000, 50}, {88200, 2500, 25}, {22050, 10000, 100}}},
        {"another rate", 22050, {{22050, 4000, 40}, {44100, 2000, 21}, {11025, 8000, 80}}},
        {"own pitch only", 44100, {{44100, 3000, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add("bell.wav", "Bells", {{44100, 2000, 20}, {88200, 1000, 10}, {22050, 4000, 40}});
        Add("bell_b.wav", "Bells");
        Start();
        Choose("Bells");
        SearchBoxObj* box = Search("bell", true);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(Shown(LocalList(box)).size(), 4u);

        SoundFileObj entry;
        ASSERT_TRUE(catalog->GetFileByPath(Path("bell.wav"), entry));
        entry.sampleRate = c.rate;
        entry.duration = std::get<1>(c.variants[0]);
        entry.size += 1000;
        std::vector<SoundVariantObj> variants;
        for (auto [rate, duration, points] : c.variants)
            variants.push_back(HitVariant(-1, rate, duration, points));
        ASSERT_TRUE(controller->AddCatalogFile(entry, variants));
        controller->ApplyCatalogChanges();

        std::set<Row> own = Stored(Path("bell.wav"), true);
        own.merge(Stored(Path("bell_b.wav"), true));
        ASSERT_EQ(own.size(), 2u);
        EXPECT_EQ(Shown(*factory.list), own);
        std::set<Row> all = Stored(Path("bell.wav"), false);
        all.merge(Stored(Path("bell_b.wav"), false));
        EXPECT_EQ(Shown(LocalList(box)), all);
        EXPECT_EQ(box->Pane()->PageCaption(SearchResultsPane::kLocalPage),
                  "MyTambrel: " + std::to_string(all.size()) + " hits");
        // What the table draws: the stored length, the size of the record.
        for (int i = 0; i < factory.list->Count(); ++i) {
            const SoundFileListEntry& row = factory.list->Entry(i);
            if (row.file.path != Path("bell.wav"))
                continue;
            EXPECT_EQ(TabularCellText(row, kColDuration, 0),
                      DurationText(std::get<1>(c.variants[0])));
            EXPECT_EQ(row.file.size, entry.size);
        }
        EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
        TearDown();
        SetUp();
    }
}

// The validator's relocation of a moved file: the main list and the search window list it
// once, at its new path, and the tree counts it once; removed from the search window, it
// leaves the catalog, every list and the count.
TEST_P(ListsFollowCatalog, ARelocatedFileIsListedOnceAtItsNewPathAndLeavesFromASearchWindow) {
    Add("bell.wav", "Bells");
    Add("bell_b.wav", "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    SearchBoxObj* box = Search("bell", false);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Paths(LocalList(box)).size(), 3u);

    SoundFileObj record;
    ASSERT_TRUE(catalog->GetFileByPath(Path("bell.wav"), record));
    const std::string moved = "/sounds/moved/bell.wav";
    ASSERT_TRUE(controller->UpdateCatalogFile(record, &moved));
    controller->ApplyCatalogChanges();

    EXPECT_FALSE(catalog->IsInCatalog(Path("bell.wav")));
    EXPECT_TRUE(catalog->IsInCatalog(moved));
    const std::set<std::string> bells{moved, Path("bell_b.wav")};
    EXPECT_EQ(Paths(*factory.list), bells);
    std::set<std::string> found = bells;
    found.insert(Path("rain.wav"));
    EXPECT_EQ(Paths(LocalList(box)), found);
    EXPECT_EQ(Label("Bells"), "Bells (2)");

    seams.boxAnswer = MessageAnswer::Yes;
    SelectRowAndPress(LocalList(box), moved, Qt::Key_Delete);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Remove 1 sound(s) from MyTambrel?");
    EXPECT_FALSE(catalog->IsInCatalog(moved));
    EXPECT_EQ(Paths(*factory.list), std::set<std::string>{Path("bell_b.wav")});
    EXPECT_EQ(Paths(LocalList(box)), (std::set<std::string>{Path("bell_b.wav"), Path("rain.wav")}));
    EXPECT_EQ(box->Pane()->PageCaption(SearchResultsPane::kLocalPage), "MyTambrel: 2 hits");
    EXPECT_EQ(Label("Bells"), "Bells (1)");
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Bells", {}), 1);
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// Two search windows open: a file removed in the main window leaves both, recounted; a file
// dragged from one of them onto another category shows that category in both, and leaves the
// main list of its old one.
TEST_P(ListsFollowCatalog, SearchWindowsFollowARemovalAndARefilingMadeElsewhere) {
    Add("bell.wav", "Bells");
    Add("bell_b.wav", "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    SearchBoxObj* first = Search("bell", false);
    SearchBoxObj* second = Search("bell", true);
    ASSERT_TRUE(first != nullptr && second != nullptr);

    seams.boxAnswer = MessageAnswer::Yes;
    SelectRowAndPress(*factory.list, Path("bell.wav"), Qt::Key_Delete);
    EXPECT_FALSE(catalog->IsInCatalog(Path("bell.wav")));
    const std::set<std::string> left{Path("bell_b.wav"), Path("rain.wav")};
    for (SearchBoxObj* box : {first, second}) {
        EXPECT_EQ(Paths(LocalList(box)), left);
        EXPECT_EQ(box->Pane()->PageCaption(SearchResultsPane::kLocalPage), "MyTambrel: 2 hits");
    }

    // The drag of bell_b.wav's selected row from the first window onto "Rain".
    SelectRowAndPress(LocalList(first), Path("bell_b.wav"), Qt::Key_unknown);
    DropSelectedRowsOn(LocalList(first), "Rain");

    SoundFileObj stored;
    ASSERT_TRUE(catalog->GetFileByPath(Path("bell_b.wav"), stored));
    EXPECT_EQ(stored.category, "Rain");
    for (SearchBoxObj* box : {first, second}) {
        ResultsListObj& list = LocalList(box);
        EXPECT_EQ(Paths(list), left);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.Entry(i).file.category, "Rain") << list.Entry(i).file.path;
    }
    EXPECT_TRUE(Paths(*factory.list).empty());
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Rain", {}), 2);
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// A row still showing a file the catalog moved without the lists hearing of it (another
// program's change): "Remove from MyTambrel" on it says that the file is no longer in
// MyTambrel and drops the row, and a drag of it onto a category says the same; the file at its
// new path stays as it is.
TEST_P(ListsFollowCatalog, ActingOnARowWhoseFileLeftTheCatalogSaysSo) {
    Add("bell.wav", "Bells");
    Add("bell_b.wav", "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    SoundFileObj record;
    ASSERT_TRUE(catalog->GetFileByPath(Path("bell.wav"), record));
    const std::string moved = "/sounds/moved/bell.wav";
    ASSERT_TRUE(catalog->UpdateFile(record, &moved));

    seams.boxAnswer = MessageAnswer::Yes;
    SelectRowAndPress(*factory.list, Path("bell.wav"), Qt::Key_Delete);
    ASSERT_EQ(seams.boxes.size(), 2u);
    EXPECT_EQ(seams.boxes[1].text, Path("bell.wav") + "\n\nis no longer in MyTambrel.");
    EXPECT_EQ(Paths(*factory.list), std::set<std::string>{Path("bell_b.wav")});
    EXPECT_TRUE(catalog->IsInCatalog(moved));
    EXPECT_TRUE(catalog->IsInCatalog(Path("bell_b.wav")));
    EXPECT_EQ(Label("Bells"), "Bells (2)");

    // The same for a drag of such a row onto a category.
    ASSERT_TRUE(catalog->GetFileByPath(Path("bell_b.wav"), record));
    const std::string movedB = "/sounds/moved/bell_b.wav";
    ASSERT_TRUE(catalog->UpdateFile(record, &movedB));
    SelectRowAndPress(*factory.list, Path("bell_b.wav"), Qt::Key_unknown);
    DropSelectedRowsOn(*factory.list, "Rain");
    ASSERT_EQ(seams.boxes.size(), 3u);
    EXPECT_EQ(seams.boxes[2].text, Path("bell_b.wav") + "\n\nis no longer in MyTambrel.");
    ASSERT_TRUE(catalog->GetFileByPath(movedB, record));
    EXPECT_EQ(record.category, "Bells");
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// "Kick.wav" and "kick.wav" are two files and two entries: a change or a removal of one of
// them leaves the other's rows in every list as they were.
TEST_P(ListsFollowCatalog, FilesWhosePathsDifferInCaseOnlyAreTwoFilesInEveryList) {
    Add("Kick.wav", "Bells");
    Add("kick.wav", "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    SearchBoxObj* box = Search("bell", false);
    ASSERT_NE(box, nullptr);
    const std::string upper = Path("Kick.wav");
    const std::string lower = Path("kick.wav");
    const std::string rain = Path("rain.wav");
    ASSERT_EQ(Paths(*factory.list), (std::set<std::string>{upper, lower}));
    ASSERT_EQ(Paths(LocalList(box)), (std::set<std::string>{upper, lower, rain}));

    SelectRowAndPress(*factory.list, upper, Qt::Key_unknown);
    DropSelectedRowsOn(*factory.list, "Rain");
    ASSERT_TRUE(WaitUntil([&] { return Categories(LocalList(box))[upper] == "Rain"; }));
    EXPECT_EQ(Categories(LocalList(box)),
              (std::map<std::string, std::string>{{upper, "Rain"}, {lower, "Bells"}, {rain, "Rain"}}));
    EXPECT_EQ(Categories(*factory.list), (std::map<std::string, std::string>{{lower, "Bells"}}));

    seams.boxAnswer = MessageAnswer::Yes;
    SelectRowAndPress(LocalList(box), upper, Qt::Key_Delete);
    EXPECT_FALSE(catalog->IsInCatalog(upper));
    ASSERT_TRUE(catalog->IsInCatalog(lower));
    QCoreApplication::processEvents();
    EXPECT_EQ(Paths(LocalList(box)), (std::set<std::string>{lower, rain}));
    EXPECT_EQ(Paths(*factory.list), std::set<std::string>{lower});
    EXPECT_EQ(box->Pane()->PageCaption(SearchResultsPane::kLocalPage), "MyTambrel: 2 hits");
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// A change the catalog stored reaches every window by itself, also when a category is
// clicked before it was delivered: the click's refill empties nothing that others wait for.
TEST_P(ListsFollowCatalog, AStoredChangeReachesEveryWindowAlsoAcrossACategoryClick) {
    Add("bell.wav", "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    SearchBoxObj* box = Search("bell", false);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(Paths(LocalList(box)), (std::set<std::string>{Path("bell.wav"), Path("rain.wav")}));
    const auto description = [&box, this](const std::string& name) {
        ResultsListObj& list = LocalList(box);
        for (int i = 0; i < list.Count(); ++i)
            if (list.Entry(i).file.path == Path(name))
                return list.Entry(i).file.description;
        return std::string("(not listed)");
    };

    // Stored as a Manage update stores a row, with no call to tell anyone.
    SoundFileObj record;
    ASSERT_TRUE(catalog->GetFileByPath(Path("bell.wav"), record));
    record.description = "struck bell";
    ASSERT_TRUE(controller->UpdateCatalogFile(record, nullptr));
    Choose("Rain");
    ASSERT_TRUE(WaitUntil([&] { return description("bell.wav") == "struck bell"; }));
    EXPECT_EQ(description("rain.wav"), "bell ringing");
    EXPECT_EQ(Paths(*factory.list), std::set<std::string>{Path("rain.wav")});

    // Filed under the category shown, it joins the main list once.
    ASSERT_TRUE(catalog->GetFileByPath(Path("bell.wav"), record));
    record.category = "Rain";
    ASSERT_TRUE(controller->UpdateCatalogFile(record, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return factory.list->Count() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Paths(*factory.list), (std::set<std::string>{Path("bell.wav"), Path("rain.wav")}));
    EXPECT_EQ(controller->ChangeQueue().Count(), 0);
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

INSTANTIATE_TEST_SUITE_P(Catalog, ListsFollowCatalog, testing::Values(Engine::SQLite), EngineName);

} // namespace
