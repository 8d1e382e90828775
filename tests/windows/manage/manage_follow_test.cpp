// The Manage window in step with the rest of the program, opened by the program's controller on
// a catalog of the test's own: the file list's Enter takes its whole selection, the update
// table's rows and the panes follow what other windows do to the catalog and the disk, and an
// update stores the files as they are on disk.
#include "tests/windows/manage/manage_fixture.h"

#include "app/app_controller.h"
#include "app/metadata_transfer.h"
#include "app/settings.h"
#include "collection/audio_file_util.h"
#include "collection/sound_file_list.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "tests/collection/db/failing_calls.h"
#include "windows/results/sound_drag.h"

#include <QFileSystemWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using C = CatalogUpdateItem;

class ManageFollowTest : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        profile_ = std::make_unique<ScopedProfileFolder>();
        std::filesystem::create_directories(folder_.Path("sounds"));
        WriteProfileString(CatalogFileTreeView::kPathKey, folder_.Path("sounds/"));
        factory_ = std::make_unique<FakeFactory>(log_);
        factory_->manageBoxes = [](IndexerBoxController& c) { return MakeManageBox(c); };
        controller_ = std::make_unique<AppController>();
        controller_->SetToolWindowFactory(factory_.get());
        controller_->SetMainPanes(&tree_, nullptr);
        previous_ = theController;
        theController = controller_.get();
        controller_->ShowManageWindow(nullptr);
        frame_ = Manage();
        ASSERT_NE(frame_, nullptr);
        frame_->activateWindow();
        QApplication::setActiveWindow(frame_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    }
    void TearDown() override {
        if (controller_) {
            QPointer<CatalogFrm> manage = frame_;
            theController = previous_;
            controller_.reset();
            delete manage.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            factory_.reset();
            profile_.reset();
        }
        IndexerCatalogTest::TearDown();
    }

    IndexerBoxObj* Box() const { return dynamic_cast<IndexerBoxObj*>(controller_->ManageBox()); }
    CatalogFrm* Manage() const {
        IndexerBoxObj* box = Box();
        return box != nullptr && box->Window() != nullptr
                   ? static_cast<CatalogFrm*>(box->Window()->Widget())
                   : nullptr;
    }
    CatalogUpdateItem& Row(int i) { return *Box()->Items().at(i); }
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (const auto& item : Box()->Items())
            paths.push_back(item->record.path);
        return paths;
    }
    CatalogListCtrl& Table() { return frame_->ListView().Table(); }
    CatalogFileListCtrl& FileList() { return frame_->FileListView().List(); }
    QTreeWidget& Tree() { return frame_->TreeView().Tree(); }

    std::string Sound(const std::string& name, double seconds = 2, int rate = 8000) {
        const std::string path = folder_.Path("sounds/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(RunSox("-n -r " + std::to_string(rate) + " -c 1 -b 16 '" + path + "' synth " +
                           std::to_string(seconds) + " sine 440"))
            << path;
        return path;
    }
    SoundFileObj Stored(const std::string& path) {
        SoundFileObj stored;
        EXPECT_TRUE(catalog_->GetFileByPath(path, stored)) << path;
        return stored;
    }

    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(frame_->windowHandle(), key, mods);
    }
    void Type(const std::string& text) {
        for (char c : text)
            QTest::keyClick(frame_->windowHandle(), c);
    }
    // A left click at a widget's point, as the window system delivers it to the window.
    void Click(QWidget* widget, QPoint at) {
        QTest::mouseClick(frame_->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(frame_.data(), at));
    }
    void ClickFile(int row) {
        CatalogFileListCtrl& list = FileList();
        Click(list.viewport(), list.visualRect(list.model()->index(row, 0)).center());
    }
    void ClickCell(int row, int column) {
        Table().scrollTo(Table().model()->index(row, column));
        Click(Table().viewport(), Table().visualRect(Table().model()->index(row, column)).center());
    }
    // Types into a cell of the update table and leaves it with Enter.
    void TypeInto(int row, int column, const std::string& text) {
        ClickCell(row, column);
        Type(text);
        Press(Qt::Key_Return);
    }
    // Lists the folder's files and adds them all to the update table with Ctrl+A, Enter.
    void AddFolder(const std::string& folder) {
        FileList().ShowFolder(folder);
        ASSERT_GT(FileList().rowCount(), 0);
        ClickFile(0);
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Return);
    }
    // "Start Updating MyTambrel" clicked, and the update waited for.
    void Update() {
        QPushButton& button = frame_->UpdateButton();
        ASSERT_TRUE(button.isEnabled());
        Click(&button, button.rect().center());
        ASSERT_TRUE(PumpUntil([&] { return !Box()->IsRunning() && !Box()->Task().IsRunning(); }));
        ASSERT_EQ(frame_->StatusText(), "Update Completed");
    }
    int Mark(int fileRow) {
        return FileList().item(fileRow, 0)->data(CFileListCtrl::kIconRole).toInt();
    }

    std::unique_ptr<ScopedProfileFolder> profile_;
    ShellLog log_;
    std::unique_ptr<FakeFactory> factory_;
    FakeTree tree_;
    std::unique_ptr<AppController> controller_;
    FakeUiSeams seams_;
    QPointer<CatalogFrm> frame_;

