#pragma once

#include "collection/text_cut.h"

#include <QValidator>
#include <cstddef>

class QComboBox;
class QLineEdit;

// Keeps a box's text within a number of UTF-8 bytes, as the catalog counts them, never
// splitting a character. A box's own length limit counts UTF-16 units, which lets through
// twice or three times as many bytes as the catalog keeps of accented or other letters.
// What would go beyond is what was just typed, pasted or dropped before the cursor: that much
// of it is left out, as a full box takes no more characters; a text set by the program is cut
// at its end.
class TextByteLimit final : public QValidator {
public:
    TextByteLimit(std::size_t maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;
    std::size_t MaxBytes() const { return maxBytes_; }

private:
    std::size_t maxBytes_;
};

// Gives the box a limit of maxBytes (by default what the catalog keeps of a text), in place
// of any it had; its present text is cut to it.
void LimitTextBytes(QLineEdit& edit, std::size_t maxBytes = kCatalogTextBytes);
// The same for the edit field of an editable combo box.
void LimitTextBytes(QComboBox& combo, std::size_t maxBytes = kCatalogTextBytes);
