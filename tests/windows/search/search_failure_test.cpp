// A remote search whose server cannot be reached says why, however the search was started:
// the search window driven through input as the window system delivers it, against a port on
// which nothing listens.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "app/settings.h"
#include "app/tip_wnd.h"
#include "collection/remote/web_task_manager.h"
#include "platform/socket_errors.h"
#include "tests/collection/remote/scripted_server.h"
#include "tests/windows/search/search_catalog_fixture.h"

namespace {

class SearchFailure : public SearchBoxTest {
protected:
    // Presses and releases the left button at a point of the widget, through its window.
    static void Click(QWidget* widget, QPoint at) {
        QWidget* frame = widget->window();
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, widget->mapTo(frame, at));
        QCoreApplication::processEvents();
    }
    static void Click(QWidget* widget) { Click(widget, widget->rect().center()); }
    static void ClickTab(SearchBoxObj& box, int page) {
        auto* tabs = box.Frame()->findChild<QTabBar*>("1341");
        ASSERT_NE(tabs, nullptr);
        const int tab = box.Pane()->PageTab(page);
        ASSERT_GE(tab, 0);
        Click(tabs, tabs->tabRect(tab).center());
        ASSERT_EQ(box.Pane()->GetCurrentPage(), page);
    }
    // What the WebTambrel page shows on screen: its status box's text while the box shows.
    static std::string Shown(SearchBoxObj& box) {
        QWidget* window = box.Pane()->StatusBox(kWeb).Window();
        if (window == nullptr || !window->isVisible())
            return "(nothing shown)";
        return box.Pane()->StatusBox(kWeb).Text();
    }
};

TEST_P(SearchFailure, EveryWayOfStartingASearchShowsWhyWebTambrelFailed) {
    enum Start { kReturnInFind, kSearchNow };
    struct Way {
        const char* name;
        Start start;
        bool checkWebFirst;    // the window opens with WebTambrel unchecked; the user checks it
        bool localSearchFirst; // and searched MyTambrel alone before
        bool uncheckLocal;     // WebTambrel alone
        bool webTabInFront;    // a search before this one, and its WebTambrel tab turned to
        bool duringLocal;      // the failure is handled while the local search still runs, which
                               // lets events through from its status box (a tip) on
    };
    const Way ways[] = {
        {"Return in Find", kReturnInFind, false, false, false, false, false},
        {"Search Now", kSearchNow, false, false, false, false, false},
        {"Return in Find, during the local search", kReturnInFind, false, false, false, false,
         true},
        {"Search Now, during the local search", kSearchNow, false, false, false, false, true},
        {"Return in Find, WebTambrel just checked", kReturnInFind, true, false, false, false,
         false},
        {"Search Now, WebTambrel just checked", kSearchNow, true, false, false, false, false},
        {"Return in Find, WebTambrel checked after a search of MyTambrel alone", kReturnInFind,
         true, true, false, false, false},
        {"Return in Find, WebTambrel just checked, during the local search", kReturnInFind, true,
         false, false, false, true},
        {"Return in Find, WebTambrel alone", kReturnInFind, false, false, true, false, false},
        {"Return in Find, the WebTambrel tab in front", kReturnInFind, false, false, false, true,
         false},
        {"Search Now, the WebTambrel tab in front", kSearchNow, false, false, false, true, false},
    };
    const std::string refused = FormatSocketError(kWebServerDisplayName, 10061);
    // A failure is news, not a tip: it shows with tips turned off too.
    bool tips = false;
    TipWnd::SetShowTipsSource([&tips] { return tips; });
    struct TipsBack {
        ~TipsBack() { TipWnd::SetShowTipsSource({}); }
    } tipsBack;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        tips = way.duringLocal;
        host_ = std::make_unique<TestSearchHost>();
        host_->PointAt(ClosedPort());
        WriteProfileInt("SearchWeb", way.checkWebFirst ? 0 : 1);
        SearchBoxObj& box = host_->OpenText("");
        SearchFrm* frame = box.Frame();
        SearchView* form = frame->Form();
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        // Starts the search the way's way; `started` runs just before the last press.
        auto search = [&](const std::function<void()>& started) {
            if (way.start == kSearchNow) {
                started();
                Click(form->SearchButton());
                return;
            }
            QLineEdit* find = form->ComboBox(SearchView::kKeywordsId)->lineEdit();
            Click(find);
            QTest::keyClick(frame->windowHandle(), Qt::Key_End);
            started();
            QTest::keyClick(frame->windowHandle(), Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        QLineEdit* find = form->ComboBox(SearchView::kKeywordsId)->lineEdit();
        Click(find);
        for (char c : std::string("dog"))
            QTest::keyClick(frame->windowHandle(), c);
        ASSERT_EQ(find->text(), "dog");
        QCheckBox* web = form->CheckBox(SearchView::kWebId);
        ASSERT_EQ(web->isChecked(), !way.checkWebFirst);
        if (way.checkWebFirst) {
            if (way.localSearchFirst)
                search([] {});
            Click(web);
        }
        ASSERT_TRUE(web->isChecked());
        if (way.uncheckLocal)
            Click(form->CheckBox(SearchView::kLocalId));
        if (way.webTabInFront) {
            search([] {});
            ASSERT_TRUE(PumpUntil([&] { return WebDone(box); }));
            ClickTab(box, kWeb);
        }

        bool handledDuringLocal = false;
        search([&] {
            if (way.duringLocal)
                DuringLocalSearch(box, [&](QWidget*) {
                    handledDuringLocal = PumpUntil([&] { return WebDone(box); });
                });
        });
        EXPECT_EQ(handledDuringLocal, way.duringLocal);
        ASSERT_TRUE(PumpUntil([&] { return WebDone(box); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(box.Pane()->PageCaption(kWeb), "WebTambrel: 0 hits");
        EXPECT_EQ(box.Pane()->StatusBox(kWeb).Text(), refused);
        if (box.Pane()->GetCurrentPage() != kWeb) {
            EXPECT_EQ(box.Pane()->PageCaption(kLocal), "MyTambrel: 2 hits");
            ASSERT_NO_FATAL_FAILURE(ClickTab(box, kWeb));
        }
        EXPECT_EQ(Shown(box), refused);
    }
}

INSTANTIATE_ON_SQLITE(SearchFailure);

} // namespace
