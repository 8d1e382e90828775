#pragma once

#include <QLabel>
#include <QString>

// A one-line label for a path or another text of any length: it never asks its window for
// more width than a few characters, and shows its text cut in the middle with "…" to the
// width it is given, the whole text in its tool tip.
class ElidedPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedPathLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString full_;
};