private:
    AppController* previous_ = nullptr;
};

TEST_P(ManageFollowTest, EnterInTheFileListAddsEverySelectedFileNotYetListed) {
    const std::string a = Sound("pick/a.wav", 0.5);
    const std::string b = Sound("pick/b.wav", 0.5);
    const std::string c = Sound("pick/c.wav", 0.5);
    const std::string d = Sound("pick/d.wav", 0.5);
    FileList().ShowFolder(folder_.Path("sounds/pick/"));
    ASSERT_EQ(FileList().rowCount(), 4);
    ClickFile(2);
    Press(Qt::Key_Return);
    ASSERT_THAT(Paths(), ElementsAre(c));

    ClickFile(0);
    ASSERT_EQ(QApplication::focusWidget(), &FileList());
    Press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(FileList().selectionModel()->selectedRows().size(), 4);
    Press(Qt::Key_Return);
    EXPECT_THAT(Paths(), ElementsAre(c, a, b, d));
    EXPECT_EQ(QApplication::focusWidget(), &Table());

    // One file chosen with the keys alone still comes on its own.
    frame_->ListView().ClearTable();
    ClickFile(0);
    Press(Qt::Key_Down);
    Press(Qt::Key_Enter);
    EXPECT_THAT(Paths(), ElementsAre(b));
}

// The editor shortens a catalogued file and sets its key; an update run again from the Manage
// window left open must store the file as it is now, not the row's old properties.
TEST_P(ManageFollowTest, AnUpdateRunAgainStoresTheFileAsItIsNow) {
    const std::string tone = Sound("again/tone.wav", 2);
    AddFolder(folder_.Path("sounds/again/"));
    ASSERT_THAT(Paths(), ElementsAre(tone));
    Update();
    const SoundFileObj first = Stored(tone);
    ASSERT_EQ(first.duration, 2000);
    ASSERT_EQ(first.key, 13);

    // As the editor's Save does: the file is written, the catalog told, the lists brought up
    // to date.
    Sound("again/tone.wav", 1.5);
    SoundFileObj saved = first;
    ASSERT_TRUE(AudioFileUtil::ReadFileInfo(tone, saved));
    saved.key = 4; // C
    ASSERT_TRUE(controller_->UpdateCatalogFile(saved, nullptr));
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(Row(0).GetColumnText(C::kKey), "C");

    Update();
    SoundFileObj stored = Stored(tone);
    EXPECT_EQ(stored.duration, 1500);
    EXPECT_EQ(stored.size, static_cast<int>(std::filesystem::file_size(tone)));
    EXPECT_EQ(stored.key, 4);

    // The file changes on disk alone (another program): the update reads it again, sound
    // and all.
    Sound("again/tone.wav", 1, 11025);
    Update();
    stored = Stored(tone);
    EXPECT_EQ(stored.duration, 1000);
    EXPECT_EQ(stored.sampleRate, 11025);
    EXPECT_EQ(stored.size, static_cast<int>(std::filesystem::file_size(tone)));
    EXPECT_EQ(stored.key, 4);
    EXPECT_EQ(Row(0).state, C::kInCatalog);
}

