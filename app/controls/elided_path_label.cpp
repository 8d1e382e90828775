/*
 * Keeps the shown text an elided copy of a stored full text: setting the text or any resize cuts
 * it again in the middle to the label's current width, and the tool tip carries the full text only
 * when something was cut. The size hints ask for only a dozen average characters, so the
 * surrounding layout decides the width.
 */
#include "app/controls/elided_path_label.h"

#include <QResizeEvent>
#include <algorithm>

namespace {

// What the label asks for: room for a short name; the window's other controls set its width.
constexpr int kAskedCharacters = 12;

} // namespace

ElidedPathLabel::ElidedPathLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedPathLabel::SetFullText(const QString& text) {
    full_ = text;
    Elide();
}

QSize ElidedPathLabel::sizeHint() const {
    return minimumSizeHint();
}

QSize ElidedPathLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * kAskedCharacters + margins.left() + margins.right(),
            QLabel::minimumSizeHint().height()};
}

void ElidedPathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void ElidedPathLabel::Elide() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(room, 0));
    // Setting the text only when the cut result differs avoids a repaint on each resize that
    // leaves it unchanged.
    if (shown != text())
        setText(shown);
    // An empty tool tip means none is shown while the whole text fits.
    setToolTip(shown == full_ ? QString() : full_);
}
