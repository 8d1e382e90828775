// A box held to a number of UTF-8 bytes, typed and pasted into through its window.
#include "app/controls/text_byte_limit.h"
#include "app/controls/typed_text_combo.h"

#include "tests/support_qt/long_texts.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TextByteLimitTest : public ::testing::Test {
protected:
    // The window must be active and the box must have focus, because keys go to the window and
    // pasting uses the real clipboard.
    void SetUp() override {
        window.resize(300, 60);
        edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 280, 24);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
    }
    // The event loop runs after each key so the limit's reaction has happened before the text is
    // checked.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(window.windowHandle(), key, mods);
        QCoreApplication::processEvents();
    }
    std::string Text() const { return edit->text().toStdString(); }

    QWidget window;
    QLineEdit* edit = nullptr;
};

// A small limit makes the cases readable: 10 bytes.
TEST_F(TextByteLimitTest, TypedAndPastedTextStopsAtTheLimitWithoutSplittingACharacter) {
    struct Case {
        const char* name;
        const char* start;
        int cursor;         // where the caret stands; -1 the end
        int selectTo;       // selects from the cursor to here; -1 none
        const char* typed;  // typed a character at a time
        const char* pasted; // then pasted with Ctrl+V
        const char* expected;
        int expectedCursor;
    };
    // Worked bytes at a limit of 10. An e-acute is 2 bytes, so with 1 byte left it is dropped and
    // x takes the last byte. In "abc" plus a euro (6 bytes), only 4 bytes are free: two of the
    // three e-acutes fit and the euro stays after them. Selecting cde frees 3 bytes, just enough
    // for one euro. A four-byte character needs 4 free bytes; the cursor then moves to 8, because
    // the character takes two UTF-16 units.
    const Case cases[] = {
        {"typed past the end", "", -1, -1, "abcdefghijkl", nullptr, "abcdefghij", 10},
        {"an e-acute with one byte left, then a letter", "abcdefghi", -1, -1, "\xC3\xA9x", nullptr,
         "abcdefghix", 10},
        {"typed in the middle of a full box", "abcdefghij", 5, -1, "XY", nullptr, "abcdefghij", 5},
        {"pasted in the middle: what fits, the tail kept", "abc\xE2\x82\xAC", 3, -1, nullptr,
         "\xC3\xA9\xC3\xA9\xC3\xA9", "abc\xC3\xA9\xC3\xA9\xE2\x82\xAC", 5},
        {"pasted over a selection", "abcdefghij", 2, 5, nullptr, "\xE2\x82\xAC\xE2\x82\xAC",
         "ab\xE2\x82\xAC"
         "fghij",
         3},
        {"a four-byte character with three bytes left", "abcdefg", -1, -1, nullptr,
         "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E", "abcdefg", 7},
        {"a four-byte character with four bytes left", "abcdef", -1, -1, nullptr,
         "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E", "abcdef\xF0\x9D\x84\x9E", 8},
    };
    // The limit counts UTF-8 bytes, while cursor positions count UTF-16 units.
    LimitTextBytes(*edit, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText(QString::fromUtf8(c.start));
        edit->setCursorPosition(c.cursor < 0 ? int(edit->text().size()) : c.cursor);
        if (c.selectTo >= 0)
            edit->setSelection(c.cursor, c.selectTo - c.cursor);
        if (c.typed)
            TypeText(window.windowHandle(), c.typed);
        if (c.pasted) {
            QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            Press(Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(edit->cursorPosition(), c.expectedCursor);
    }
}

TEST_F(TextByteLimitTest, ATextSetByTheProgramIsCutAtItsEnd) {
    // Five euros are 15 bytes; at a limit of 10 the text is cut to three (9 bytes), because a
    // fourth would need 12.
    edit->setText(QString::fromUtf8(Repeated("\xE2\x82\xAC", 5)));
    LimitTextBytes(*edit, 10); // a text already there is held to the new limit
    EXPECT_EQ(Text(), Repeated("\xE2\x82\xAC", 3));
    for (const LongText& text : LongTexts()) {
        SCOPED_TRACE(text.name);
        // Without a number the default limit is used; each long text lists what the default limit
        // keeps and what a limit of 250 keeps.
        LimitTextBytes(*edit);
        edit->setText(QString::fromStdString(text.typed));
        EXPECT_EQ(Text(), text.kept);
        LimitTextBytes(*edit, 250);
        edit->setText(QString::fromStdString(text.typed));
        EXPECT_EQ(Text(), text.kept250);
    }
}

// Every typed-text box takes what the catalog keeps, also from its own list.
TEST_F(TextByteLimitTest, ATypedTextComboTakesWhatTheCatalogKeeps) {
    QComboBox* combo = NewTypedTextCombo(&window);
    combo->setGeometry(10, 30, 280, 24);
    combo->show();
    const LongText& text = LongTexts().at(3);
    // The list item goes in uncut; it is the text selected from the list that must come out cut.
    combo->addItem(QString::fromStdString(text.typed));
    combo->setCurrentIndex(0);
    EXPECT_EQ(combo->currentText().toStdString(), text.kept);
    combo->clearEditText();
    combo->setFocus();
    TypeText(window.windowHandle(), text.typed);
    EXPECT_EQ(combo->currentText().toStdString(), text.kept);
}

} // namespace
