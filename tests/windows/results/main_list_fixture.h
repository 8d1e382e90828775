#pragma once
// The main window's list of a category and the category tree on the real controller, over a
// catalog of the test's own, with search windows as the program makes them (searching
// MyTambrel only). The catalog's messages are recorded in catalogMessages.

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/settings.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "tests/app/main_list_factory.h"
#include "tests/collection/db/catalog_fixture.h"
#include "tests/windows/catalog_files_removed.h"
#include "tests/windows/results/results_test_support.h"
#include "windows/category/category_tree_view.h"
#include "windows/category/controller_tree_host.h"
#include "windows/results/results_list.h"
#include "windows/results/table_and_cards.h"
#include "windows/search/search_box.h"
#include "windows/search/search_view.h"
#include "windows/search/search_window.h"

inline std::vector<std::string> catalogMessages;

// The main list of the test, and search windows as the program makes them.
class MainListAndSearchFactory : public MainListFactory<ResultsListObj> {
public:
    MainListAndSearchFactory()
        : MainListFactory<ResultsListObj>(
              [] { return std::make_unique<ResultsListObj>(nullptr, ResultsListObj::kMyTambrel); }) {}
    std::unique_ptr<SearchBoxLink> NewSearchBox(bool similar, const std::string& keywords,
                                                const SoundSignature& signature) override {
        return MakeSearchBox(similar, keywords, signature);
    }
};

class MainListOnCatalog : public CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        catalogMessages.clear();
        previousHook = SetCatalogMessageHook([](const char* text) { catalogMessages.emplace_back(text); });
        catalog = std::make_unique<CatalogDbObj>(dsn);
        previousCatalog = theCatalogDb;
        theCatalogDb = catalog.get();
        controller = std::make_unique<AppController>();
        previousController = theController;
        theController = controller.get();
        controller->SetToolWindowFactory(&factory);
        tree.reset(LocalFilesView::Create(std::make_unique<ControllerTreeHost>(), nullptr));
        tree->resize(300, 500);
        controller->SetMainPanes(tree.get(), nullptr);
        // The search windows search MyTambrel only: no server in these tests.
        WriteProfileInt("SearchLocal", 1);
        WriteProfileInt("SearchWeb", 0);
        SearchBoxObj::SetQuietSearchMs(0);
    }
    void TearDown() override {
        if (catalog) {
            SearchBoxObj::SetQuietSearchMs(SearchBoxObj::kQuietSearchMs);
            for (SearchBoxLink* box : controller->SearchBoxLinks())
                box->Close(true);
            // Every file leaves through the controller, so that the shared counts end as they
            // began.
            RemoveEveryFileThroughController(*controller, *catalog);
            controller->ApplyCatalogChanges();
            if (wnd)
                wnd->Detach();
            wnd.reset();
            controller->SetMainPanes(nullptr, nullptr);
            tree.reset();
            theController = previousController;
            controller.reset();
            theCatalogDb = previousCatalog;
            catalog.reset();
            SetCatalogMessageHook(previousHook);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        CatalogTest::TearDown();
    }

    static std::string Path(const std::string& name) { return "/sounds/" + name; }
    // The tree and the main list in a table of its own, both shown.
    void Start() {
        controller->Startup();
        ASSERT_NE(factory.list, nullptr);
        wnd = std::make_unique<ResultsWnd>();
        wnd->resize(900, 500);
        wnd->Attach(factory.list, 9);
        wnd->ShowTabular();
        wnd->show();
        tree->expandAll();
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    // A click on the category's item, as the user chooses it.
    void Choose(const std::string& category) {
        QTreeWidgetItem* item = tree->FindItem(1, category, {});
        ASSERT_NE(item, nullptr) << category;
        tree->scrollToItem(item);
        const QPoint at = tree->viewport()->mapTo(tree.get(), tree->visualItemRect(item).center());
        QTest::mouseClick(tree->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // A press of the control as the window system delivers it.
    static void Press(QWidget* control) {
        QWidget* top = control->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          control->mapTo(top, control->rect().center()));
        QCoreApplication::processEvents();
    }
    // Tools/Search for the words, "All Variations" or "Normal Pitch Only", "Search Now".
    SearchBoxObj* Search(const std::string& words, bool allPitches) {
        controller->OpenTextSearch(words);
        auto* box = dynamic_cast<SearchBoxObj*>(controller->SearchBoxLinks().back());
        EXPECT_NE(box, nullptr);
        if (box == nullptr)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box->Frame()));
        SearchView* form = box->Frame()->Form();
        Press(form->Radio(allPitches ? 1275 : 1276));
        Press(form->SearchButton());
        return box;
    }
    std::string Label(const std::string& category) {
        QTreeWidgetItem* item = tree->FindItem(1, category, {});
        return item != nullptr ? item->text(0).toStdString() : "(no item)";
    }

    CatalogMessageHook previousHook = nullptr;
    std::unique_ptr<CatalogDbObj> catalog;
    CatalogDbObj* previousCatalog = nullptr;
    std::unique_ptr<AppController> controller;
    AppController* previousController = nullptr;
    ProfileFolder profile;
    MainListAndSearchFactory factory;
    std::unique_ptr<LocalFilesView> tree;
    std::unique_ptr<ResultsWnd> wnd;
};
