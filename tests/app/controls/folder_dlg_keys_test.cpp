// The folder browser driven by the keyboard alone.
#include "app/controls/folder_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include "tests/support_qt/wait_until.h"

namespace fs = std::filesystem;

namespace {

// A folder under the system temp folder, named with the process id so that runs at the same time
// do not collide, holding alpha and beta; the destructor deletes it all.
class KeysFolder {
public:
    KeysFolder() {
        root = fs::temp_directory_path() / ("folder_dlg_keys_" + std::to_string(getpid()));
        fs::create_directories(root / "alpha");
        fs::create_directories(root / "beta");
    }
    ~KeysFolder() { fs::remove_all(root); }
    fs::path root;
};

// Presses keys in the browser once it runs; a browser the keys leave open is cancelled.
void PressWhenModal(std::function<void(QFileDialog&, QWindow*)> keys) {
    // A zero-delay timer fires once the event loop runs, which is inside the modal loop
    // RunFolderBrowser starts, so the active modal widget is the browser.
    QTimer::singleShot(0, [keys] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        keys(*dialog, dialog->windowHandle());
        // Closing the browser ends its modal loop, so a test whose keys went wrong still returns
        // and does not hang.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Tab reaches the folder list; arrows move the choice the status line shows and Enter
// takes that choice.
TEST(FolderBrowserKeys, ArrowsMoveTheShownChoiceAndEnterTakesIt) {
    KeysFolder temp;
    std::string shown;
    PressWhenModal([&](QFileDialog& dialog, QWindow* window) {
        auto* status = dialog.findChild<QLabel*>("folderStatus");
        ASSERT_NE(status, nullptr);
        QWidget* focus = QApplication::focusWidget();
        // Tabs until the focus is on an item view other than the sidebar, at most 20 times, so a
        // layout without such a view fails the test instead of looping forever.
        for (int i = 0; i < 20 && (!qobject_cast<QAbstractItemView*>(focus) ||
                                   focus->objectName() == "sidebar");
             ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            focus = QApplication::focusWidget();
        }
        auto* list = qobject_cast<QAbstractItemView*>(focus);
        ASSERT_NE(list, nullptr);
        // The list fills in the background; waits up to 3000 ms for the two subfolders.
        EXPECT_TRUE(WaitUntil([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 3000));
        // End moves to the last row, beta, and the status line must show that folder.
        QTest::keyClick(window, Qt::Key_End);
        const QString current = list->currentIndex().data().toString();
        EXPECT_EQ(current, "beta");
        shown = (temp.root / current.toStdString()).string();
        EXPECT_EQ(status->text().toStdString(), FolderStatusText(shown));
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    std::string folder = temp.root.string();
    // folder is both the start and the answer: it begins at the temp root and comes back as the
    // chosen folder.
    ASSERT_TRUE(RunFolderBrowser(nullptr, "Current Selection", folder));
    EXPECT_EQ(fs::path(folder), fs::path(shown));
}

// Escape chooses nothing, wherever the user had moved.
TEST(FolderBrowserKeys, EscapeKeepsTheFolder) {
    KeysFolder temp;
    PressWhenModal([&](QFileDialog& dialog, QWindow* window) {
        // Moves elsewhere first, so Escape is shown to keep the starting folder and return false.
        dialog.setDirectory(QString::fromStdString((temp.root / "alpha").string()));
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    });
    std::string folder = temp.root.string();
    EXPECT_FALSE(RunFolderBrowser(nullptr, "Current Selection", folder));
    EXPECT_EQ(folder, temp.root.string());
}

} // namespace
