// The catalog's database server goes away while the program is open and comes back: the real
// program on a PostgreSQL catalog, driven through its windows with input as the window system
// delivers it. While the server is down each action the user takes says so in one message
// box (answered as a user does, with Return), no box comes back by itself, no window hangs and
// nothing is written. Once the server is back the next search and update go on without a
// restart, and the catalog holds each file once.
//
// The environment (set by server_loss.sh): JOURNEY_SOUNDS, a folder of three sounds;
// SERVER_LOSS_POSTGRES and SERVER_LOSS_STATE, the script that halts and resumes the server
// and its cluster's state file.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "app/commands.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "app/tambrel_app.h"
#include "collection/catalog_db.h"
#include "collection/catalog_update_item.h"
#include "program/run_program.h"
#include "tests/journey/input_driver.h"
#include "windows/category/category_tree_view.h"
#include "windows/manage/indexer_box.h"
#include "windows/manage/manage_file_panes.h"
#include "windows/manage/manage_list_ctrl.h"
#include "windows/manage/manage_list_view.h"
#include "windows/manage/manage_window.h"
#include "windows/search/search_box.h"
#include "windows/search/search_view.h"
#include "windows/search/search_window.h"

namespace fs = std::filesystem;
using namespace input;

namespace {

// Returns an empty string for an unset variable, which is how main tells that the run did not come
// through server_loss.sh.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Thrown by Check and WaitOrFail and caught only in Step, so a failed check ends its own step, is
// counted, and the run goes on with the next step.
struct StepFailed {
    std::string what;
};

// Prints an ok line only on success; on failure the text travels in the exception and Step prints
// it under FAILED instead.
void Check(bool ok, const std::string& what) {
    if (!ok)
        throw StepFailed{what};
    std::printf("   ok: %s\n", what.c_str());
}

// A timeout becomes a step failure reading "timed out waiting for" plus the text; the default
// allows twenty seconds, and the update steps pass two minutes.
void WaitOrFail(const std::function<bool()>& done, const std::string& what, int ms = 20000) {
    if (!WaitUntil(done, ms))
        throw StepFailed{"timed out waiting for " + what};
}

// Every message box the program shows, read out and answered with Return on the box's own
// window, from inside the box's loop.
class BoxReader {
public:
    // A 20 ms timer polls for a shown modal box. The waits inside the handler run the event loop,
    // so the timer can fire again while a box is still being answered; answering_ keeps that
    // nested call from reading the same box a second time.
    BoxReader() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(ShownModal());
            if (box == nullptr || answering_)
                return;
            answering_ = true;
            texts.push_back(box->text().toStdString());
            std::printf("   box: %s\n", texts.back().c_str());
            // The box is made active first so the Return lands on its window and not on whatever
            // window held focus before.
            box->activateWindow();
            WaitUntil([&] { return QApplication::activeWindow() == box; }, 2000);
            // Answering the box may delete it; the QPointer turns null then, so the wait reads it
            // and not the raw pointer.
            QPointer<QMessageBox> alive(box);
            QTest::keyClick(TopWindowOf(box), Qt::Key_Return);
            WaitUntil([&] { return alive == nullptr || !alive->isVisible(); }, 2000);
            answering_ = false;
        });
        timer_.start(20);
    }
    // Texts of every box answered, in the order shown; Boxes picks out the ones a single action
    // raised by their index.
    std::vector<std::string> texts;

private:
    QTimer timer_;
    bool answering_ = false;
};

class ServerLoss {
public:
    // The folder of sounds comes from JOURNEY_SOUNDS; Sound joins a file name onto it.
    ServerLoss() : sounds_(Env("JOURNEY_SOUNDS")) {}

