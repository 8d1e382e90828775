#pragma once
// A Manage window driven as the window system drives it: keys and clicks go to its window at
// the control's position, and the update runs from a click on its button.

#include "tests/windows/manage/manage_fixture.h"

#include <QHeaderView>
#include <QTest>

class ManageByInput : public ManageWindowTest {
protected:
    QWindow* Window() { return frame_->windowHandle(); }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(Window(), key, mods);
        QCoreApplication::processEvents();
    }
    void Type(const std::string& text) {
        for (char c : text)
            QTest::keyClick(Window(), c);
        QCoreApplication::processEvents();
    }
    void ClickAt(QWidget* widget, QPoint at) {
        QTest::mouseClick(Window(), Qt::LeftButton, {}, widget->mapTo(frame_.data(), at));
        QCoreApplication::processEvents();
    }
    void ClickCell(int row, int column) {
        Table().scrollTo(Table().model()->index(row, column));
        ClickAt(Table().viewport(),
                Table().visualRect(Table().model()->index(row, column)).center());
    }
    // The header as it stands: a test that needs the column in view scrolls to it first.
    void ClickHeader(int column) {
        QHeaderView* header = Table().horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        ClickAt(header->viewport(), QPoint(x, header->height() / 2));
    }
    // Clicks "Start Updating MyTambrel" and waits for the update to end.
    void ClickUpdate() {
        auto* button =
            frame_->findChild<QPushButton*>(QString::number(CatalogFrm::kUpdateButtonId));
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->text(), "Start Updating MyTambrel");
        ClickAt(button, button->rect().center());
        ASSERT_TRUE(PumpUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
    }
};
