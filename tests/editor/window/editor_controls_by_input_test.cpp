// The editor's pitch slider and field, its Mix, Volume and Insert Silence dialogs, its undo
// keys and its Tab and Enter stops, pressed as the window system presses them: at the
// control's place in its top-level window.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "app/controls/icon_button.h"
#include "editor/dialogs/mix_dlg.h"
#include "editor/toolkit/host_window.h"
#include "editor/widgets/axis_bar.h"
#include "tests/editor/window/editor_window_fixture.h"

namespace {

// The middle of a slider's handle, in the slider's own coordinates.
QPoint HandleCentre(const QSlider* slider) {
    // Fills the style option the way QSlider fills it for painting, so the style reports the
    // handle where it is drawn. QSlider's own initStyleOption is protected, so the option is built
    // here.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    // Follows QSlider's rule. A horizontal slider is upside down when its inverted appearance
    // differs from right-to-left layout. A vertical one is upside down unless inverted, because
    // its minimum sits at the bottom.
    option.upsideDown = slider->orientation() == Qt::Horizontal
                            ? slider->invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider->invertedAppearance();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

void ClickAt(QWidget* widget, QPoint local) {
    ASSERT_NE(widget, nullptr);
    QWidget* top = widget->window();
    // The click is sent to the top-level QWindow at the widget's mapped position. Qt then finds
    // the widget by position and moves the focus as for a real click, instead of handing the event
    // straight to the widget.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
    // Lets the handlers queued by the click run before the caller checks anything.
    QCoreApplication::processEvents();
}

void ClickCentre(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ClickAt(widget, widget->rect().center());
}

// One notch of the wheel over a widget: positive turns it away from the user.
void Wheel(QWidget* widget, QPoint local, int delta) {
    QWidget* top = widget->window();
    const QPointF at = widget->mapTo(top, local);
    // An angle delta of ±120 eighths of a degree is one 15° notch. There is no pixel delta, no
    // button and no modifier, and the direction is not inverted.
    QWheelEvent event(at, top->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the QWindow, so Qt routes it to the widget under the point, as it does a real wheel.
    QCoreApplication::sendEvent(top->windowHandle(), &event);
    QCoreApplication::processEvents();
}

void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    // The key goes to whatever widget has the window's focus.
    QTest::keyClick(window->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
}

QPushButton* DialogButton(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    // Null when the dialog has no button box or no such button; the answer lambdas then reject.
    return buttons != nullptr ? buttons->button(which) : nullptr;
}

bool ShowDialog(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    // Keys and clicks go through the window, so the dialog must be active first. A false result
    // makes the answer reject.
    return QTest::qWaitForWindowActive(&dialog);
}

// Answers the Insert Silence dialog through its window: notes the length it offers, types
// *typed over it (left as offered while *typed is null), and presses OK.
std::function<int(QDialog&)> AnswerSilenceDialog(const char* const* typed,
                                                 std::vector<QString>* offered = nullptr) {
    // typed is read each time the dialog runs, not when the answer is made, so a test can point it
    // at new text, or at null, between runs.
    return [typed, offered](QDialog& dialog) {
        if (!ShowDialog(dialog))
            return int(QDialog::Rejected);
        // The length field is found by its object name.
        auto* edit = dialog.findChild<QLineEdit*>("1088");
        QPushButton* ok = DialogButton(dialog, QDialogButtonBox::Ok);
        if (edit == nullptr || ok == nullptr)
            return int(QDialog::Rejected);
        if (offered != nullptr)
            offered->push_back(edit->text());
        if (*typed != nullptr) {
            ClickCentre(edit);
            // Ctrl+A selects the offered text, so the typed characters replace it.
            Press(&dialog, Qt::Key_A, Qt::ControlModifier);
            for (const char* ch = *typed; *ch != 0; ++ch)
                QTest::keyClick(dialog.windowHandle(), *ch);
        }
        ClickCentre(ok);
        // The result is read after OK has been clicked, so it tells whether the dialog accepted
        // the length.
        return dialog.result();
    };
}

std::int64_t Frames(PropertyBoxObj& box) {
    return box.app.ShownTrack()->TotalFrames();
}

// The largest magnitude of the samples between two times.
float Peak(PropertyBoxObj& box, double from, double to) {
    // Peak selects from..to as a side effect, so the editor keeps that selection afterwards; the
    // Mix test relies on this.
    box.app.SetCursor(from, to - from, 0);
    float low = 0.0f, high = 0.0f;
    // MinMax gives the lowest and highest sample over the selected frames; the larger magnitude of
    // the two is the peak.
    box.app.history->MinMax(box.app.SelectionFrameCount(false), box.app.SelectionStartFrame(false),
                            -1, low, high);
    return std::max(std::fabs(low), std::fabs(high));
}

// Index 0 is an unknown key and 1 to 12 run up from A, so 4 is C.
const char* const kKeyNames[13] = {"<Unknown>", "A", "A#", "B",  "C", "C#", "D",
                                   "D#",        "E", "F",  "F#", "G", "G#"};

using EditorControlsByInput = EditorByInput;

TEST_P(EditorControlsByInput, EveryFinishedMoveOfThePitchSliderPlaysItsPitch) {
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16"));
    // The record's key is set to C and shown before the window becomes active.
    box->record.key = 4; // C
    View().ShowRecord(box->record, 0);
    ShowActive();
    auto* slider = qobject_cast<QSlider*>(View().Control(1137));
    auto* key = qobject_cast<QComboBox*>(View().Control(1116));
    auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_GE(slider->maximum(), 3);
    // The asserts that follow check that the click gave focus and left the value at 0 and the key
    // at C.
    ClickAt(slider, HandleCentre(slider)); // takes the focus, moves nothing
    ASSERT_TRUE(slider->hasFocus());
    ASSERT_EQ(slider->value(), 0);
    ASSERT_EQ(key->currentText(), "C");

    auto expectApplied = [&] {
        const int shown = slider->value();
        EXPECT_EQ(box->app.mixer->Pitch(), shown);
        EXPECT_EQ(edit->text(), QString::number(shown));
        // The shown key is the stored one moved by the shift and kept in 1..12. At shift 0: 51 %
        // 12 = 3, + 1 = 4, C. At shift 3: 54 % 12 = 6, + 1 = 7, D#. The extra + 12 and % 12 handle
        // a negative remainder: at shift −60, −9 % 12 is −9 in C++, + 12 gives 3, + 1 = 4, C.
        EXPECT_EQ(key->currentText(), kKeyNames[((4 + shown + 47) % 12 + 12) % 12 + 1]);
        // At every shift except 0 the box is in its at-pitch mode.
        EXPECT_EQ(box->openMode == PropertyBoxObj::kAtPitch, shown != 0);
    };
    // Each way a user moves a slider: keys, the wheel both ways and a click on the groove. Every
    // move must change the value and apply it.
    const struct {
        const char* name;
        std::function<void()> move;
    } moves[] = {
        {"Right", [&] { Press(&Frame(), Qt::Key_Right); }},
        {"Page Up", [&] { Press(&Frame(), Qt::Key_PageUp); }},
        {"the wheel towards the user", [&] { Wheel(slider, HandleCentre(slider), -120); }},
        {"a click on the groove at its left end",
         [&] { ClickAt(slider, QPoint(2, slider->height() / 2)); }},
        {"the wheel away from the user", [&] { Wheel(slider, HandleCentre(slider), 120); }},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        const int before = slider->value();
        m.move();
        // A move that changed nothing would let expectApplied pass without testing anything, so
        // the change itself is asserted.
        ASSERT_NE(slider->value(), before);
        expectApplied();
    }
    // Back to normal pitch by keys alone: the sound follows, and Record may start.
    for (int guard = 0; slider->value() != 0 && guard < 100; ++guard)
        Press(&Frame(), slider->value() > 0 ? Qt::Key_Left : Qt::Key_Right);
    // The loop above gives up after 100 presses; this catches a slider that never got back to 0.
    ASSERT_EQ(slider->value(), 0);
    expectApplied();
    // Record is pressed at pitch 0: no message box may appear, and the one dialog run is the
    // Record dialog.
    Click(View().Control(1305));
    // The streamed front() is evaluated only when the expectation fails, that is, only when the
    // list is not empty.
    EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
    EXPECT_EQ(dialogsRun, 1); // the Record dialog opened (and was cancelled)
}

TEST_P(EditorControlsByInput, TheMixSlidersSetTheVolumesTheyShow) {
    // A tone for half a second, then half a second of silence.
    const std::string path = Sox("half.wav", "-r 8000 -c 1 -b 16", "synth 0.5 sine 440 pad 0 0.5");
    // heard says whether the clipboard's tone must appear in the silent part once the mix is done.
    const struct {
        const char* name;
        Qt::Key clipboardKey, waveformKey; // Home: the top, 100 %; End: the bottom, 0 %
        bool heard;                        // the clipboard's tone in the silence after the mix
    } cases[] = {
        {"clipboard 100 %, waveform 0 %", Qt::Key_Home, Qt::Key_End, true},
        {"clipboard 0 %, waveform 100 %", Qt::Key_End, Qt::Key_Home, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(path);
        ShowActive();
        // The tone's own peak, above 0.5, is what a full-volume mix over silence must reproduce.
        const float tone = Peak(*box, 0.1, 0.3);
        ASSERT_GT(tone, 0.5f);
        View().WaveformHost()->setFocus();
        // Ctrl+C with the waveform focused fills the clipboard that Mix uses.
        Press(&Frame(), Qt::Key_C, Qt::ControlModifier);
        // Peak leaves 0.6–0.8 s selected, so the silence it measures is also the selection the mix
        // goes into.
        ASSERT_EQ(Peak(*box, 0.6, 0.8), 0.0f); // the part to mix over
        bool pressed = false;
        answerDialog = [&](QDialog& dialog) {
            if (!ShowDialog(dialog))
                return int(QDialog::Rejected);
            auto* clipboard = dialog.findChild<QSlider*>("1130");
            auto* waveform = dialog.findChild<QSlider*>("1131");
            QPushButton* ok = DialogButton(dialog, QDialogButtonBox::Ok);
            if (clipboard == nullptr || waveform == nullptr || ok == nullptr)
                return int(QDialog::Rejected);
            // The click on the handle only gives the slider focus; the key that follows moves it
            // to one end.
            ClickAt(clipboard, HandleCentre(clipboard));
            Press(&dialog, c.clipboardKey);
            ClickAt(waveform, HandleCentre(waveform));
            Press(&dialog, c.waveformKey);
            // The handle is drawn where the volume label says.
            pressed = (HandleCentre(clipboard).y() < clipboard->height() / 2) ==
                      (c.clipboardKey == Qt::Key_Home);
            // The handle's drawn position is checked before OK closes the dialog.
            ClickCentre(ok);
            return dialog.result();
        };
        Click(View().Control(1086));
        EXPECT_TRUE(pressed);
        // At 100 % over silence the mix must peak within 0.02 of the tone; at 0 % the silence must
        // stay exactly zero.
        const float mixed = Peak(*box, 0.6, 0.8);
        if (c.heard)
            EXPECT_NEAR(mixed, tone, 0.02f);
        else
            EXPECT_EQ(mixed, 0.0f);
        // The window is destroyed and deferred deletes are flushed, so the next round opens the
        // file in a new window.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The pixels of a slider drawn in the colour of its filled part.
int FilledPixels(QSlider* slider) {
    // Counts the pixels coloured like the palette's highlight: saturation above 60 and hue within
    // 25 degrees of it. A grey groove or background has low saturation and is not counted.
    const QImage image = slider->grab().toImage();
    const QColor fill = slider->palette().color(QPalette::Highlight);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 60 && std::abs(c.hsvHue() - fill.hsvHue()) < 25)
                ++n;
        }
    return n;
}

TEST_P(EditorControlsByInput, TheMixSlidersFillGrowsWithTheVolume) {
    Open(Tone());
    ShowActive();
    // A selection copied with Ctrl+C makes Mix possible.
    DragSelect(0.2, 0.6);
    Press(&Frame(), Qt::Key_C, Qt::ControlModifier); // Mix becomes possible
    std::vector<std::pair<int, int>> filled; // volume shown, pixels filled
    answerDialog = [&](QDialog& dialog) {
        if (!ShowDialog(dialog))
            return int(QDialog::Rejected);
        auto* slider = dialog.findChild<QSlider*>("1130");
        if (slider == nullptr)
            return int(QDialog::Rejected);
        ClickAt(slider, HandleCentre(slider));
        Press(&dialog, Qt::Key_End); // the bottom, 0 %
        auto volume = [&] {
            // The slider's value runs against the volume, so the volume is 100 minus it: after End
            // the value is 100 and the volume 0.
            auto* mix = static_cast<MixDlg*>(&dialog);
            return 100 - mix->ClipboardSliderValue();
        };
        // Five readings in all: at 0 %, after each of three rounds of three Page Ups, and at 100 %
        // after Home.
        filled.push_back({volume(), FilledPixels(slider)});
        for (int step = 0; step < 3; ++step) {
            for (int i = 0; i < 3; ++i)
                Press(&dialog, Qt::Key_PageUp);
            filled.push_back({volume(), FilledPixels(slider)});
        }
        Press(&dialog, Qt::Key_Home); // the top, 100 %
        filled.push_back({volume(), FilledPixels(slider)});
        // The answer rejects, so nothing is mixed; only the readings matter.
        return int(QDialog::Rejected);
    };
    Click(View().Control(1086));
    ASSERT_EQ(filled.size(), 5u);
    EXPECT_EQ(filled.front().first, 0);
    EXPECT_EQ(filled.back().first, 100);
    // At 0 % the fill is under a tenth of the fill at 100 %, and each reading must show both a
    // higher volume and more filled pixels than the one before.
    EXPECT_LT(filled.front().second, filled.back().second / 10); // hardly any fill at 0 %
    for (size_t i = 1; i < filled.size(); ++i) {
        SCOPED_TRACE("at " + std::to_string(filled[i].first) + " %");
        EXPECT_GT(filled[i].first, filled[i - 1].first);
        EXPECT_GT(filled[i].second, filled[i - 1].second);
    }
}

TEST_P(EditorControlsByInput, InsertSilenceOffersTheLastLengthToTheMillisecond) {
    Open(Tone()); // 8000 frames a second
    ShowActive();
    // The cursor is at 0.5 s with no selection; the silence goes in there.
    box->app.SetCursor(0.5, 0.0, 0);
    std::vector<QString> offered;
    const char* typed = "0.125";
    // typed is passed by address, so setting it to null later makes the second run accept what the
    // dialog offers.
    answerDialog = AnswerSilenceDialog(&typed, &offered);
    const std::int64_t before = Frames(*box);
    Click(View().Control(1045));
    // 0.125 s at 8000 frames a second is 1000 frames.
    EXPECT_EQ(Frames(*box), before + 1000);
    typed = nullptr; // OK on what it offers
    Click(View().Control(1045));
    ASSERT_EQ(offered.size(), 2u);
    // The second run offers the first run's length as minutes, seconds and milliseconds, and
    // accepting it inserts another 1000 frames.
    EXPECT_EQ(offered[1], "0:00.125");
    EXPECT_EQ(Frames(*box), before + 2000);
}

// A silence shorter than one sample of the sound inserts nothing: the file is not marked
// changed and no empty step waits to be undone.
TEST_P(EditorControlsByInput, ASilenceShorterThanOneSampleChangesNothing) {
    Open(Tone()); // 8000 frames a second: a sample lasts 0.125 ms
    ShowActive();
    box->app.SetCursor(0.5, 0.0, 0);
    // 0.0001 s × 8000 = 0.8 of a frame, less than one sample.
    const char* typed = "0.0001";
    answerDialog = AnswerSilenceDialog(&typed);
    const std::int64_t before = Frames(*box);
    Click(View().Control(1045));
    EXPECT_EQ(Frames(*box), before);
    // Nothing was inserted, so the file is not marked modified and no step waits on the undo list.
    EXPECT_FALSE(box->modified);
    EXPECT_FALSE(box->app.history->CanUndo());
}

TEST_P(EditorControlsByInput, CtrlShiftZRedoesAndAltBackspaceUndoes) {
    Open(Tone());
    ShowActive();
    // The drag selects 0.2–0.6 s and leaves the focus on the waveform, where the edit keys act.
    DragSelect(0.2, 0.6);
    QWidget* wave = View().WaveformHost();
    ASSERT_TRUE(wave->hasFocus());
    const std::int64_t whole = Frames(*box);
    // Delete removes the selection: whole is the length before it, cut the length after.
    Press(&Frame(), Qt::Key_Delete);
    const std::int64_t cut = Frames(*box);
    ASSERT_LT(cut, whole);
    // The steps run in order, each from the state the one before left. The third finds nothing to
    // redo, so the length stays at cut.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int64_t frames;
    } steps[] = {
        {"Alt+Backspace undoes", Qt::Key_Backspace, Qt::AltModifier, whole},
        {"Ctrl+Y redoes", Qt::Key_Y, Qt::ControlModifier, cut},
        {"Ctrl+Shift+Z with nothing to redo", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier,
         cut},
        {"Ctrl+Z undoes", Qt::Key_Z, Qt::ControlModifier, whole},
        {"Ctrl+Shift+Z redoes", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, cut},
        {"Alt+Backspace undoes again", Qt::Key_Backspace, Qt::AltModifier, whole},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Press(&Frame(), s.key, s.modifiers);
        EXPECT_EQ(Frames(*box), s.frames);
    }
    // In a text field the key is the field's own: the cut is not redone.
    ClickCentre(View().Control(1110));
    ASSERT_FALSE(wave->hasFocus());
    Press(&Frame(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Frames(*box), whole);
}

TEST_P(EditorControlsByInput, TheVolumeSliderMovedByKeysGivesTheVolumeApplied) {
    // vol 0.5 halves the tone, so its peak is near 0.5 and can be raised without clipping.
    Open(Sox("quiet.wav", "-r 8000 -c 1 -b 16", "synth 1 sine 440 vol 0.5"));
    ShowActive();
    const float before = Peak(*box, 0.1, 0.9);
    ASSERT_GT(before, 0.4f);
    int position = -1;
    QString shown;
    answerDialog = [&](QDialog& dialog) {
        if (!ShowDialog(dialog))
            return int(QDialog::Rejected);
        auto* slider = dialog.findChild<QSlider*>("1091");
        auto* edit = dialog.findChild<QLineEdit*>("1421");
        if (slider == nullptr || edit == nullptr)
            return int(QDialog::Rejected);
        ClickAt(slider, HandleCentre(slider)); // at 100 %: takes the focus, moves nothing
        for (int i = 0; i < 3; ++i)
            Press(&dialog, Qt::Key_Right);
        position = slider->value();
        shown = edit->text();
        // Return presses the dialog's default button, OK.
        Press(&dialog, Qt::Key_Return); // OK
        return dialog.result();
    };
    Click(View().Control(1044));
    // Three steps of 2.5 % above 100 %, the fraction dropped.
    EXPECT_EQ(position, 103);
    EXPECT_EQ(shown, "107");
    EXPECT_EQ(View().volumePercent, 107);
    // The peak must grow by the same factor of 1.07, within 0.002.
    EXPECT_NEAR(Peak(*box, 0.1, 0.9), before * 1.07f, 0.002f);
}

TEST_P(EditorControlsByInput, TabReachesEveryButtonThatCanBePressedAndThenTheWaveform) {
    Open(Tone());
    ShowActive();
    DragSelect(0.2, 0.6);
    Press(&Frame(), Qt::Key_C, Qt::ControlModifier); // Paste and Mix become possible too
    // From the last field, the next Tab stops are the buttons.
    ClickCentre(View().Control(1406));               // the Duration edit, the last field
    ASSERT_TRUE(View().Control(1406)->hasFocus());
    // After the fields, Tab stops at every button that can be pressed, in the row's order,
    // and then at the waveform.
    std::vector<std::string> expected;
    // Only enabled buttons are expected, in the table's order, named by their control numbers as
    // strings; the focus check compares these with object names.
    for (int i = 0; i < kEditorButtonCount; ++i)
        if (View().Button(i)->isEnabled())
            expected.push_back(std::to_string(EditorButtonTable[i].control));
    // With a selection and a filled clipboard at least 15 buttons must be enabled, so the walk
    // covers most of the row.
    ASSERT_GE(expected.size(), 15u);
    std::map<std::string, QImage> unfocused;
    // Each button is grabbed before any of them has focus, to compare with how it looks once
    // focused.
    for (const std::string& id : expected)
        unfocused[id] = View().Control(std::stoi(id))->grab().toImage();
    expected.push_back("waveform");
    for (const std::string& stop : expected) {
        SCOPED_TRACE(stop);
        Press(&Frame(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), stop);
        // The waveform has no unfocused picture in the map, so only buttons are compared.
        if (unfocused.count(stop) == 1) { // the button draws its focus
            EXPECT_NE(focus->grab().toImage(), unfocused[stop]);
        }
    }
    // Back by Shift+Tab to the Volume button; Space presses it.
    const auto volume = std::find(expected.begin(), expected.end(), "1044");
    ASSERT_NE(volume, expected.end());
    for (auto it = expected.end() - 1; it != volume; --it)
        Press(&Frame(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(View().Control(1044)->hasFocus());
    Press(&Frame(), Qt::Key_Space);
    // Space on the focused Volume button opens its dialog, the only dialog run in this test.
    EXPECT_EQ(dialogsRun, 1);
}

TEST_P(EditorControlsByInput, EnterOnASliderOrAChoiceGoesOnToTheWaveform) {
    Open(Tone());
    ShowActive();
    // Each control is given focus first, and Return on it must move the focus to the waveform.
    for (int id : {1137, 1465, 1294}) { // pitch, threshold, the checked "Effect"
        SCOPED_TRACE(id);
        QWidget* control = View().Control(id);
        // A slider is clicked on its handle, so the click cannot change its value.
        if (auto* slider = qobject_cast<QSlider*>(control))
            ClickAt(slider, HandleCentre(slider)); // takes the focus, moves nothing
        else
            ClickCentre(control);
        ASSERT_TRUE(control->hasFocus());
        Press(&Frame(), Qt::Key_Return);
        EXPECT_TRUE(View().WaveformHost()->hasFocus());
    }
    // Return must neither apply a pitch nor mark the file changed.
    EXPECT_EQ(box->app.mixer->Pitch(), 0.0);
    EXPECT_FALSE(box->modified);
}

TEST_P(EditorControlsByInput, TheWaveformReachedByTabShowsThatItHasTheFocus) {
    Open(Tone());
    ShowActive();
    QWidget* wave = View().WaveformHost();
    ClickCentre(View().Control(1406)); // the last field
    for (int guard = 0; !wave->hasFocus() && guard < 40; ++guard)
        Press(&Frame(), Qt::Key_Tab);
    // The loop above tabs at most 40 times from the last field; this stops the test if the
    // waveform was never reached.
    ASSERT_TRUE(wave->hasFocus());
    const QImage focused = wave->grab().toImage();
    // Shift+Tab takes the focus away, for a picture of the same waveform without it.
    Press(&Frame(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_FALSE(wave->hasFocus());
    const QImage left = wave->grab().toImage();
    ASSERT_EQ(focused.size(), left.size());
    // The edges of the picture change; the blinking cursor column is left out.
    const int cursor = box->app.waveform->TimeToX(box->app.waveform->cursorTime);
    int edge = 0, changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            // Only a 3-pixel band round the edge is compared, minus the cursor's column and one
            // column on either side. More than a quarter of that band must differ.
            const bool onEdge = x < 3 || y < 3 || x >= focused.width() - 3 ||
                                y >= focused.height() - 3;
            if (!onEdge || std::abs(x - cursor) <= 1)
                continue;
            ++edge;
            if (focused.pixel(x, y) != left.pixel(x, y))
                ++changed;
        }
    EXPECT_GT(changed, edge / 4) << changed << " of " << edge;
}

TEST_P(EditorControlsByInput, TheToolbarIsReachedByTabAndPressedBySpace) {
    Open(Tone());
    ShowActive();
    // After ShowActive the focus is on the waveform, the form's last stop.
    ASSERT_TRUE(View().WaveformHost()->hasFocus());
    // From the waveform, the last stop of the form, Tab goes round to the toolbar at the top;
    // "Remove" is off for a file that is not in MyTambrel.
    const struct {
        int command;
        const char* text;
    } stops[] = {{AudioFileFrm::kSave, "Save"},
                 {AudioFileFrm::kSaveAs, "Save As"},
                 {AudioFileFrm::kFields, "Hide Fields "}};
    std::map<int, QImage> unfocused;
    // Each toolbar button is grabbed before the focus reaches it.
    for (const auto& stop : stops)
        unfocused[stop.command] = ToolbarButton(stop.command)->grab().toImage();
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.text);
        Press(&Frame(), Qt::Key_Tab);
        QWidget* button = ToolbarButton(stop.command);
        EXPECT_EQ(QApplication::focusWidget(), button);
        EXPECT_NE(button->grab().toImage(), unfocused[stop.command]); // drawn with its focus
    }
    // Space presses the focused Fields button: the fields hide and the action's text changes to
    // Show Fields.
    Press(&Frame(), Qt::Key_Space);
    EXPECT_FALSE(View().Control(1110)->isVisible());
    EXPECT_EQ(Frame().CommandAction(AudioFileFrm::kFields)->text(), "Show Fields");
    Press(&Frame(), Qt::Key_Backtab, Qt::ShiftModifier);
    // One Shift+Tab goes from the Fields button back to Save As.
    ASSERT_EQ(QApplication::focusWidget(), ToolbarButton(AudioFileFrm::kSaveAs));
    Press(&Frame(), Qt::Key_Space);
    // No path was queued, so the fake records one dialog, marked as a save.
    ASSERT_EQ(seams.dialogs.size(), 1u); // the save dialog, cancelled
    EXPECT_TRUE(seams.dialogs[0].save);
    // The fields group is shown or hidden through a static call, so its visibility is put back for
    // the tests that follow.
    AudioFileView::SetGroupVisible(AudioFileView::kFieldsGroup, true);
}

TEST_P(EditorControlsByInput, ATypedPitchLeftWithoutEnterShowsThePitchThatPlays) {
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16"));
    ShowActive();
    auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
    auto* slider = qobject_cast<QSlider*>(View().Control(1137));
    ASSERT_NE(edit, nullptr);
    // Clicks the field, selects all its text and types over it, sending each character to the
    // window so it reaches the focused field.
    auto type = [&](const char* text) {
        ClickCentre(edit);
        Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
        for (const char* ch = text; *ch != 0; ++ch)
            QTest::keyClick(Window(), *ch);
    };
    type("5");
    // Return applies the typed shift of 5 semitones.
    Press(&Frame(), Qt::Key_Return);
    ASSERT_EQ(box->app.mixer->Pitch(), 5.0);
    const struct {
        const char* name;
        std::function<void()> leave;
    } leaves[] = {
        {"Tab", [&] { Press(&Frame(), Qt::Key_Tab); }},
        {"a click on another field", [&] { ClickCentre(View().Control(1110)); }},
    };
    // For each way of leaving the field after typing 7 without Return, the pitch stays 5 and both
    // the field and the slider go back to 5.
    for (const auto& l : leaves) {
        SCOPED_TRACE(l.name);
        type("7");
        l.leave();
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(box->app.mixer->Pitch(), 5.0);
        EXPECT_EQ(edit->text().toStdString(), "5");
        EXPECT_EQ(slider->value(), 5);
    }
}

// The ruler under the waveform shows the length of the sound as it plays at the typed pitch,
// and a click above one of its marks puts the cursor at the time the mark shows.
TEST_P(EditorControlsByInput, TheRulerShowsTheTimesOfTheShiftedSound) {
    // 2.75 s at 22050 a second. +12 semitones doubles the speed, giving 1.375 s; −12 halves it,
    // giving 5.5 s.
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16", "synth 2.75 sine 440"));
    ShowActive();
    auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
    auto* cursor = qobject_cast<QLineEdit*>(View().Control(1403));
    ASSERT_TRUE(edit != nullptr && cursor != nullptr);
    const CGP_MultiTrackDisplayAxis* ruler = box->app.display->timeAxis;
    for (const auto& [typed, length] : {std::pair{"12", 1.375}, std::pair{"-12", 5.5}}) {
        SCOPED_TRACE(typed);
        ClickCentre(edit);
        Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
        for (const char* ch = typed; *ch != 0; ++ch)
            QTest::keyClick(Window(), *ch);
        Press(&Frame(), Qt::Key_Return);
        // The ruler's range must follow the shifted length, and its width must stay with the
        // waveform's.
        ASSERT_NEAR(box->app.GetDuration(), length, 1e-3);
        EXPECT_NEAR(ruler->rangeEnd, length, 1e-3);
        EXPECT_EQ(ruler->width, box->app.waveform->width);

        // A click on the waveform straight above the ruler's mark of one second.
        int x = ruler->ValueToX(1.0), y = 0;
        // The ruler is held through a const pointer, and LocalToWindow converts in place, so the
        // const is cast away to call it.
        const_cast<CGP_MultiTrackDisplayAxis*>(ruler)->LocalToWindow(x, y);
        QWidget* wave = View().findChild<CGN_Wnd*>("waveform")->viewport();
        // The one-second mark must fall inside the visible waveform, or the click would not be
        // above it.
        ASSERT_GT(x, 0);
        ASSERT_LT(x, wave->width());
        // The click is a third of the way down the waveform, straight above the mark.
        QTest::mouseClick(Window(), Qt::LeftButton, {}, At(wave, QPoint(x, wave->height() / 3)));
        QCoreApplication::processEvents();
        // One pixel spans length / width seconds; the cursor may miss 1.0 s by one and a half
        // pixels.
        const double pixel = length / box->app.waveform->width;
        EXPECT_NEAR(box->app.waveform->cursorTime, 1.0, 1.5 * pixel);
        // The cursor field shows the time at the shifted speed, so it starts with 0:01.0.
        EXPECT_EQ(cursor->text().left(6).toStdString(), "0:01.0") << cursor->text().toStdString();
    }
}

// A Save or Save As at a pitch shift writes the sound as it plays: MyTambrel stores the key
// and tempo of that sound, the ones the boxes show, not those of the sound before the shift.
TEST_P(EditorControlsByInput, ASaveAtAPitchStoresTheKeyAndTempoOfTheSoundAsSaved) {
    // Each file starts at 22050 a second, 90 bpm and C. +12 doubles rate and tempo: 44100 and 180.
    // +3 gives 90 × 2^(3/12) ≈ 107.03, so 107 bpm, and D#, three semitones above C; 0 means its
    // rate is not checked. −12 halves them: 11025 and 45. A shift of 12 keeps the key at C.
    const struct {
        const char* name;
        const char* shift;
        bool saveAs;
        int rate; // of the file written
        int bpm;
        const char* key;
    } cases[] = {
        {"Save at +12", "12", false, 44100, 180, "C"},
        {"Save at +3", "3", false, 0, 107, "D#"},
        {"Save As at -12", "-12", true, 11025, 45, "C"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Sox("at" + std::to_string(++n) + ".wav", "-r 22050 -c 1 -b 16");
        // The file is catalogued and its entry given key C and 90 bpm, which Open then shows in
        // the boxes.
        Catalogue(path, false);
        SoundFileObj entry;
        ASSERT_TRUE(theCatalogDb->GetFileByPath(path, entry));
        entry.key = 4; // C
        entry.bpm = 90;
        ASSERT_TRUE(theController->UpdateCatalogFile(entry, nullptr));
        Open(path);
        ShowActive();
        auto* key = qobject_cast<QComboBox*>(View().Control(1116));
        auto* tempo = qobject_cast<QComboBox*>(View().Control(1114));
        auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
        ASSERT_TRUE(key != nullptr && tempo != nullptr && edit != nullptr);
        ASSERT_EQ(tempo->currentText().toStdString(), "90 bpm");
        ClickCentre(edit);
        // The shift is typed and applied with Return; the key and tempo boxes must then show the
        // shifted sound.
        Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
        for (const char* ch = c.shift; *ch != 0; ++ch)
            QTest::keyClick(Window(), *ch);
        Press(&Frame(), Qt::Key_Return);
        ASSERT_EQ(tempo->currentText().toStdString(), std::to_string(c.bpm) + " bpm");
        ASSERT_EQ(key->currentText().toStdString(), c.key);

        const std::string target = c.saveAs ? folder.Path("saved" + std::to_string(n) + ".wav")
                                            : path;
        seams.boxes.clear();
        // Save As is answered by a queued path. Save asks about the shift and gets Yes, which is
        // the one message box expected.
        if (c.saveAs)
            seams.paths.push_back({target, 3});
        else
            seams.answers.push_back(MessageAnswer::Yes); // the question about the shift
        Click(ToolbarButton(c.saveAs ? AudioFileFrm::kSaveAs : AudioFileFrm::kSave));
        ASSERT_EQ(seams.boxes.size(), c.saveAs ? 0u : 1u);

        SoundFileObj stored;
        // The written file's catalog entry holds the shifted tempo, the key as its index in the
        // box's list and, where given, the rate.
        ASSERT_TRUE(theCatalogDb->GetFileByPath(target, stored));
        EXPECT_EQ(stored.bpm, c.bpm);
        EXPECT_EQ(stored.key, key->findText(c.key));
        if (c.rate != 0)
            EXPECT_EQ(stored.sampleRate, c.rate);
        // The saved file is the window's file at its own pitch, showing the same key and tempo.
        EXPECT_EQ(box->app.mixer->Pitch(), 0.0);
        EXPECT_EQ(tempo->currentText().toStdString(), std::to_string(c.bpm) + " bpm");
        EXPECT_EQ(key->currentText().toStdString(), c.key);
        EXPECT_FALSE(View().FieldsChanged(box->record));
        // Save As leaves the source file's entry at 90 bpm and C.
        if (c.saveAs) {
            SoundFileObj original;
            ASSERT_TRUE(theCatalogDb->GetFileByPath(path, original));
            EXPECT_EQ(original.bpm, 90);
            EXPECT_EQ(original.key, 4);
        }
    }
}

// An Undo or Redo of a pitch shift takes the whole shift back or forth: the sound, the
// semitone controls, and the key and tempo shown for the sound as it plays.
TEST_P(EditorControlsByInput, KeyAndTempoFollowTheUndoAndRedoOfAPitchShift) {
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16"));
    // Key C and 90 bpm are shown before the window is active, as a catalog entry would be.
    box->record.key = 4; // C
    box->record.bpm = 90;
    View().ShowRecord(box->record, 0);
    ShowActive();
    auto* key = qobject_cast<QComboBox*>(View().Control(1116));
    auto* tempo = qobject_cast<QComboBox*>(View().Control(1114));
    auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
    auto* slider = qobject_cast<QSlider*>(View().Control(1137));
    ASSERT_TRUE(key != nullptr && tempo != nullptr && edit != nullptr && slider != nullptr);
    // A shift of 3 makes the key D# and the tempo 90 × 2^(3/12) ≈ 107 bpm.
    ClickCentre(edit);
    Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Window(), '3');
    Press(&Frame(), Qt::Key_Return);
    ASSERT_EQ(box->app.mixer->Pitch(), 3.0);
    ASSERT_EQ(key->currentText().toStdString(), "D#");
    ASSERT_EQ(tempo->currentText().toStdString(), "107 bpm");

    // Undo, Redo and Undo again, each by a different way in. Each must move the sound, slider,
    // field, key and tempo together.
    const struct {
        const char* name;
        std::function<void()> press;
        int shift;
        const char* key;
        const char* tempo;
    } steps[] = {
        {"the Undo button", [&] { Click(View().Control(1031)); }, 0, "C", "90 bpm"},
        {"the Redo button", [&] { Click(View().Control(1032)); }, 3, "D#", "107 bpm"},
        {"Ctrl+Z on the waveform", [&] { Press(&Frame(), Qt::Key_Z, Qt::ControlModifier); }, 0, "C",
         "90 bpm"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.press();
        EXPECT_EQ(box->app.mixer->Pitch(), s.shift);
        EXPECT_EQ(slider->value(), s.shift);
        EXPECT_EQ(edit->text(), QString::number(s.shift));
        EXPECT_EQ(key->currentText().toStdString(), s.key);
        EXPECT_EQ(tempo->currentText().toStdString(), s.tempo);
        // A Save writes the sound again at the shift it plays at.
        if (s.shift != 0)
            EXPECT_NE(box->openMode, PropertyBoxObj::kUnchanged);
    }
    // What the boxes show is what a Save stores: the file at its own pitch, key and tempo.
    SoundFileObj read = box->record;
    // After the last Undo the fields read back as the file's own key, C (4), and 90 bpm.
    View().ReadFields(read);
    EXPECT_EQ(read.key, 4);
    EXPECT_EQ(read.bpm, 90);
}

TEST_P(EditorControlsByInput, ATypedPitchThatIsNoShiftWithinTheRangeIsRefused) {
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16"));
    ShowActive();
    auto* edit = qobject_cast<QLineEdit*>(View().Control(1138));
    ASSERT_NE(edit, nullptr);
    int lowest = 0, highest = 0;
    // The refusal message is built from the mixer's own range, so the test follows whatever range
    // it reports.
    box->app.mixer->GetPitchRange(lowest, highest);
    const std::string message = "Pitch shift must be between " + std::to_string(lowest) +
                                " and " + std::to_string(highest);
    // Not-a-number values, infinities, 1e400 (beyond double's range), plain text, a number with
    // trailing text and numbers outside the range. Each must give one message box and leave pitch
    // 0, no undo step and the open mode unchanged.
    for (const char* text : {"nan", "-nan", "inf", "-inf", "1e400", "abc", "2x", "99", "-99"}) {
        SCOPED_TRACE(text);
        seams.boxes.clear();
        ClickCentre(edit);
        Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
        for (const char* ch = text; *ch != 0; ++ch)
            QTest::keyClick(Window(), *ch);
        Press(&Frame(), Qt::Key_Return);
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text, message);
        EXPECT_EQ(box->app.mixer->Pitch(), 0.0);
        EXPECT_FALSE(box->app.IsOperationAllowed(kOpUndo));
        EXPECT_EQ(box->openMode, PropertyBoxObj::kUnchanged);
    }
}

TEST_P(EditorControlsByInput, ATypedTempoBeyondAnIntIsNoTempoAndAShiftedOneNeverWraps) {
    Open(Sox("tone22.wav", "-r 22050 -c 1 -b 16"));
    ShowActive();
    auto* tempo = qobject_cast<QComboBox*>(View().Control(1114));
    auto* pitch = qobject_cast<QLineEdit*>(View().Control(1138));
    ASSERT_TRUE(tempo != nullptr && pitch != nullptr);
    // Types into the field and confirms with Return.
    auto type = [&](QLineEdit* edit, const std::string& text) {
        ClickCentre(edit);
        Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
        for (const char ch : text)
            QTest::keyClick(Window(), ch);
        Press(&Frame(), Qt::Key_Return);
    };
    // bpm is what ReadFields gives back. A trailing "bpm" and a leading + are accepted, and the
    // largest int is kept. 4294967396, which is 2^32 + 100 and would wrap to 100 in 32 bits, a
    // larger number and a negative one all give −1.
    const struct {
        const char* typed;
        int bpm; // as read back at normal pitch; -1 unknown
    } cases[] = {
        {"120 bpm", 120},         {"+90", 90},          {"2147483647", 2147483647},
        {"4294967396", -1},       {"99999999999 bpm", -1}, {"-5", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        type(tempo->lineEdit(), c.typed);
        SoundFileObj read = box->record;
        View().ReadFields(read);
        EXPECT_EQ(read.bpm, c.bpm);
    }
    // The largest tempo three semitones up: shown as large as it goes, never below zero.
    type(tempo->lineEdit(), "2147483647");
    // The largest int tempo, then a shift of 3 whose factor of about 1.19 would overflow an int.
    // The box must show the largest int and read back a positive tempo.
    type(pitch, "3");
    ASSERT_EQ(box->app.mixer->Pitch(), 3.0);
    EXPECT_EQ(tempo->currentText().toStdString(), "2147483647 bpm");
    SoundFileObj read = box->record;
    View().ReadFields(read);
    EXPECT_GT(read.bpm, 0);
}

TEST_P(EditorControlsByInput, TextTypedIntoTheListBoxesIsSavedAsTyped) {
    // Each typed text begins a longer choice of its box's list.
    const struct {
        const char* name;
        int box;
        const char* typed;
        std::function<std::string(const SoundFileObj&)> stored;
        const char* expected;
    } cases[] = {
        {"Category, beside Household", 1107, "House",
         [](const SoundFileObj& r) { return r.category; }, "House"},
        {"Sub-Category of Animals, beside Monkey", 1055, "Monk",
         [](const SoundFileObj& r) { return r.subcategory; }, "Monk"},
        {"Genre, beside Electronica", 1028, "Electro",
         [](const SoundFileObj& r) { return r.genre; }, "Electro"},
        {"Tempo, beside 120 bpm", 1114, "12",
         [](const SoundFileObj& r) { return std::to_string(r.bpm); }, "12"},
    };
    // Each case saves its own file, so one case's stored fields cannot satisfy the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tone("typed" + std::to_string(n++) + ".wav");
        Open(path);
        ShowActive();
        Click(View().Control(1294)); // Effect
        auto* category = qobject_cast<QComboBox*>(View().Control(1107));
        auto* target = qobject_cast<QComboBox*>(View().Control(c.box));
        ASSERT_NE(category, nullptr);
        ASSERT_NE(target, nullptr);
        // Animals, the first category, chosen from the list by keys: its sub-categories fill
        // the next box.
        ClickCentre(category->lineEdit());
        // Down then Up on the category's text lands on the list's first entry, Animals, which
        // fills the sub-category box.
        Press(&Frame(), Qt::Key_Down);
        Press(&Frame(), Qt::Key_Up);
        ASSERT_EQ(category->currentText(), "Animals");
        // The typed text must begin a longer entry of the target's list, so completing it to that
        // entry would show up as a wrong stored value.
        ASSERT_GE(target->findText(QString(c.typed), Qt::MatchStartsWith), 0);
        ClickCentre(target->lineEdit());
        Press(&Frame(), Qt::Key_A, Qt::ControlModifier);
        for (const char* ch = c.typed; *ch != 0; ++ch)
            QTest::keyClick(Window(), *ch);
        // Tab leaves the box, and its text must stay exactly as typed, not completed.
        Press(&Frame(), Qt::Key_Tab);
        EXPECT_FALSE(target->lineEdit()->hasFocus());
        EXPECT_EQ(target->currentText().toStdString(), c.typed);
        // Ctrl+S saves. No message box may appear, and the stored field must equal the typed text.
        Press(&Frame(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
        SoundFileObj stored;
        ASSERT_TRUE(theCatalogDb->GetFileByPath(path, stored));
        EXPECT_EQ(c.stored(stored), c.expected);
        // The window is destroyed and deferred deletes flushed before the next case opens its own
        // file.
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs with the SQLite catalog engine only; EngineName names the instance.
INSTANTIATE_TEST_SUITE_P(Catalog, EditorControlsByInput, testing::Values(Engine::SQLite),
                         EngineName);

} // namespace
