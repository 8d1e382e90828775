// A remote search whose server cannot be reached or fails it says why, however the search was
// started and however the server is down: the search window driven through input as the
// window system delivers it, against a port on which nothing listens and against scripted
// servers that take the connection and then fail it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "app/resources.h"
#include "app/settings.h"
#include "app/tip_wnd.h"
#include "collection/remote/web_search_reply.h"
#include "collection/remote/web_task_manager.h"
#include "platform/socket_errors.h"
#include "tests/collection/db/failing_calls.h"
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

    // Opens a search window whose remote searches go to the port, searches the way's way, and
    // checks what the WebTambrel page says once the remote search has ended: its caption, the
    // text of its status box, and that the box shows on the page when the user turns to it
    // (shown: news, seen with tips turned off as well).
    void SearchTheWay(const Way& way, int port, const std::string& text, bool shown) {
        host_ = std::make_unique<TestSearchHost>();
        host_->PointAt(port);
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
        EXPECT_EQ(box.Pane()->StatusBox(kWeb).Text(), text);
        if (box.Pane()->GetCurrentPage() != kWeb) {
            EXPECT_EQ(box.Pane()->PageCaption(kLocal), "MyTambrel: 2 hits");
            ASSERT_NO_FATAL_FAILURE(ClickTab(box, kWeb));
        }
        EXPECT_EQ(Shown(box), shown ? text : "(nothing shown)");
    }

    // Tips turned on or off for one test, and back to the program's choice after it.
    bool tips_ = false;
    struct TipsSwitch {
        explicit TipsSwitch(bool& tips) {
            TipWnd::SetShowTipsSource([&tips] { return tips; });
        }
        ~TipsSwitch() { TipWnd::SetShowTipsSource({}); }
    } tipsSwitch_{tips_};
};

TEST_P(SearchFailure, EveryWayOfStartingASearchShowsWhyWebTambrelFailed) {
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
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A failure is news, not a tip: it shows with tips turned off too.
        tips_ = way.duringLocal;
        ASSERT_NO_FATAL_FAILURE(SearchTheWay(way, ClosedPort(), refused, true));
    }
}

TEST_P(SearchFailure, EveryKindOfServerThatIsDownShowsWhyWebTambrelFailed) {
    // The connection is taken, then fails: each ends in an error of its own, never in 0 hits.
    using After = ScriptedServer::After;
    const std::vector<unsigned char> empty = BuildSearchReply({}, nullptr);
    const std::vector<unsigned char> cut(empty.begin(), empty.end() - 4);
    std::unique_ptr<ScriptedServer> scripted;
    std::unique_ptr<TcpListener> backlog;
    auto serve = [&](std::vector<unsigned char> reply, After after) {
        return [&scripted, reply, after] {
            scripted = std::make_unique<ScriptedServer>(reply, after);
            return scripted->Address().port;
        };
    };
    struct Kind {
        const char* name;
        std::function<int()> port; // where the server is; keeps it alive
        int error;                 // 0: the reply is whole and holds no hits
    };
    const Kind kinds[] = {
        {"it resets the connection on the request", serve({}, After::Reset), 10054},
        {"it closes after the request", serve({}, After::Close), 14},
        {"it closes inside an empty reply", serve(cut, After::Close), 14},
        {"it never answers", serve({}, After::StaySilent), 10060},
        // A stopped server process: the kernel still takes connections into its backlog.
        {"it takes connections and never accepts them",
         [&] {
             backlog = std::make_unique<TcpListener>();
             EXPECT_EQ(backlog->Listen({0x7F000001, 0}), 0);
             return backlog->Port();
         },
         10060},
        {"it answers with no hits", serve(empty, After::Close), 0},
    };
    const Way ways[] = {
        {"Return in Find, WebTambrel checked after a search of MyTambrel alone", kReturnInFind,
         true, true, false, false, false},
        {"Search Now, the WebTambrel tab in front", kSearchNow, false, false, false, true, false},
        {"Return in Find, during the local search", kReturnInFind, false, false, false, false,
         true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string text = kind.error != 0
                                     ? FormatSocketError(kWebServerDisplayName, kind.error)
                                     : ResourceString(137);
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            tips_ = way.duringLocal;
            // No hits is a tip; a failure shows tips or not.
            const bool shown = kind.error != 0 || tips_;
            ASSERT_NO_FATAL_FAILURE(SearchTheWay(way, kind.port(), text, shown));
            host_.reset();
            scripted.reset();
            backlog.reset();
        }
    }
}

// A search of MyTambrel that the catalog could not run, or whose hits it could not read, is
// not a search that found nothing: its page says so, seen with tips turned off, beside the
// catalog's own message.
TEST_P(SearchFailure, ALocalSearchTheCatalogCouldNotRunSaysSoInsteadOfNoHits) {
    struct Case {
        const char* name;
        const char* failing; // the part of the failing call's text
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"the query", "FROM TERM", "MyTambrel", "MyTambrel could not be searched."},
        {"the hits' rows", "WHERE FILE_ID IN (", "MyTambrel", "MyTambrel could not be searched."},
        {"nothing fails", "(no such call)", "MyTambrel: 2 hits", ""},
    };
    tips_ = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown().clear();
        WriteProfileInt("SearchWeb", 0);
        host_ = std::make_unique<TestSearchHost>();
        SearchBoxObj& box = host_->OpenText("");
        SearchFrm* frame = box.Frame();
        SearchView* form = frame->Form();
        QApplication::setActiveWindow(frame);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QLineEdit* find = form->ComboBox(SearchView::kKeywordsId)->lineEdit();
        Click(find);
        for (char ch : std::string("dog"))
            QTest::keyClick(frame->windowHandle(), ch);
        {
            FailingCalls failing;
            failing.FailOnce(c.failing);
            Click(form->SearchButton());
            ASSERT_TRUE(PumpUntil([&] { return !box.IsSearching(); }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(box.Pane()->PageCaption(kLocal), c.caption);
        EXPECT_EQ(Status(box, kLocal), c.text);
        if (*c.text != '\0') {
            EXPECT_EQ(shown(), std::vector<std::string>{FailingCalls::kRefused});
            QWidget* window = box.Pane()->StatusBox(kLocal).Window();
            EXPECT_TRUE(window != nullptr && window->isVisible());
        } else {
            EXPECT_TRUE(shown().empty());
        }
    }
}

INSTANTIATE_ON_SQLITE(SearchFailure);

} // namespace
