#pragma once
// A user's input into a real editor window, as the window system delivers it: typing into a
// field, cutting a stretch of the waveform, the toolbar's Save.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

#include "editor/window/audio_file_frm.h"
#include "editor/window/audio_file_view.h"
#include "editor/window/property_box.h"

inline AudioFileView& View(PropertyBoxObj& box) {
    return *box.frame->View();
}

// What an editor's field shows: the text of a line edit, the current text of a combo box.
inline std::string FieldText(PropertyBoxObj& box, int id) {
    QWidget* control = View(box).Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText().toStdString();
    return "(no such field)";
}

// A click into an editor's field, everything in it selected and the text typed over it.
inline void TypeInto(PropertyBoxObj& box, int id, const std::string& text) {
    AudioFileFrm* frame = box.frame;
    QWidget* field = View(box).Control(id);
    ASSERT_NE(field, nullptr);
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                      field->mapTo(frame, QPoint(8, field->height() / 2)));
    ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(frame->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (char c : text)
        QTest::keyClick(frame->windowHandle(), c);
}

// A drag across the middle of the waveform, then Delete: the sound is shorter, and a Save
// analyses it again.
inline void Cut(PropertyBoxObj& box) {
    AudioFileFrm* frame = box.frame;
    QWidget* wave = View(box).findChild<QWidget*>("waveform");
    ASSERT_NE(wave, nullptr);
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    const int y = wave->height() / 2;
    const QPoint a = wave->mapTo(frame, QPoint(wave->width() / 4, y));
    const QPoint b = wave->mapTo(frame, QPoint(wave->width() * 3 / 4, y));
    QTest::mousePress(frame->windowHandle(), Qt::LeftButton, {}, a);
    QTest::mouseMove(frame->windowHandle(), (a + b) / 2);
    QTest::mouseMove(frame->windowHandle(), b);
    QTest::mouseRelease(frame->windowHandle(), Qt::LeftButton, {}, b);
    QTest::keyClick(frame->windowHandle(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(box.modified);
}

// The editor's Save, clicked on its toolbar.
inline void PressSave(PropertyBoxObj& box) {
    AudioFileFrm* frame = box.frame;
    auto* bar = frame->findChild<QToolBar*>("toolbar");
    ASSERT_NE(bar, nullptr);
    QWidget* button = bar->widgetForAction(frame->CommandAction(AudioFileFrm::kSave));
    ASSERT_TRUE(button != nullptr && button->isEnabled());
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(frame, button->rect().center()));
    QCoreApplication::processEvents();
}
