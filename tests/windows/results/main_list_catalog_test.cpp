// The main window's list of a category, its table and the category tree on the real controller
// over a catalog of the test's own: after every catalog change the list shows what the catalog
// holds, and the tree counts the same.
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "app/app_controller.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/search_criteria.h"
#include "collection/sound_category_tree.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/main_list_factory.h"
#include "tests/collection/db/catalog_fixture.h"
#include "tests/windows/results/main_list_fixture.h"
#include "tests/collection/db/failing_calls.h"
#include "tests/windows/results/results_test_support.h"
#include "windows/category/category_tree_view.h"
#include "windows/category/controller_tree_host.h"
#include "windows/results/results_list.h"
#include "windows/results/results_table.h"
#include "windows/results/table_and_cards.h"

namespace {

class MainListFollowsCatalog : public MainListOnCatalog {
protected:
    // Catalogues /sounds/<name> under Effects > category, as an update of Manage does.
    void Add(const std::string& name, const std::string& category) {
        SoundFileObj file = HitFile(-1, Path(name));
        file.soundClass = 1;
        file.category = category;
        ASSERT_TRUE(controller->AddCatalogFile(file, {HitVariant(-1, 44100, 2000, 10)})) << name;
    }
    // What the editor does on a Save As of a catalogued file under a new name: its record,
    // as read when the file opened, is stored under the new path, and the editor keeps it.
    SoundFileObj SaveAs(const std::string& from, const std::string& to) {
        SoundFileObj record;
        EXPECT_TRUE(catalog->GetFileByPath(Path(from), record));
        SoundFileObj entry = record;
        entry.path = Path(to);
        EXPECT_TRUE(controller->AddCatalogFile(entry, {HitVariant(-1, 44100, 2000, 10)}));
        controller->ApplyCatalogChanges();
        return entry;
    }
    TabularColumnsCtrl& Table() { return *wnd->Tabular()->Columns(); }
    // The file names the list shows, in a set; the table shows as many rows.
    std::set<std::string> Shown() {
        std::set<std::string> names;
        EXPECT_EQ(Table().rowCount(), factory.list->Count());
        for (int row = 0; row < factory.list->Count(); ++row) {
            const std::string& path = factory.list->Entry(row).file.path;
            names.insert(path.substr(path.find_last_of('/') + 1));
        }
        return names;
    }
    // Of the names, those the catalog holds.
    std::set<std::string> Stored(std::initializer_list<const char*> names) {
        std::set<std::string> stored;
        for (const char* name : names)
            if (catalog->IsInCatalog(Path(name)))
                stored.insert(name);
        return stored;
    }

};

// A file saved as another under a new name while its category is shown, then every row of
// the category selected and removed by the keys: each file leaves the catalog, the list and the tree's count.
TEST_P(MainListFollowsCatalog, RemovingEveryRowRemovesEveryFileAFileSavedAsAnotherToo) {
    for (const char* name : {"bell.wav", "bell_b.wav", "bell_c.wav"})
        Add(name, "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    SaveAs("bell.wav", "bell_copy.wav");
    ASSERT_EQ(Shown(), (std::set<std::string>{"bell.wav", "bell_b.wav", "bell_c.wav", "bell_copy.wav"}));
    EXPECT_EQ(Label("Bells"), "Bells (4)");

    QWidget* top = wnd->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    const int description = Table().VisibleIndexOf(kColDescription);
    const QPoint cell = Table().visualRect(Table().model()->index(0, description)).center();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, Table().viewport()->mapTo(top, cell));
    QTest::keyClick(top->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    FakeUiSeams seams;
    seams.boxAnswer = MessageAnswer::Yes;
    QTest::keyClick(top->windowHandle(), Qt::Key_Delete);
    QCoreApplication::processEvents();

    ASSERT_GE(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, "Remove 4 sound(s) from MyTambrel?");
    EXPECT_EQ(seams.boxes.size(), 1u); // nothing was left behind to report
    EXPECT_EQ(Stored({"bell.wav", "bell_b.wav", "bell_c.wav", "bell_copy.wav", "rain.wav"}),
              std::set<std::string>{"rain.wav"});
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Bells", {}), 0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "MyTambrel (1)");
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// Rows removed together leave the catalog together: a removal cut between two files keeps
// every file, its row and the tree's count, with the catalog's one message; pressed again, it
// removes them all.
TEST_P(MainListFollowsCatalog, ARemovalOfSeveralRowsCutHalfWayKeepsThemAll) {
    for (const char* name : {"bell_a.wav", "bell_b.wav", "bell_c.wav"})
        Add(name, "Bells");
    Add("rain.wav", "Rain");
    Start();
    Choose("Bells");
    const std::set<std::string> bells{"bell_a.wav", "bell_b.wav", "bell_c.wav"};
    ASSERT_EQ(Shown(), bells);
    const std::string catalogBefore = Snapshot();

    QWidget* top = wnd->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    const int description = Table().VisibleIndexOf(kColDescription);
    const QPoint cell = Table().visualRect(Table().model()->index(0, description)).center();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      Table().viewport()->mapTo(top, cell));
    QTest::keyClick(top->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    FakeUiSeams seams;
    seams.boxAnswer = MessageAnswer::Yes;
    for (const char* cut : {"DELETE FROM AUDIO_FILE", "COMMIT"}) {
        SCOPED_TRACE(cut);
        catalogMessages.clear();
        seams.boxes.clear();
        {
            FailingCalls failing;
            if (std::string(cut) == "COMMIT")
                failing.FailOnce(cut, 1, FailingCalls::kRefused, "DELETE FROM");
            else
                failing.FailOnce(cut, 2);
            QTest::keyClick(top->windowHandle(), Qt::Key_Delete);
            QCoreApplication::processEvents();
            EXPECT_EQ(failing.Failed(), 1);
        }
        EXPECT_EQ(seams.boxes.size(), 1u); // the question, and no box of the table's own
        ASSERT_EQ(catalogMessages.size(), 1u);
        EXPECT_EQ(catalogMessages[0],
                  std::string(FailingCalls::kRefused) + "\n\nNothing was changed in MyTambrel.");
        EXPECT_EQ(Snapshot(), catalogBefore);
        EXPECT_EQ(Shown(), bells);
        EXPECT_EQ(Label("Bells"), "Bells (3)");
        EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Bells", {}), 3);
    }

    catalogMessages.clear();
    QTest::keyClick(top->windowHandle(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(Stored({"bell_a.wav", "bell_b.wav", "bell_c.wav", "rain.wav"}),
              std::set<std::string>{"rain.wav"});
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(theSoundCategoryTree.FileCount(1, "Bells", {}), 0);
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

// The editor's Save As under a new name in the chosen category, then its Remove: the list
// keeps the file it was saved from, as the tree's count does.
TEST_P(MainListFollowsCatalog, TheChosenCategorysListFollowsASaveAsAndARemove) {
    for (const char* name : {"bell_a.wav", "bell_b.wav", "bell_c.wav", "bell_d.wav", "bell_e.wav"})
        Add(name, "Bells");
    Start();
    Choose("Bells");
    const std::set<std::string> five{"bell_a.wav", "bell_b.wav", "bell_c.wav", "bell_d.wav",
                                     "bell_e.wav"};
    ASSERT_EQ(Shown(), five);

    SoundFileObj saved = SaveAs("bell_d.wav", "bell_d_half.wav");
    std::set<std::string> six = five;
    six.insert("bell_d_half.wav");
    EXPECT_EQ(Shown(), six);
    EXPECT_EQ(Label("Bells"), "Bells (6)");

    // The editor's Remove, on the file it now shows.
    ASSERT_TRUE(controller->RemoveCatalogFile(saved));
    controller->ApplyCatalogChanges();
    EXPECT_EQ(Stored({"bell_a.wav", "bell_b.wav", "bell_c.wav", "bell_d.wav", "bell_e.wav",
                      "bell_d_half.wav"}),
              five);
    EXPECT_EQ(Shown(), five);
    EXPECT_EQ(Label("Bells"), "Bells (5)");
    EXPECT_TRUE(catalogMessages.empty()) << catalogMessages.front();
}

INSTANTIATE_TEST_SUITE_P(Catalog, MainListFollowsCatalog, testing::Values(Engine::SQLite), EngineName);

} // namespace