// Rows follow what other windows store, except the cells typed here; Status follows a
// Remove, and the next update puts the file back with what the row shows.
TEST_P(ManageFollowTest, RowsFollowTheCatalogExceptTheCellsTypedHere) {
    const std::string a = Sound("follow/a.wav", 0.5);
    const std::string b = Sound("follow/b.wav", 0.5);
    AddFolder(folder_.Path("sounds/follow/"));
    ASSERT_THAT(Paths(), ElementsAre(a, b));
    TypeInto(0, C::kCategory, "Chords");
    TypeInto(1, C::kCategory, "Chords");
    Update();
    ASSERT_EQ(Stored(a).category, "Chords");

    TypeInto(0, C::kDescription, "typed here");
    ASSERT_EQ(Row(0).GetColumnText(C::kDescription), "typed here");
    // Elsewhere: the category is renamed (as the tree does, file by file), and the editor
    // stores another description and genre for a.
    for (const std::string& path : {a, b}) {
        SoundFileObj record = Stored(path);
        record.category = "Harmony";
        if (path == a) {
            record.description = "from the editor";
            record.genre = "Jazz";
        }
        ASSERT_TRUE(controller_->UpdateCatalogFile(record, nullptr));
    }
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(Row(0).GetColumnText(C::kCategory), "Harmony");
    EXPECT_EQ(Row(1).GetColumnText(C::kCategory), "Harmony");
    EXPECT_EQ(Row(0).GetColumnText(C::kGenre), "Jazz");
    EXPECT_EQ(Row(0).GetColumnText(C::kDescription), "typed here");
    EXPECT_TRUE(Row(0).edited);
    EXPECT_FALSE(Row(1).edited);

    // Removed in the main window: the row says so.
    ASSERT_TRUE(controller_->RemoveCatalogFile(Stored(b)));
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(Row(1).GetColumnText(C::kStatus), "Not in MyTambrel");
    EXPECT_EQ(Row(1).GetColumnText(C::kCategory), "Harmony");

    Update();
    const SoundFileObj storedA = Stored(a);
    EXPECT_EQ(storedA.description, "typed here");
    EXPECT_EQ(storedA.category, "Harmony");
    EXPECT_EQ(storedA.genre, "Jazz");
    ASSERT_TRUE(catalog_->IsInCatalog(b));
    EXPECT_EQ(Stored(b).category, "Harmony");
    EXPECT_EQ(Row(1).GetColumnText(C::kStatus), "In MyTambrel");

    // Stored: the typed cell follows the catalog again.
    SoundFileObj record = Stored(a);
    record.description = "later";
    ASSERT_TRUE(controller_->UpdateCatalogFile(record, nullptr));
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(Row(0).GetColumnText(C::kDescription), "later");
}

// Files removed elsewhere come back through an import into the open window, with the
// imported texts.
TEST_P(ManageFollowTest, AnImportIntoTheOpenWindowBringsRemovedFilesBack) {
    const std::string a = Sound("import/a.wav", 0.5);
    const std::string b = Sound("import/b.wav", 0.5);
    const std::string c = Sound("import/c.wav", 0.5);
    AddFolder(folder_.Path("sounds/import/"));
    ASSERT_THAT(Paths(), ElementsAre(a, b, c));
    Update();
    for (const std::string& path : {a, b})
        ASSERT_TRUE(controller_->RemoveCatalogFile(Stored(path)));
    controller_->ApplyCatalogChanges();
    ASSERT_FALSE(catalog_->IsInCatalog(a));

    const std::string tmi = folder_.Path("back.tmi");
    {
        std::ofstream out(tmi);
        out << "TAMBREL METADATA\n\n";
        for (const std::string& path : {a, b, c})
            out << "FILENAME " << path << "\nCLASS EFFECT\nCATEGORY Imported\n"
                << "DESCRIPTION imported " << std::filesystem::path(path).filename().string()
                << "\n\n";
    }
    controller_->ImportMetadata(&tmi);
    ASSERT_THAT(Paths(), ElementsAre(a, b, c));
    EXPECT_EQ(Row(0).GetColumnText(C::kStatus), "Not in MyTambrel");
    EXPECT_EQ(Row(1).GetColumnText(C::kDescription), "imported b.wav");
    EXPECT_EQ(Row(2).GetColumnText(C::kStatus), "In MyTambrel");
    EXPECT_TRUE(Row(2).edited);

    Update();
    for (const std::string& path : {a, b, c}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(catalog_->IsInCatalog(path));
        const SoundFileObj stored = Stored(path);
        EXPECT_EQ(stored.category, "Imported");
        EXPECT_EQ(stored.description,
                  "imported " + std::filesystem::path(path).filename().string());
    }
    EXPECT_EQ(Row(0).GetColumnText(C::kStatus), "In MyTambrel");
}

