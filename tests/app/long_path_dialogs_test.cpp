// Dialogs that show a path keep to the screen however long the path: the path is cut in its
// middle to the room the dialog has, its whole text in a tool tip.
#include "app/controls/elided_path_label.h"
#include "app/locate_dlg.h"
#include "app/validator_dlg.h"

#include "collection/audio_file_util.h"
#include "tests/app/indexer_stand_ins.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A folder whose path is some thousands of pixels wide: three folders of the given length
// under the base.
std::string LongFolder(const std::string& base, std::size_t length) {
    std::string folder = base + "/";
    for (char c : {'a', 'b', 'c'})
        folder += std::string(length, c) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

// The window and the control wholly on the screen, the control within the window.
void ExpectOnScreen(QWidget* window, QWidget* control) {
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->frameGeometry().width(), screen.width());
    EXPECT_LE(window->width(), screen.width());
    const QRect at(control->mapTo(window, QPoint(0, 0)), control->size());
    EXPECT_TRUE(window->rect().contains(at))
        << control->objectName().toStdString() << " lies outside its window";
}

// The label of the dialog that shows the path, whole or in its tool tip; null when none does.
QLabel* PathLabel(QWidget* dialog, const std::string& path) {
    const QString full = QString::fromStdString(path);
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == full || label->toolTip() == full)
            return label;
    return nullptr;
}

// The label shows the start and the end of the path, less than the whole, and all of it in
// its tool tip.
void ExpectElidedPath(const QLabel* label, const std::string& path) {
    ASSERT_NE(label, nullptr) << "no label shows " << path;
    const QString full = QString::fromStdString(path);
    EXPECT_EQ(label->toolTip().toStdString(), path);
    const QString shown = label->text();
    EXPECT_NE(shown.toStdString(), path);
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(full.startsWith(shown.left(1))) << shown.toStdString();
    EXPECT_TRUE(full.endsWith(shown.right(1))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
}

class LongPathDialogs : public IndexerCatalogTest {
protected:
    static void Click(QWidget* window, QWidget* button) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(window, button->rect().center()));
    }
};

TEST_P(LongPathDialogs, LocatingInALongFolderKeepsTheDialogOnTheScreen) {
    const std::string folder = LongFolder(folder_.Path("locate"), 110);
    const std::string sound = folder + "tone.wav";
    ASSERT_TRUE(RunSox("-n -r 8000 -c 1 -b 16 '" + sound + "' synth 0.2 sine 440"));

    bool seen = false;
    LocateDlg* shown = nullptr;
    LocateDlg dialog({folder_.Path("locate") + "/"}, [&](const std::string& path) {
        if (path != sound || shown == nullptr)
            return false;
        // The scan shows the folder of the file it is on: the dialog lays itself out anew.
        QApplication::processEvents();
        QLabel* label = PathLabel(shown, folder);
        ExpectElidedPath(label, folder);
        if (label != nullptr)
            ExpectOnScreen(shown, label);
        seen = true;
        return false;
    });
    shown = &dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Click(&dialog, dialog.StartButton());
    ASSERT_TRUE(seen);
    ASSERT_EQ(dialog.Rows().size(), 1u);
    QApplication::processEvents();
    for (QPushButton* button : {dialog.ContinueButton(), dialog.CancelButton()})
        ExpectOnScreen(&dialog, button);
    Click(&dialog, dialog.ContinueButton());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_P(LongPathDialogs, ValidatingAFileInALongFolderKeepsTheDialogsOnTheScreen) {
    // A catalogued path has at most 250 bytes.
    const std::string folder = LongFolder(folder_.Path("validate"), 60);
    const std::string sound = folder + "tone.wav";
    ASSERT_TRUE(RunSox("-n -r 8000 -c 1 -b 16 '" + sound + "' synth 0.2 sine 440"));
    SoundFileObj file;
    file.path = sound;
    std::vector<SoundVariantObj> variants;
    std::string error;
    ASSERT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, 0, error, nullptr, nullptr)) << error;
    ASSERT_TRUE(catalog_->AddFile(file, variants));
    std::filesystem::remove(sound);

    FakeController controller;
    ValidatorDlg dialog(nullptr, controller);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    bool asked = false;
    dialog.SetMissingFileQuestion(
        [&](const std::string& path, int& action, std::string&, std::string&) {
            asked = true;
            EXPECT_EQ(path, sound);
            QApplication::processEvents();
            ExpectElidedPath(dialog.CurrentFile(), sound);
            ExpectOnScreen(&dialog, dialog.CurrentFile());

            // The question about the file shows its path the same way.
            ValidatorActionDlg question(&dialog);
            question.SetPath(path);
            question.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&question));
            QLabel* label = PathLabel(&question, sound);
            ExpectElidedPath(label, sound);
            if (label != nullptr)
                ExpectOnScreen(&question, label);
            for (QPushButton* button : question.findChildren<QPushButton*>())
                ExpectOnScreen(&question, button);
            question.reject();
            action = Validator::kIgnoreThis;
            return true;
        });
    Click(&dialog, dialog.BeginButton());
    ASSERT_TRUE(asked);
    QApplication::processEvents();
    ExpectOnScreen(&dialog, dialog.CloseButton());
}

INSTANTIATE_ON_SQLITE(LongPathDialogs);

} // namespace