    // Returns the number of failed steps. The steps depend on their order: the halt comes before
    // the steps run while down, the Manage window opened while down is reused by both updates, and
    // the search window opened while down is reused by the next search.
    int Run() {
        // With no application or no main window there is nothing to drive, so the run fails at
        // once.
        frame_ = theApp != nullptr ? theApp->MainFrame() : nullptr;
        if (frame_ == nullptr) {
            std::printf("FAILED: no main window\n");
            return 1;
        }
        Step("catalogue three sounds while the server runs", [this] { CatalogueThree(); });
        Step("the server stops", [this] { Server("halt"); });
        Step("Manage MyTambrel: one message, the window opens", [this] { ManageWhileDown(); });
        Step("Start Updating MyTambrel with rows: one message, the update stops",
             [this] { UpdateWhileDown(); });
        Step("Search Now: one message, no hits", [this] { SearchWhileDown(); });
        Step("rename a category: one message, the tree and the list keep the name",
             [this] { RenameWhileDown(); });
        Step("the server starts again", [this] { Server("resume"); });
        Step("the next search finds the sounds", [this] { SearchWhileUp(); });
        Step("nothing was written while the server was down", [this] { NothingWritten(); });
        Step("the next update stores each file once", [this] { UpdateWhileUp(); });
        Step("the next rename goes through", [this] { RenameWhileUp(); });
        // On a pass the format holds no conversion and the count passed along goes unused.
        std::printf(failures_ == 0 ? "SERVER LOSS RUN PASSED\n" : "SERVER LOSS RUN FAILED: %d\n",
                    failures_);
        return failures_;
    }

private:
    // Each step begins with the main window brought forward so input goes to it; the result of
    // that wait is not checked, so the body runs even if activation takes longer than three
    // seconds.
    void Step(const std::string& name, const std::function<void()>& body) {
        std::printf("== %s\n", name.c_str());
        // Flushed so the step's heading is out before anything the body prints.
        std::fflush(stdout);
        try {
            frame_->activateWindow();
            WaitUntil([&] { return QApplication::activeWindow() == frame_; }, 3000);
            body();
        } catch (const StepFailed& failed) {
            ++failures_;
            std::printf("   FAILED: %s\n", failed.what.c_str());
        }
        std::fflush(stdout);
    }

    std::string Sound(const std::string& name) const { return sounds_ + "/" + name; }

    // Runs the script through bash as, for example, bash '<script>' halt '<state file>'; any
    // nonzero exit status fails the step.
    void Server(const char* action) {
        const std::string command = "bash '" + Env("SERVER_LOSS_POSTGRES") + "' " + action + " '" +
                                    Env("SERVER_LOSS_STATE") + "'";
        Check(std::system(command.c_str()) == 0, std::string("the server's ") + action);
    }

    // One user action: the boxes it raised, once the program has settled. A box that comes
    // back after it was answered shows here as a second one.
    std::vector<std::string> Boxes(const std::function<void()>& action) {
        // Index of the first box this action can add.
        const size_t before = boxes_.texts.size();
        action();
        // The first wait lets a box raised late by the action appear, the second waits up to five
        // seconds for no modal to be up, and the last half second catches a box that comes back
        // after it was answered.
        QTest::qWait(1500);
        WaitUntil([] { return ShownModal() == nullptr; }, 5000);
        QTest::qWait(500);
        // Example: with four texts before the action and five after, the one new text is returned.
        return {boxes_.texts.begin() + static_cast<long>(before), boxes_.texts.end()};
    }
    void OneLostMessage(const std::vector<std::string>& boxes, const std::string& action) {
        // Check throws on any other count, so the text below is read only when exactly one box
        // came up.
        Check(boxes.size() == 1,
              action + ": one message box (" + std::to_string(boxes.size()) + ")");
        Check(boxes[0].find("was lost") != std::string::npos &&
                  boxes[0].find("changed nothing") != std::string::npos,
              action + ": the message says the connection was lost and nothing changed");
    }
    void NoBox(const std::vector<std::string>& boxes, const std::string& action) {
        Check(boxes.empty(), action + ": no message box (" + std::to_string(boxes.size()) + ")");
    }