// A long import lists every record once, in the file's order, and shows how far the listing
// has come in the status bar while it runs. A row listed before takes the texts of its record,
// and a path the file names twice makes one row with the later texts.
TEST_P(ManageFollowTest, ALongImportShowsItsProgressAndListsEachPathOnce) {
    const std::string listed = Sound("long/listed.wav", 0.2);
    AddFolder(folder_.Path("sounds/long/"));
    ASSERT_THAT(Paths(), ElementsAre(listed));
    constexpr int kRecords = 1500;
    std::vector<std::string> expected = {listed};
    const std::string tmi = folder_.Path("long.tmi");
    {
        std::ofstream out(tmi);
        out << "TAMBREL METADATA\n\n";
        for (int i = 0; i < kRecords; ++i) {
            const std::string path = folder_.Path("elsewhere/f" + std::to_string(i) + ".wav");
            expected.push_back(path);
            out << "FILENAME " << path << "\nCLASS EFFECT\nCATEGORY Crowds\nDESCRIPTION first "
                << i << "\n\n";
        }
        out << "FILENAME " << listed << "\nCLASS EFFECT\nDESCRIPTION imported\n\n";
        out << "FILENAME " << expected[1] << "\nCLASS EFFECT\nDESCRIPTION again\n\n";
    }
    std::vector<std::string> progress; // the status bar's progress texts, as they were seen
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QProgressBar* bar : frame_->statusBar()->findChildren<QProgressBar*>()) {
            if (!bar->isVisible())
                continue;
            const QList<QLabel*> labels = frame_->statusBar()->findChildren<QLabel*>();
            for (QLabel* label : labels)
                if (label->text().startsWith("Listing") &&
                    (progress.empty() || progress.back() != label->text().toStdString()))
                    progress.push_back(label->text().toStdString());
        }
    });
    watch.start(0);
    controller_->ImportMetadata(&tmi);
    watch.stop();

    EXPECT_EQ(Paths(), expected);
    EXPECT_EQ(Row(0).record.description, "imported");
    EXPECT_TRUE(Row(0).edited);
    EXPECT_EQ(Row(1).record.description, "again");
    EXPECT_EQ(Row(2).record.description, "first 1");
    EXPECT_EQ(Row(2).record.category, "Crowds");
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), "Listing 1 of 1502 (import)");
    EXPECT_TRUE(frame_->statusBar()->findChildren<QProgressBar*>().isEmpty());
}

