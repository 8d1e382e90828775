// The Manage window, opened by the program's controller on a catalog of the test's own, follows
// the validator's relocation of a moved file: the file is listed once, at its new path, in
// MyTambrel, and the file panes mark it there.
#include "tests/windows/manage/manage_fixture.h"

#include "app/app_controller.h"
#include "app/settings.h"
#include "collection/sound_file_list.h"
#include "tests/app/shell/shell_stand_ins.h"

#include <QGuiApplication>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using C = CatalogUpdateItem;

class ManageFollowsRelocation : public IndexerCatalogTest {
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

// What the validator does for a file found moved: the catalog entry is moved to the file's
// new place (UpdateCatalogFile with the new path), then the change is announced.
TEST_P(ManageFollowsRelocation, ARelocatedFileIsListedOnceAtItsNewPathInMyTambrel) {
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

INSTANTIATE_ON_SQLITE(ManageFollowsRelocation);

} // namespace