    QWidget* ToolbarButton(QAction* action) {
        // The toolbar is looked up by its object name; a missing toolbar or command fails here
        // before the button is asked for.
        auto* toolbar = frame_->findChild<QToolBar*>("0xE800");
        Check(toolbar != nullptr && action != nullptr, "the toolbar and its command");
        QWidget* button = toolbar->widgetForAction(action);
        Check(button != nullptr && button->isVisible() && button->isEnabled(),
              "the toolbar button shows, enabled");
        return button;
    }
    CatalogFrm* Manage() const {
        // Null when there is no Manage box, when it has no window, or when the window's widget is
        // not a CatalogFrm.
        auto* box = dynamic_cast<IndexerBoxObj*>(theController->ManageBox());
        return box != nullptr && box->Window() != nullptr
                   ? dynamic_cast<CatalogFrm*>(box->Window()->Widget())
                   : nullptr;
    }
    LocalFilesView* Tree() const {
        return dynamic_cast<LocalFilesView*>(theController->CategoryTree());
    }
    QTreeWidgetItem* TreeItemNamed(const QString& prefix) const {
        // The iterator walks every item, folded or not, and the first whose text starts with the
        // prefix wins, so "Weather" finds "Weather (3)".
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if ((*it)->text(0).startsWith(prefix))
                return *it;
        return nullptr;
    }
    void ShowInTree(QTreeWidgetItem* item) {
        // Every parent is expanded so the item has a visible rectangle to click on.
        for (QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
        Tree()->scrollToItem(item);
        QApplication::processEvents();
    }
    // The main list shows the category's files, `rows` of them.
    static bool ListShows(const std::string& category, int rows) {
        // Both the category the controller shows and the main list's row count must match; a
        // missing main list counts as not shown.
        return theController->ShownCategory() == category && theController->MainList() &&
               theController->MainList()->Rows().Count() == rows;
    }
    static int CatalogFiles() {
        // Gives -1 when the counts cannot be read, as while the server is down, so that case
        // differs from an empty catalog.
        int files = -1, sounds = -1;
        return theCatalogDb->GetCounts(files, sounds) ? files : -1;
    }

    void OpenManage() {
        // The stored path makes the Manage window's file pane open on the sounds folder.
        WriteProfileString(CatalogFileTreeView::kPathKey, sounds_ + "/");
        Click(ToolbarButton(frame_->Action(cmd::kManage)));
        WaitOrFail([&] { return Manage() != nullptr && Manage()->isVisible(); }, "Manage");
    }
    // The folder's files dragged into the update list.
    void AddRows() {
        // The first file is clicked, Ctrl+A selects all three, and the drag runs from the first
        // file's centre to the middle of the update table.
        CatalogFrm* manage = Manage();
        CatalogFileListCtrl& files = manage->FileListView().List();
        WaitOrFail([&] { return files.rowCount() == 3; }, "the folder's three files");
        const QPoint first = files.visualItemRect(files.item(0, 0)).center();
        FocusByClick(files.viewport(), first);
        Key(manage, Qt::Key_A, Qt::ControlModifier);
        QWidget* table = manage->ListView().Table().viewport();
        DragBetween(files.viewport(), first, table, table->rect().center());
        WaitOrFail([&] { return manage->ListView().RowCount() == 3; }, "a row for each file");
    }
    // Selects the rows' cells in one column with the mouse, types the text, Enter.
    void TypeIntoAll(int column, const std::string& text) {
        CatalogFrm* manage = Manage();
        CatalogListCtrl& table = manage->ListView().Table();
        // Each cell is scrolled into view before its rectangle is read; the first click is plain
        // and the next two hold Ctrl, so all three cells end up selected.
        for (int row = 0; row < 3; ++row) {
            table.scrollToItem(table.item(row, column));
            const QRect cell = table.visualRect(table.model()->index(row, column));
            Click(table.viewport(), cell.center(), Qt::LeftButton,
                  row == 0 ? Qt::NoModifier : Qt::ControlModifier);
        }
        // The text typed and the Return go to all three selected cells, and each row's column is
        // then read back.
        Type(manage, text);
        Key(manage, Qt::Key_Return);
        for (int row = 0; row < 3; ++row)
            Check(manage->ListView().Row(row)->GetColumnText(
                      static_cast<CatalogUpdateItem::Column>(column)) == text,
                  "row " + std::to_string(row) + " reads " + text);
    }
    void CloseManage() {
        CatalogFrm* manage = Manage();
        // Set up before the close so the question box the close raises is answered with Yes; it
        // lives until this function returns.
        ModalAnswer question([](QWidget* dialog) { PressDialogButton(dialog, "Yes"); },
                             [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
        manage->windowHandle()->close();
        // The window counts as closed once the controller no longer holds a Manage box.
        WaitOrFail([&] { return theController->ManageBox() == nullptr; }, "Manage to close");
    }

    // --- while the server runs ---------------------------------------------------------

    void CatalogueThree() {
        // Gives each of the three sounds class Effect, category Weather and description gusty,
        // which NothingWritten later expects to find unchanged.
        OpenManage();
        AddRows();
        TypeIntoAll(CatalogUpdateItem::kClass, "Effect");
        TypeIntoAll(CatalogUpdateItem::kCategory, "Weather");
        TypeIntoAll(CatalogUpdateItem::kDescription, "gusty");
        // Boxes returns once the program settles; the update may still be running, hence the
        // separate wait for its status.
        const auto boxes = Boxes([&] { Click(&Manage()->UpdateButton()); });
        WaitOrFail([&] { return Manage()->StatusText() == "Update Completed"; },
                   "\"Update Completed\"", 120000);
        NoBox(boxes, "the first update");
        Check(CatalogFiles() == 3, "the catalog holds the three files");
        CloseManage();
        // Weather chosen in the tree: the main list shows it from here on.
        QTreeWidgetItem* weather = TreeItemNamed("Weather");
        Check(weather != nullptr, "the Weather category");
        ShowInTree(weather);
        Click(Tree()->viewport(), Tree()->visualItemRect(weather).center());
        WaitOrFail([&] { return ListShows("Weather", 3); }, "the list of Weather");
    }

    // --- while the server is down ------------------------------------------------------

    void ManageWhileDown() {
        // The Manage window closed by CatalogueThree is opened afresh, now with the server halted.
        const auto boxes = Boxes([&] { Click(ToolbarButton(frame_->Action(cmd::kManage))); });
        OneLostMessage(boxes, "Manage");
        Check(Manage() != nullptr && Manage()->isVisible(), "the Manage window shows");
        Check(Manage()->isEnabled() && ShownModal() == nullptr, "and takes input, no box up");
        // The file pane still lists the folder's three files with the server down.
        WaitOrFail([&] { return Manage()->FileListView().List().rowCount() == 3; },
                   "the folder's three files listed");
    }

    void UpdateWhileDown() {
        // Adding rows reads the catalog too: at most one message for the drag.
        const auto adding = Boxes([&] { AddRows(); });
        // The drag may raise a message or not; only a second box fails here.
        Check(adding.size() <= 1, "adding rows: at most one message box");
        TypeIntoAll(CatalogUpdateItem::kClass, "Effect");
        TypeIntoAll(CatalogUpdateItem::kCategory, "Weather");
        TypeIntoAll(CatalogUpdateItem::kDescription, "calm");
        const auto boxes = Boxes([&] { Click(&Manage()->UpdateButton()); });
        // The button reads its start label again once the update has ended.
        WaitOrFail([&] { return Manage()->UpdateButton().text() == "Start Updating MyTambrel"; },
                   "the update to end");
        OneLostMessage(boxes, "Start Updating");
        const std::string status = Manage()->StatusText().toStdString();
        // rfind at position 0 tests the status for a prefix: it must begin with the stop after one
        // of three files and mention the one file not updated.
        Check(status.rfind("Update Stopped after 1 of 3 files", 0) == 0 &&
                  status.find("1 file could not be updated") != std::string::npos,
              "the update stopped at its first row, which says it was not done: " + status);
        CatalogUpdateItem* first = Manage()->ListView().Row(0);
        Check(first->state == CatalogUpdateItem::kError, "the first row shows the failure");
        // Listed while the server was down, the rows could not be read: those not reached
        // still say so.
        Check(Manage()->ListView().Row(1)->CatalogUnread() &&
                  Manage()->ListView().Row(2)->CatalogUnread(),
              "the rows not reached are as they were");
    }

    void SearchWhileDown() {
        // The search window is opened from the Tools menu and stays open for SearchWhileUp.
        Check(PickMenu(frame_, "Tools", "Search..."), "the menu's Search...");
        WaitOrFail([&] { return Search() != nullptr && Search()->Frame()->isVisible(); },
                   "the search window");
        SearchView* form = Search()->Frame()->Form();
        // Clicked only when found checked, so the box ends unchecked either way.
        if (form->CheckBox(1008) != nullptr && form->CheckBox(1008)->isChecked())
            Click(form->CheckBox(1008)); // MyTambrel only
        // The combo box's editor gets focus by a click before the search text is typed.
        FocusByClick(form->ComboBox(1005)->lineEdit());
        Type(Search()->Frame(), "gusty");
        const auto boxes = Boxes([&] { Click(form->SearchButton()); });
        WaitOrFail([&] { return !Search()->IsSearching(); }, "the search to end");
        OneLostMessage(boxes, "Search Now");
        Check(Search()->LocalList()->Rows().Count() == 0, "no hits");
        Check(form->SearchButton()->isEnabled(), "Search Now can be pressed again");
    }

    void RenameWhileDown() {
        // The rename is tried on the category chosen in CatalogueThree, which the main list still
        // shows.
        QTreeWidgetItem* item = TreeItemNamed("Weather");
        Check(item != nullptr, "the Weather category");
        const auto boxes = Boxes([&] { RenameTo(item, "Storms"); });
        OneLostMessage(boxes, "rename");
        // The tree may still be working after the box is answered, so it must settle before its
        // items are read.
        WaitOrFail([&] { return !Tree()->IsBusy(); }, "the tree");
        Check(TreeItemNamed("Storms") == nullptr, "no Storms category in the tree");
        // The full text with the count checks that the category still holds its three sounds.
        Check(TreeItemNamed("Weather (3)") != nullptr, "Weather keeps its three sounds");
        Check(ListShows("Weather", 3), "the list stays on Weather and its three sounds");
        Check(Tree()->SelectedItem() == TreeItemNamed("Weather"), "Weather stays chosen");
    }

    void RenameTo(QTreeWidgetItem* item, const std::string& name) {
        // The category is renamed through its right-click menu; the steps wait until a line editor
        // holds focus before typing.
        LocalFilesView* tree = Tree();
        ShowInTree(item);
        Check(ClickAndPick(tree->viewport(), tree->visualItemRect(item).center(), Qt::RightButton,
                           "Rename category"),
              "the menu's Rename category");
        WaitOrFail([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
                   "the name's editor");
        // Ctrl+A selects the old name so the typed name replaces it.
        Key(frame_, Qt::Key_A, Qt::ControlModifier);
        Type(frame_, name);
        Key(frame_, Qt::Key_Return);
        // A short pause lets the Return be handled before the busy flag is polled.
        QTest::qWait(200);
        WaitOrFail([&] { return !tree->IsBusy(); }, "the rename");
    }

    // --- once the server is back -------------------------------------------------------

    void NothingWritten() {
        // Read straight from the catalog after the resume: each file still has gusty from the
        // first update, not calm from the failed one, and Weather, not Storms.
        Check(CatalogFiles() == 3, "the catalog holds three files");
        for (const char* name : {"rain_light.wav", "rain_heavy.wav", "wind.wav"}) {
            SoundFileObj stored;
            Check(theCatalogDb->GetFileByPath(Sound(name), stored) &&
                      stored.description == "gusty" && stored.category == "Weather",
                  std::string(name) + " is stored as it was before the server stopped");
        }
    }

    SearchBoxObj* Search() const {
        // The last of the controller's search boxes is taken; null when none is open.
        const auto boxes = theController->SearchBoxLinks();
        return boxes.empty() ? nullptr : dynamic_cast<SearchBoxObj*>(boxes.back());
    }

    // The search text typed while the server was down is still in the form, so Search Now is only
    // pressed again.
    void SearchWhileUp() {
        Check(Search() != nullptr, "the search window is still open");
        SearchView* form = Search()->Frame()->Form();
        const auto boxes = Boxes([&] { Click(form->SearchButton()); });
        WaitOrFail([&] { return !Search()->IsSearching(); }, "the search to end");
        NoBox(boxes, "Search Now");
        Check(Search()->LocalList()->Rows().Count() == 3, "the three sounds are found");
    }

    void UpdateWhileUp() {
        // The rows typed while the server was down, with calm as description, are still in the
        // list and are sent again.
        Check(Manage() != nullptr, "Manage is still open");
        const auto boxes = Boxes([&] { Click(&Manage()->UpdateButton()); });
        WaitOrFail([&] { return Manage()->StatusText() == "Update Completed"; },
                   "\"Update Completed\"", 120000);
        NoBox(boxes, "Start Updating");
        // A count still of three after a second update of the same three files shows that none was
        // stored twice.
        Check(CatalogFiles() == 3, "the catalog still holds three files");
        for (const char* name : {"rain_light.wav", "rain_heavy.wav", "wind.wav"}) {
            SoundFileObj stored;
            Check(theCatalogDb->GetFileByPath(Sound(name), stored) && stored.description == "calm",
                  std::string(name) + " has its new description");
        }
        // Closed here so the Manage window is gone before the last rename.
        CloseManage();
    }

    void RenameWhileUp() {
        QTreeWidgetItem* item = TreeItemNamed("Weather");
        Check(item != nullptr, "the Weather category");
        const auto boxes = Boxes([&] { RenameTo(item, "Storms"); });
        NoBox(boxes, "rename");
        // The tree shows the new name with its count once the rename has gone through.
        WaitOrFail([&] { return TreeItemNamed("Storms (3)") != nullptr; }, "Storms (3)");
        Check(ListShows("Storms", 3), "the list follows to Storms, with its three sounds");
        SoundFileObj stored;
        // wind.wav stands for the three files; the catalog's category must carry the new name too.
        Check(theCatalogDb->GetFileByPath(Sound("wind.wav"), stored) && stored.category == "Storms",
              "the catalog holds the new name");
    }

    // Declared first, so it is built before the other members and its timer answers boxes for the
    // whole run.
    BoxReader boxes_;
    std::string sounds_;
    // A QPointer, so it turns null if the main window is destroyed.
    QPointer<CMainFrame> frame_;
    int failures_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    // Line buffered so each printed line comes out as soon as it is written, even into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Without the sounds folder or the state file the run cannot work, so it stops with status 2.
    if (Env("JOURNEY_SOUNDS").empty() || Env("SERVER_LOSS_STATE").empty()) {
        std::fprintf(stderr, "run through server_loss.sh\n");
        return 2;
    }
    // Held loaded so the leak checker can name the ODBC set-up library after the driver
    // manager let go.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    // Stays -1 if the callback never ran, which main reports as a program that did not start.
    int failures = -1;
    // The run sits in its own scope so the ServerLoss object, with its box reader and timer, is
    // destroyed before the program is asked to exit.
    const int status = RunTambrelProgram(argc, argv, [&failures] {
        {
            ServerLoss run;
            failures = run.Run();
        }
        // Any failed step makes the program exit with status 3.
        QCoreApplication::exit(failures == 0 ? 0 : 3);
    });
    std::printf("program exit status %d\n", status);
    if (failures < 0) {
        std::printf("SERVER LOSS FAILED: the program did not start\n");
        return 1;
    }
    // A pass needs both no failed steps and a program exit status of 0.
    return failures == 0 && status == 0 ? 0 : 1;
}