// MyTambrel exported and the same file imported: no row is marked changed, and "Start Updating"
// leaves every text as it was, Source included.
TEST_P(ManageFollowTest, AnExportImportedAgainChangesNoRowAndKeepsEverySource) {
    const std::string a = Sound("round/a.wav", 0.5);
    const std::string b = Sound("round/b.wav", 0.5);
    for (const std::string& path : {a, b}) {
        SoundFileObj file;
        file.path = path;
        std::vector<SoundVariantObj> variants;
        std::string error;
        ASSERT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, 0, error, nullptr, nullptr))
            << error;
        file.soundClass = 1;
        file.category = "Animals";
        file.source = path == a ? "field recording" : "";
        ASSERT_TRUE(catalog_->AddFile(file, variants));
    }
    const std::string tmi = folder_.Path("round.tmi");
    MetadataExportCount count;
    std::string error;
    ASSERT_TRUE(ExportMetadataFile(tmi, nullptr, count, error)) << error;
    ASSERT_EQ(count.written, 2);

    controller_->ImportMetadata(&tmi);
    ASSERT_THAT(Paths(), testing::UnorderedElementsAre(a, b));
    for (int r = 0; r < 2; ++r)
        EXPECT_FALSE(Row(r).edited) << Row(r).record.path;
    Update();
    EXPECT_EQ(Stored(a).source, "field recording");
    EXPECT_EQ(Stored(a).category, "Animals");
    EXPECT_EQ(Stored(b).source, "");
}

// The file list's marks follow an update and a Remove without the folder being listed again.
TEST_P(ManageFollowTest, TheFileListsMarksFollowTheCatalog) {
    const std::string a = Sound("marks/a.wav", 0.5);
    Sound("marks/b.wav", 0.5);
    FileList().ShowFolder(folder_.Path("sounds/marks/"));
    ASSERT_EQ(FileList().rowCount(), 2);
    EXPECT_EQ(Mark(0), 2);
    ClickFile(0);
    Press(Qt::Key_Return);
    ASSERT_THAT(Paths(), ElementsAre(a));
    Update();
    EXPECT_EQ(Mark(0), 0);
    EXPECT_EQ(Mark(1), 2);

    ASSERT_TRUE(controller_->RemoveCatalogFile(Stored(a)));
    controller_->ApplyCatalogChanges();
    EXPECT_EQ(Mark(0), 2);
}

// A folder made or removed under a folder open in the tree shows at once, and can be chosen.
TEST_P(ManageFollowTest, TheFolderTreeFollowsFoldersMadeAndRemovedUnderAnOpenFolder) {
    const std::string root = folder_.Path("sounds/");
    std::filesystem::create_directories(root + "b-first");
    auto* tree = static_cast<CatalogFileTreeCtrl*>(&Tree());
    tree->Refresh();
    QTreeWidgetItem* sounds = tree->SelectPath(root, true);
    ASSERT_NE(sounds, nullptr);
    ASSERT_TRUE(sounds->isExpanded());
    auto children = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < sounds->childCount(); ++i)
            names.push_back(sounds->child(i)->text(0).toStdString());
        return names;
    };
    ASSERT_THAT(children(), ElementsAre("b-first"));

    std::filesystem::create_directories(root + "a-new");
    std::filesystem::create_directories(root + "c-new");
    ASSERT_TRUE(PumpUntil([&] { return children().size() == 3; }));
    EXPECT_THAT(children(), ElementsAre("a-new", "b-first", "c-new"));
    Sound("c-new/in.wav", 0.2);

    // Chosen with the mouse, the new folder's files show.
    QTreeWidgetItem* made = sounds->child(2);
    tree->scrollToItem(made);
    Click(tree->viewport(), tree->visualItemRect(made).center());
    EXPECT_EQ(tree->currentItem(), made);
    ASSERT_EQ(FileList().rowCount(), 1);
    EXPECT_EQ(FileList().RowPath(0), root + "c-new/in.wav");

    std::filesystem::remove_all(root + "a-new");
    ASSERT_TRUE(PumpUntil([&] { return children().size() == 2; }));
    EXPECT_THAT(children(), ElementsAre("b-first", "c-new"));

    // Closed, the folder is no longer watched.
    sounds->setExpanded(false);
    EXPECT_FALSE(tree->WatchedFolders().contains(QString::fromStdString(folder_.Path("sounds"))));
}

// Entries of a folder of catalogued sounds: each with texts of its own and, for some, pitch
// variants, as a listing made while the catalog cannot be read must leave them.
struct CataloguedSound {
    const char* name;
    int sounds;
};

