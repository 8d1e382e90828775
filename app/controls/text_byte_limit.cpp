#include "app/controls/text_byte_limit.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

namespace {

std::size_t Utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The character that ends at `end` (an index into text): its first unit and its size in
// UTF-8 bytes. A surrogate pair is one character; a lone surrogate becomes U+FFFD, 3 bytes.
qsizetype CharBefore(const QString& text, qsizetype end, std::size_t& bytes) {
    qsizetype start = end - 1;
    char32_t c = text.at(start).unicode();
    if (text.at(start).isLowSurrogate() && start > 0 && text.at(start - 1).isHighSurrogate()) {
        --start;
        c = 0x10000;
    } else if (text.at(start).isSurrogate()) {
        c = 0xFFFD;
    }
    bytes = Utf8Bytes(c);
    return start;
}

std::size_t BytesOf(const QString& text) {
    std::size_t bytes = 0;
    for (qsizetype end = text.size(); end > 0;) {
        std::size_t one = 0;
        end = CharBefore(text, end, one);
        bytes += one;
    }
    return bytes;
}

} // namespace

TextByteLimit::TextByteLimit(std::size_t maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State TextByteLimit::validate(QString& input, int& pos) const {
    std::size_t excess = BytesOf(input);
    if (excess <= maxBytes_)
        return Acceptable;
    excess -= maxBytes_;
    pos = std::clamp(pos, 0, int(input.size()));
    // Whole characters before the cursor, as many as it takes.
    qsizetype start = pos;
    std::size_t removed = 0;
    while (start > 0 && removed < excess) {
        std::size_t bytes = 0;
        start = CharBefore(input, start, bytes);
        removed += bytes;
    }
    input.remove(start, pos - start);
    pos = int(start);
    if (removed < excess) {
        // More than the cursor had before it: the text's end goes too.
        qsizetype end = input.size();
        while (end > 0 && removed < excess) {
            std::size_t bytes = 0;
            end = CharBefore(input, end, bytes);
            removed += bytes;
        }
        input.truncate(end);
        pos = std::min(pos, int(end));
    }
    return Acceptable;
}

void LimitTextBytes(QLineEdit& edit, std::size_t maxBytes) {
    const QValidator* old = edit.validator();
    auto* limit = new TextByteLimit(maxBytes, &edit);
    edit.setValidator(limit);
    if (old != nullptr && old->parent() == &edit)
        delete old;
    // A text already there is held to the limit like one set later (the box checks a text
    // only when it changes).
    QString text = edit.text();
    int pos = int(text.size());
    limit->validate(text, pos);
    if (text != edit.text())
        edit.setText(text);
}

void LimitTextBytes(QComboBox& combo, std::size_t maxBytes) {
    if (QLineEdit* edit = combo.lineEdit())
        LimitTextBytes(*edit, maxBytes);
}
