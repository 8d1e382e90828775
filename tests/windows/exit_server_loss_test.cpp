// File > Exit while the catalog's server is down: nothing is under way (the Manage window, a
// search window and an unchanged editor are open), so the program quits without a box, its
// windows and then its catalog closed as the program's globals close them.
#include "app/app_controller.h"
#include "app/commands.h"
#include "app/main_frame.h"
#include "collection/audio_file_util.h"
#include "editor/window/property_box.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "windows/category/controller_tree_host.h"
#include "windows/manage/indexer_box.h"
#include "windows/manage/manage_window.h"
#include "windows/results/results_list.h"
#include "windows/results/results_views.h"
#include "windows/results/table_and_cards.h"
#include "windows/search/search_box.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The program's own panes, lists and tool windows, as its factory makes them.
class ProgramPanesFactory : public FakeFactory {
public:
    using FakeFactory::FakeFactory;
    // Each editor the controller opens is a real PropertyBoxObj, so the file opened in the test
    // leaves an actual editor window that File > Exit has to close along with the others.
    std::unique_ptr<EditorBoxLink> NewEditorBox() override {
        return std::make_unique<PropertyBoxObj>();
    }
    // Search windows are built by MakeSearchBox, so OpenTextSearch in the test opens a real search
    // window.
    std::unique_ptr<SearchBoxLink> NewSearchBox(bool similar, const std::string& keywords,
                                                const SoundSignature& signature) override {
        return MakeSearchBox(similar, keywords, signature);
    }
    // The main list is bound to the results of the main pane when that pane is a
    // SinglePageResultsView, which NewResultsPane below makes; any other pane, or none yet, gives
    // the list a null results target.
    std::unique_ptr<ResultsListLink> NewMainList() override {
        auto* pane = dynamic_cast<SinglePageResultsView*>(theController->MainPane());
        return std::make_unique<ResultsListObj>(pane != nullptr ? pane->Results() : nullptr,
                                                ResultsListObj::kMyTambrel);
    }
    CategoryTreePane NewCategoryTreePane(QWidget* parent) override {
        return MakeCategoryTreePane(parent);
    }
    // The same view fills both members of the pair, one per interface; NewMainList finds it again
    // through theController->MainPane().
    ResultsPane NewResultsPane(QWidget* parent) override {
        auto* pane = new SinglePageResultsView(parent); // owned by the splitter
        return {pane, pane};
    }
};

class ExitWhileServerDown : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        // Returning early leaves controller_ null, and TearDown then skips everything but the base
        // class's teardown.
        if (IsSkipped() || HasFatalFailure())
            return;
        profile_ = std::make_unique<ScopedProfileFolder>();
        factory_ = std::make_unique<ProgramPanesFactory>(log_);
        // Manage window requests get the program's own box from MakeManageBox, so ShowManageWindow
        // opens the real Manage window.
        factory_->manageBoxes = [](IndexerBoxController& c) { return MakeManageBox(c); };
        controller_ = std::make_unique<AppController>();
        // theController must point at this controller before the frame is built, because
        // NewMainList reads theController->MainPane(); the previous value comes back in TearDown.
        previous_ = theController;
        theController = controller_.get();
        // The factory is handed over before CMainFrame is constructed, since the frame builds its
        // tree and results panes through it.
        controller_->SetToolWindowFactory(factory_.get());
        frame_ = std::make_unique<CMainFrame>(factory_.get());
        controller_->SetMainPanes(frame_->TreeLink(), frame_->PaneLink());
    }
    // The order matters: panes are unhooked from the controller before the frame that owns them is
    // destroyed, and deferred deletes are flushed after the controller goes but before the factory
    // and profile folder that the deleted windows were made from.
    void TearDown() override {
        if (controller_) {
            controller_->SetMainPanes(nullptr, nullptr);
            frame_.reset();
            theController = previous_;
            controller_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            factory_.reset();
            profile_.reset();
        }
        IndexerCatalogTest::TearDown();
    }

    // Alt plus the menu's key opens it; the wait ensures a QMenu popup is active before the item
    // keys go to it. Key_F then Key_X picks File > Exit.
    void PickByKeys(Qt::Key menu, const std::vector<Qt::Key>& keys) {
        QTest::keyClick(frame_->windowHandle(), menu, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        for (Qt::Key key : keys)
            QTest::keyClick(QApplication::activePopupWidget()->windowHandle(), key);
    }

    std::unique_ptr<ScopedProfileFolder> profile_;
    ShellLog log_;
    std::unique_ptr<ProgramPanesFactory> factory_;
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<CMainFrame> frame_;
    FakeUiSeams seams_;

private:
    AppController* previous_ = nullptr;
};

TEST_P(ExitWhileServerDown, FileExitQuitsWithoutABox) {
    SoundFileObj file;
    file.path = Wave("a.wav", 0.5);
    ASSERT_TRUE(AudioFileUtil::ReadFileInfo(file.path, file));
    file.soundClass = 1;
    file.category = "Weather";
    SoundVariantObj variant;
    variant.sampleRate = 8000;
    variant.duration = 500;
    const unsigned char points[10] = {1, 200, 10, 20, 30, 2, 190, 40, 50, 60};
    variant.SetData(points, sizeof points);
    // The file is catalogued through the controller before Startup, so the category shown below
    // already holds it.
    ASSERT_TRUE(controller_->AddCatalogFile(file, {variant}));
    controller_->Startup();
    // Category 1, "Weather", matches the soundClass and category set on the file above.
    controller_->ShowCategory(1, "Weather", {}, true);
    frame_->show();
    frame_->activateWindow();
    QApplication::setActiveWindow(frame_.get());
    // Keyboard menu selection only reaches an active window, so the frame must be active before
    // anything else is done.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    // Windows open, nothing under way in them.
    controller_->ShowManageWindow(nullptr);
    controller_->OpenTextSearch("rain");
    ASSERT_TRUE(controller_->OpenFile(file.path));
    // Opening windows may take activation; the frame is raised and reactivated so Alt+F reaches
    // its menu bar, and a failure names whichever window is active instead.
    QCoreApplication::processEvents();
    frame_->raise();
    frame_->activateWindow();
    QApplication::setActiveWindow(frame_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                         : "none");
    // Nothing has been reported yet, so any later message comes from the exit itself.
    ASSERT_TRUE(shown().empty()) << shown().front();

    // The server is lost only now, after every window is open and nothing is under way.
    LoseServer(true);
    PickByKeys(Qt::Key_F, {Qt::Key_X});
    // Exit hides the frame; the check waits for that rather than assuming it is immediate.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame_->isVisible(); }));
    EXPECT_TRUE(seams_.boxes.empty()) << seams_.boxes.front().text;
    EXPECT_TRUE(shown().empty()) << shown().front();

    // Last, as the program's globals go: the catalog closes its lost connection.
    CloseCatalog();
    // Closing the catalog after its connection is lost still reports nothing.
    EXPECT_TRUE(shown().empty()) << shown().front();
}

// Runs on PostgreSQL only, the engine with a server that can be lost.
INSTANTIATE_TEST_SUITE_P(Catalog, ExitWhileServerDown, testing::Values(Engine::PostgreSQL),
                         EngineName);

} // namespace