class ManageUnreadCatalog : public ManageFollowTest {
protected:
    // Catalogues each sound of the folder with its texts and sound rows.
    std::vector<std::string> Catalogue(const std::string& folder,
                                       const std::vector<CataloguedSound>& sounds) {
        std::vector<std::string> paths;
        for (const CataloguedSound& sound : sounds) {
            const std::string path = Sound(folder + "/" + sound.name, 0.5);
            SoundFileObj record;
            EXPECT_TRUE(AudioFileUtil::ReadFileInfo(path, record)) << path;
            record.soundClass = 1;
            record.category = "Weather";
            record.subcategory = "Rain";
            record.description = std::string("calm ") + sound.name;
            record.notes = "kept";
            std::vector<SoundVariantObj> variants(sound.sounds);
            const unsigned char points[10] = {1, 200, 10, 20, 30, 2, 190, 40, 50, 60};
            for (int i = 0; i < sound.sounds; ++i) {
                variants[i].sampleRate = 8000 + 1000 * i;
                variants[i].duration = 500;
                variants[i].SetData(points, sizeof points);
            }
            EXPECT_TRUE(controller_->AddCatalogFile(record, variants)) << path;
            paths.push_back(path);
        }
        controller_->ApplyCatalogChanges();
        return paths;
    }
    // Each entry as it was catalogued: texts, category and every sound row.
    void ExpectWhole(const std::vector<std::string>& paths,
                     const std::vector<CataloguedSound>& sounds) {
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            const SoundFileObj stored = Stored(paths[i]);
            EXPECT_EQ(stored.description, std::string("calm ") + sounds[i].name);
            EXPECT_EQ(stored.category, "Weather");
            EXPECT_EQ(stored.subcategory, "Rain");
            EXPECT_EQ(stored.notes, "kept");
            int count = 0;
            EXPECT_EQ(catalog_->ReadSoundCount(paths[i], count), CatalogLookup::Found);
            EXPECT_EQ(count, sounds[i].sounds);
        }
    }
    void ExpectUnread(int rows) {
        ASSERT_EQ(static_cast<int>(Box()->Items().size()), rows);
        for (int r = 0; r < rows; ++r) {
            SCOPED_TRACE(r);
            EXPECT_TRUE(Row(r).CatalogUnread());
            EXPECT_EQ(Row(r).GetColumnText(C::kStatus), "Could not be read from MyTambrel");
        }
    }
    // The update button pressed; the run waited for; the status it ends with.
    std::string PressUpdate() {
        QPushButton& button = frame_->UpdateButton();
        EXPECT_TRUE(button.isEnabled());
        Click(&button, button.rect().center());
        EXPECT_TRUE(PumpUntil([&] { return !Box()->IsRunning() && !Box()->Task().IsRunning(); }));
        return frame_->StatusText().toStdString();
    }
};

class ManageServerLoss : public ManageUnreadCatalog {};

// The server stops while the Manage window lists catalogued files and starts again before
// the update: every stored text, category and sound row is as it was.
TEST_P(ManageServerLoss, FilesListedWhileTheServerIsDownKeepTheirEntries) {
    const std::vector<CataloguedSound> sounds = {{"a.wav", 5}, {"b.wav", 1}, {"c.wav", 3}};
    const std::vector<std::string> paths = Catalogue("down", sounds);

    LoseServer(true);
    AddFolder(folder_.Path("sounds/down/"));
    ASSERT_THAT(Paths(), testing::ElementsAreArray(paths));
    ExpectUnread(3);
    EXPECT_FALSE(shown().empty());
    // The file list cannot tell either: it marks nothing rather than "not catalogued".
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Mark(r), CatalogFileListCtrl::kNoMark) << r;

    // Still down at Start Updating: the update stops at its first row, nothing is written,
    // and the rows say why.
    EXPECT_EQ(PressUpdate(), "Update Stopped after 1 of 3 files: 1 file could not be updated");
    ExpectUnread(3);

    LoseServer(false);
    Update();
    ExpectWhole(paths, sounds);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(Row(r).GetColumnText(C::kStatus), "In MyTambrel");
        EXPECT_EQ(Row(r).GetColumnText(C::kDescription), std::string("calm ") + sounds[r].name);
        EXPECT_EQ(Row(r).allVariations, sounds[r].sounds > 1);
        EXPECT_EQ(Mark(r), CatalogFileListCtrl::kInMark);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalog, ManageServerLoss, testing::Values(Engine::PostgreSQL),
                         EngineName);

