#pragma once
// Texts longer than a box may take, typed as the window system delivers keys, and what the box
// keeps of each: whole characters up to a number of UTF-8 bytes.
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

inline std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct LongText {
    const char* name;
    std::string typed;   // 300 characters
    std::string kept;    // what a box of 249 bytes holds of it
    std::string kept250; // what a box of 250 bytes holds of it
};

// "é" is 2 bytes, "€" 3 and the G clef 4: a cut in bytes that split one would leave half a
// character, one in UTF-16 units would keep two or three times too much. The mixed text fills
// both limits exactly, so typing it (which goes on taking any later character that still fits)
// keeps the same as cutting it.
inline const std::vector<LongText>& LongTexts() {
    static const std::string kEuro = "\xE2\x82\xAC";
    static const std::string kMixed = kEuro + "b\xC3\xA9";
    static const std::vector<LongText> texts = {
        {"ascii", Repeated("a", 300), Repeated("a", 249), Repeated("a", 250)},
        {"e-acute", Repeated("\xC3\xA9", 300), Repeated("\xC3\xA9", 124),
         Repeated("\xC3\xA9", 125)},
        {"euro", Repeated("\xE2\x82\xAC", 300), Repeated("\xE2\x82\xAC", 83),
         Repeated("\xE2\x82\xAC", 83)},
        {"mixed", Repeated(kMixed, 100), Repeated(kMixed, 41) + kEuro,
         Repeated(kMixed, 41) + kEuro + "b"},
        {"clef", Repeated("\xF0\x9D\x84\x9E", 300), Repeated("\xF0\x9D\x84\x9E", 62),
         Repeated("\xF0\x9D\x84\x9E", 62)},
    };
    return texts;
}

// Types each character of a UTF-8 text as one key press and release on the window, carrying
// the character as the key's text (as a keyboard layout or an input method gives it).
inline void TypeText(QWindow* window, const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, n);
        const char32_t code = character.toUcs4().value(0);
        const Qt::Key key = code < 0x80 ? Qt::Key(QChar(code).toUpper().unicode()) : Qt::Key(code);
        QTest::sendKeyEvent(QTest::Click, window, key, character, Qt::NoModifier);
        i += n - 1;
    }
    QCoreApplication::processEvents();
}
