/*
 * Tests the two category-name dialogs: their captions, prompts and empty start, that OK accepts
 * and yields the typed name without surrounding spaces, that Cancel rejects, and that a name is
 * cut to whole UTF-8 characters within the catalog's byte limit whether set at once or typed key
 * by key. Each test makes its own dialog and drives it through QTest.
 */
#include "windows/category/category_dialogs.h"

#include "tests/support_qt/long_texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(CategoryDialogsTest, EachDialogAsksForANameThatStartsEmpty) {
    struct Case {
        std::unique_ptr<CategoryNameDlg> dialog;
        const char* caption;
        const char* prompt;
        const char* edit;
    };
    // Both dialogs are held through their base class, so one loop checks the behaviour they share.
    Case cases[] = {
        {std::make_unique<NewCategoryDlg>(), "New Category", "Name of the new category:", "1107"},
        {std::make_unique<NewSubCategoryDlg>(), "New Sub-category",
         "Name of the new sub-category:", "1055"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CategoryNameDlg& dialog = *c.dialog;
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.Prompt()->text(), c.prompt);
        EXPECT_EQ(dialog.NameEdit()->objectName(), c.edit);
        EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
        dialog.show();
        // The leading and trailing spaces are expected to be gone from Name.
        QTest::keyClicks(dialog.NameEdit(), "  Foley Steps ");
        QTest::mouseClick(dialog.findChild<QPushButton*>("IDOK"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Name(), "Foley Steps");
    }
}

TEST(CategoryDialogsTest, CancelRejectsAndNamesAreCutToWhatTheCatalogHolds) {
    NewCategoryDlg dialog;
    dialog.show();
    // 200 two-byte letters: the catalog keeps 249 bytes, never half a letter.
    dialog.NameEdit()->setText(QString(200, QChar(0x00E9)));
    // 200 letters are 400 bytes; 249 would split the 125th letter, so 124 letters, 248 bytes, are
    // kept.
    EXPECT_EQ(dialog.Name().size(), 248u);
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Typed past what the catalog keeps, the field stops taking characters: what it shows is the
// name that is filed.
TEST(CategoryDialogsTest, ANameTypedPastTheCatalogsLimitShowsWhatIsKept) {
    for (const LongText& text : LongTexts()) {
        SCOPED_TRACE(text.name);
        NewSubCategoryDlg dialog;
        dialog.show();
        dialog.activateWindow();
        // The window must be active with the name field focused, since TypeText sends its keys to
        // the window, not to the field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_TRUE(dialog.NameEdit()->hasFocus());
        TypeText(dialog.windowHandle(), text.typed);
        EXPECT_EQ(dialog.NameEdit()->text().toStdString(), text.kept);
        // Return is expected to accept the dialog just as OK does.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Name(), text.kept);
    }
}

} // namespace