// Every way of listing catalogued files, with the look-up it makes failing: the rows say they
// could not be read, and the update, once the catalog answers again, leaves each entry whole
// (storing only a cell typed meanwhile).
TEST_P(ManageUnreadCatalog, EveryWayOfListingAFileTheCatalogCannotReadKeepsItsEntry) {
    const std::vector<CataloguedSound> sounds = {{"a.wav", 4}, {"b.wav", 1}};
    const std::vector<std::string> paths = Catalogue("ways", sounds);
    const std::string lookUp = "WHERE FILE_NAME";
    const std::string count = "FROM SOUND WHERE FILE_ID";
    // The folder scan's dialog: look, then continue.
    struct ScanRunner {
        CatalogListView::LocateRunner previous = CatalogListView::SetLocateRunner([](LocateDlg& d) {
            d.StartButton()->click();
            return int(QDialog::Accepted);
        });
        ~ScanRunner() { CatalogListView::SetLocateRunner(previous); }
    } scanRunner;
    auto uris = [&](const std::vector<std::string>& names) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const std::string& name : names)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(name)));
        data->setUrls(urls);
        return data;
    };
    struct Way {
        const char* name;
        std::string failing; // the call that fails from the listing on
        std::function<void()> list;
    };
    const Way ways[] = {
        {"Enter in the file list", lookUp, [&] { AddFolder(folder_.Path("sounds/ways/")); }},
        {"files dropped on the table", lookUp, [&] { frame_->ListView().DropData(*uris(paths)); }},
        {"a folder dropped on the table", lookUp,
         [&] { frame_->ListView().DropData(*uris({folder_.Path("sounds/ways")})); }},
        {"rows dragged from a result list", lookUp,
         [&] {
             std::vector<SoundDragRow> rows(paths.size());
             for (size_t i = 0; i < paths.size(); ++i)
                 rows[i].path = paths[i];
             frame_->ListView().DropData(*SoundDragBlock::Rows(rows).ToMimeData());
         }},
        {"a category dragged from the tree", count,
         [&] {
             frame_->ListView().DropData(
                 *SoundDragBlock::Category(1, "Weather", "Rain").ToMimeData());
         }},
        {"the controller's list of played sounds", count,
         [&] {
             SoundFileListObj list;
             for (const std::string& path : paths)
                 list.Add(Stored(path), SoundVariantObj(), 0, 0, 1, 0);
             controller_->ShowManageWindow(&list);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        frame_->ListView().ClearTable();
        {
            FailingCalls failing;
            failing.FailEach(way.failing);
            way.list();
        }
        ExpectUnread(2);
        Update();
        ExpectWhole(paths, sounds);
        const int a = Row(0).record.path == paths[0] ? 0 : 1;
        EXPECT_EQ(Row(a).GetColumnText(C::kStatus), "In MyTambrel");
        EXPECT_EQ(Row(a).GetColumnText(C::kPitch), "All Variations");
        EXPECT_EQ(Row(1 - a).GetColumnText(C::kDescription), "calm b.wav");
    }

    // A cell typed while its row could not be read goes in with the catalog's other texts.
    frame_->ListView().ClearTable();
    {
        FailingCalls failing;
        failing.FailEach(lookUp);
        AddFolder(folder_.Path("sounds/ways/"));
    }
    ExpectUnread(2);
    TypeInto(1, C::kNotes, "typed meanwhile");
    Update();
    ExpectWhole({paths[0]}, {sounds[0]});
    const SoundFileObj b = Stored(paths[1]);
    EXPECT_EQ(b.notes, "typed meanwhile");
    EXPECT_EQ(b.description, "calm b.wav");
    EXPECT_EQ(b.category, "Weather");
}

// What the validator does for a file found moved: the catalog entry is moved to the file's
// new place (UpdateCatalogFile with the new path), then the change is announced.
TEST_P(ManageFollowTest, ARelocatedFileIsListedOnceAtItsNewPathInMyTambrel) {
    const std::string a = Sound("move/a.wav", 0.5);
    const std::string b = Sound("move/b.wav", 0.5);
    AddFolder(folder_.Path("sounds/move/"));
    Update();
    ASSERT_THAT(Paths(), ElementsAre(a, b));

    const std::string moved = folder_.Path("sounds/moved/a.wav");
    std::filesystem::create_directories(folder_.Path("sounds/moved"));
    std::filesystem::rename(a, moved);
    SoundFileObj record = Stored(a);
    ASSERT_TRUE(controller_->UpdateCatalogFile(record, &moved));
    controller_->ApplyCatalogChanges();

    EXPECT_FALSE(catalog_->IsInCatalog(a));
    EXPECT_TRUE(catalog_->IsInCatalog(moved));
    EXPECT_THAT(Paths(), ElementsAre(moved, b));
    EXPECT_EQ(Row(0).GetColumnText(C::kStatus), "In MyTambrel");
    EXPECT_EQ(Row(1).GetColumnText(C::kStatus), "In MyTambrel");
    // The file pane of the new folder marks the file as catalogued, as it marks b in its own.
    FileList().ShowFolder(folder_.Path("sounds/move/"));
    ASSERT_EQ(FileList().rowCount(), 1);
    const int catalogued = Mark(0);
    FileList().ShowFolder(folder_.Path("sounds/moved/"));
    ASSERT_EQ(FileList().rowCount(), 1);
    EXPECT_EQ(Mark(0), catalogued);

    // The row at the new path updates the file where it is now.
    Update();
    EXPECT_THAT(Paths(), ElementsAre(moved, b));
    EXPECT_TRUE(catalog_->IsInCatalog(moved));
    EXPECT_FALSE(catalog_->IsInCatalog(a));
}

// The table keeps its rows' paths from one delivery to the next: a row is found where the
// last delivery moved it, and where the user's deletion left it.
TEST_P(ManageFollowTest, EachDeliveryFindsTheRowsWhereTheyAreNow) {
    const std::string a = Sound("rows/a.wav", 0.5);
    const std::string b = Sound("rows/b.wav", 0.5);
    const std::string c = Sound("rows/c.wav", 0.5);
    AddFolder(folder_.Path("sounds/rows/"));
    Update();
    ASSERT_THAT(Paths(), ElementsAre(a, b, c));
    auto describe = [&](const std::string& path, const std::string& text) {
        SoundFileObj record = Stored(path);
        record.description = text;
        ASSERT_TRUE(controller_->UpdateCatalogFile(record, nullptr));
        controller_->ApplyCatalogChanges();
    };

    // Moved, then changed at its new path.
    const std::string moved = folder_.Path("sounds/rows/moved.wav");
    std::filesystem::rename(a, moved);
    SoundFileObj record = Stored(a);
    ASSERT_TRUE(controller_->UpdateCatalogFile(record, &moved));
    controller_->ApplyCatalogChanges();
    ASSERT_THAT(Paths(), ElementsAre(moved, b, c));
    describe(moved, "after the move");
    EXPECT_EQ(Row(0).GetColumnText(C::kDescription), "after the move");

    // The first row deleted with the Delete key: c is the second row now.
    ClickCell(0, C::kFileName);
    Press(Qt::Key_Delete);
    ASSERT_THAT(Paths(), ElementsAre(b, c));
    describe(c, "after the deletion");
    EXPECT_EQ(Row(1).GetColumnText(C::kDescription), "after the deletion");
    EXPECT_EQ(Row(0).GetColumnText(C::kDescription), Stored(b).description);

    // Listed again at the end, it follows there.
    AddFolder(folder_.Path("sounds/rows/"));
    ASSERT_EQ(Paths().size(), 3u);
    ASSERT_EQ(Paths()[2], moved);
    describe(moved, "listed again");
    EXPECT_EQ(Row(2).GetColumnText(C::kDescription), "listed again");
}

INSTANTIATE_ON_SQLITE(ManageUnreadCatalog);

INSTANTIATE_ON_SQLITE(ManageFollowTest);

} // namespace
