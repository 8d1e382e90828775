/*
 * Builds and runs the editor window's panel of fields, controls and buttons above the waveform,
 * and turns user input into calls on the box's app model. Each widget is placed in dialog units
 * with its group (fields, controls, buttons), and Relayout turns these into pixels, stacks the
 * visible groups and gives the rest of the height to the waveform host. Buttons, keys on the
 * waveform and Enter or focus changes in the fields all go through PressButton or the Do
 * functions, and these finish with UpdateButtons, which reads the player and mixer state back into
 * checked buttons, enabled controls and the key and tempo shown. The key and tempo fields show the
 * stored values moved by the current pitch shift, while baseKey_ and baseBpm_ keep the unshifted
 * values that are saved.
 */
#include "editor/window/audio_file_view.h"

#include "app/wait_cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "app/app_controller.h"
#include "app/controls/icon_button.h"
#include "app/controls/text_byte_limit.h"
#include "app/controls/typed_text_combo.h"
#include "app/settings.h"
#include "app/ui_seams.h"
#include "audio/general_helpers.h"
#include "collection/catalog_db.h"
#include "collection/sound_category_tree.h"
#include "collection/sound_file.h"
#include "collection/text_cut.h"
#include "editor/dialogs/fade_dlg.h"
#include "editor/dialogs/insert_silence_dlg.h"
#include "editor/dialogs/mix_dlg.h"
#include "editor/dialogs/record_dlg.h"
#include "editor/dialogs/volume_dlg.h"
#include "editor/window/audio_file_frm.h"
#include "editor/window/editor_icons.h"
#include "editor/window/property_box.h"

// One row per button, in the order of the ButtonRow enum below; the row index is what PressButton
// and buttons_ use. A row with an empty status text gets no status-bar texts in BuildButtons.
const EditorButtonRow EditorButtonTable[kEditorButtonCount] = {
    {1305, 214, kOpRecord, "Record audio", "Record"},
    {1022, 215, kOpPlay, "Play audio", "Play"},
    {1023, 216, kOpPause, "Pause playback or recording", "Pause"},
    {1024, 217, kOpStop, "Stop playback or recording", "Stop"},
    {1025, 185, kOpLoop, "Play audio in a loop", "Loop"},
    {1027, 218, kOpZoomIn, "Zoom in", "Zoom In"},
    {1029, 219, kOpZoomOut, "Zoom out", "Zoom Out"},
    {1026, 313, kOpShowMatches, "Show matching segments", "Show Matches"},
    {1037, 311, kOpSearchForward, "", "Search Forward"},
    {1038, 310, kOpSearchBackward, "", "Search Backward"},
    {1030, 188, kOpFindSimilarSounds, "Search for similar sounds", "Find similar sounds"},
    {1031, 286, kOpUndo, "Undo previous change", "Undo"},
    {1032, 287, kOpRedo, "Redo previous change", "Redo"},
    {1033, 289, kOpCut, "Delete selection and copy to clipboard", "Cut"},
    {1034, 290, kOpCopy, "Copy selection to clipboard", "Copy"},
    {1035, 291, kOpPaste, "Paste audio from clipboard", "Paste"},
    {1086, 293, kOpMix, "Add audio from clipboard", "Mix"},
    {1036, 292, kOpDelete, "Delete selection", "Delete"},
    {1044, 302, kOpVolume, "Adjust volume", "Volume"},
    {1039, 298, kOpFade, "Specify fade", "Fade In/Out"},
    {1045, 303, kOpInsertSilence, "Insert silence", "Insert Silence"},
    {1046, 294, kOpTrim, "Trim left and right of selection", "Trim"},
};

namespace {

// Indexes into EditorButtonTable and buttons_; these must stay in step with the table's row order.
enum ButtonRow {
    kRecordRow = 0,
    kPlayRow,
    kPauseRow,
    kStopRow,
    kLoopRow,
    kZoomInRow,
    kZoomOutRow,
    kMatchesRow,
    kForwardRow,
    kBackwardRow,
    kSimilarRow,
    kUndoRow,
    kRedoRow,
    kCutRow,
    kCopyRow,
    kPasteRow,
    kMixRow,
    kDeleteRow,
    kVolumeRow,
    kFadeRow,
    kSilenceRow,
    kTrimRow,
};

// Index 0 is the unknown key; indexes 1 to 12 are the stored and shown key numbers, so a combo box
// filled from this table maps its index straight to a key.
const char* const kKeyNames[13] = {"<Unknown>", "A", "A#", "B",  "C", "C#", "D",
                                   "D#",        "E", "F",  "F#", "G", "G#"};

// Shown (1-12) from stored (1-12) at a whole shift, and back.
int ShiftKey(int key, int shift) {
    // Adding 47 is the same as subtracting 1 modulo 12, which turns the 1-based key into 0-based
    // before the shift. The second %12 after adding 12 keeps a negative shift in range. Example: B
    // (4) shifted by 2 gives (4+2+47)%12 = 5, then 6, which is C#.
    return ((key + shift + 47) % 12 + 12) % 12 + 1;
}
int UnshiftKey(int shown, int shift) {
    // The inverse of ShiftKey: UnshiftKey(6, 2) gives (6-1-2)%12 = 3, then 4, back to B.
    return ((shown - 1 - shift) % 12 + 12) % 12 + 1;
}

// The whole number a typed tempo begins with ("120 bpm"); false for none or one beyond an int,
// which must not wrap round into another tempo.
bool ReadTempo(const std::string& text, int& bpm) {
    // std::from_chars does not accept a leading plus sign, so one is skipped here by hand.
    const char* first = text.c_str();
    if (*first == '+')
        ++first;
    // from_chars stops at the first non-digit, so "120 bpm" reads as 120. An empty or non-numeric
    // text gives invalid_argument, and a number too large for an int gives result_out_of_range;
    // both return false.
    return std::from_chars(first, text.c_str() + text.size(), bpm).ec == std::errc();
}

// A tempo at another pitch: any int may be typed, and its shift must not wrap round either.
int ScaledBpm(double bpm) {
    // The clamp keeps the double inside the int range before the cast, because converting an
    // out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(std::round(bpm), 0.0, static_cast<double>(INT_MAX)));
}

std::string Trimmed(const QString& text) {
    return text.trimmed().toStdString();
}

// The result is cut at 63 characters by the 64-byte buffer.
std::string Format(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Visibility of the fields, controls and buttons groups, shared by every view in the process. The
// settings are read once, on first use.
bool groupVisible[3] = {true, true, true};
bool groupsLoaded = false;
// Setting names for the two groups that can be hidden; the buttons group has none.
const char* const kGroupSettings[2] = {"EditorShowFields", "EditorShowControls"};
// The last "Correct DC offsets while recording" choice when no controller keeps it.
bool correctDcChoice = true;

} // namespace

// Strong focus lets the waveform take keys both from Tab and from a click.
EditorWaveformHost::EditorWaveformHost(AudioFileView* view, QWidget* parent)
    : CGN_Wnd(parent), view_(view) {
    setFocusPolicy(Qt::StrongFocus);
    setObjectName("waveform");
}

void EditorWaveformHost::keyPressEvent(QKeyEvent* event) {
    // The view gets the key first; only keys it does not handle fall through to the base window.
    if (view_ != nullptr && view_->WaveformKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    CGN_Wnd::keyPressEvent(event);
}

void EditorWaveformHost::PaintFocus(QPainter& painter) {
    // A plain frame: a style's focus rectangle may tint the whole picture, and the
    // waveform's colours carry meaning.
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

// The settings are read the first time any view asks. Group indexes outside 0 to 2 count as
// hidden.
bool AudioFileView::GroupVisible(int group) {
    if (!groupsLoaded) {
        groupsLoaded = true;
        groupVisible[kFieldsGroup] = GetSettingBool(kGroupSettings[0]);
        groupVisible[kControlsGroup] = GetSettingBool(kGroupSettings[1]);
    }
    return group >= 0 && group < 3 && groupVisible[group];
}

void AudioFileView::SetGroupVisible(int group, bool on) {
    // Called for its loading side effect: without it, a later first load would overwrite the value
    // set here.
    GroupVisible(group);
    // Only the two groups that have settings can be toggled; the buttons group stays visible.
    if (group < 0 || group > 1)
        return;
    groupVisible[group] = on;
    WriteSettingBool(kGroupSettings[group], on);
}

// A reference to one function-local runner shared by all views, so a caller can swap in another
// way to run the dialogs. The default runs each dialog modally with exec.
std::function<int(QDialog&)>& AudioFileView::DialogRunner() {
    static std::function<int(QDialog&)> runner = [](QDialog& dialog) { return dialog.exec(); };
    return runner;
}

AudioFileView::AudioFileView(AudioFileFrm* frame, PropertyBoxObj* box)
    : QWidget(frame), frame_(frame), box_(box) {
    // The Build functions only record positions through Place, and Relayout at the end turns them
    // into geometry. They must run before the filter loop so that their line edits and combo boxes
    // exist to be found.
    RegisterEditorIcons();
    BuildFields();
    BuildControls();
    BuildButtons();
    host_ = new EditorWaveformHost(this, this);
    // Every line edit and combo box goes through eventFilter, where Enter and focus loss are
    // handled.
    for (QWidget* child : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(child) != nullptr ||
            qobject_cast<QComboBox*>(child) != nullptr)
            child->installEventFilter(this);
    Relayout();
}

AudioFileView::~AudioFileView() = default;

void AudioFileView::Place(QWidget* widget, int group, int x, int y, int w, int h) {
    placed_.push_back({widget, group, x, y, w, h});
}

// Controls are found by their numeric id, which the Build functions set as the object name.
QWidget* AudioFileView::Control(int id) const {
    return findChild<QWidget*>(QString::number(id));
}

void AudioFileView::BuildFields() {
    auto* box = new QGroupBox("MyTambrel", this);
    box->setObjectName("1481");
    Place(box, kFieldsGroup, 2, 0, 456, 88);
    auto label = [&](const char* text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        Place(l, kFieldsGroup, x, y + 1, w, 10);
    };
    auto edit = [&](int id, const char* caption, int y) {
        label(caption, 8, y, 52);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        Place(e, kFieldsGroup, 60, y, 168, 12);
        return e;
    };
    // The File Name field is made read-only.
    fileName_ = edit(1387, "File Name:", 9);
    fileName_->setReadOnly(true);
    description_ = edit(1110, "Description:", 22);
    source_ = edit(1130, "Source:", 35);
    copyright_ = edit(1126, "Copyright:", 48);
    notes_ = edit(1292, "Notes:", 61);
    link_ = edit(1131, "Link:", 74);
    // The texts take no more than the catalog keeps, so that a save stores what is shown (the
    // combo boxes are limited by their making).
    for (QLineEdit* text : {description_, source_, copyright_, notes_, link_})
        LimitTextBytes(*text);
    auto radio = [&](int id, const char* text, int x, int w) {
        auto* r = new QRadioButton(text, this);
        r->setObjectName(QString::number(id));
        Place(r, kFieldsGroup, x, 9, w, 12);
        // A radio button also fires toggled when it turns off, and ShowRecord sets one while
        // filling_ is true; only a user's choice of a kind refills the categories.
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !filling_)
                KindChosen();
        });
        return r;
    };
    effect_ = radio(1294, "Effect", 236, 42);
    instrument_ = radio(1293, "Instrument", 282, 58);
    other_ = radio(1291, "Other", 344, 40);
    auto combo = [&](int id, const char* caption, int y, int labelX, int labelW, int x, int w,
                     bool editable) {
        label(caption, labelX, y, labelW);
        // Category, Sub-Category, Genre and Tempo take typed text; Key and Loop only offer fixed
        // choices.
        QComboBox* c = editable ? NewTypedTextCombo(this) : new QComboBox(this);
        c->setObjectName(QString::number(id));
        Place(c, kFieldsGroup, x, y, w, 12);
        return c;
    };
    category_ = combo(1107, "Category:", 22, 234, 60, 296, 158, true);
    subcategory_ = combo(1055, "Sub-Category:", 35, 234, 60, 296, 158, true);
    genre_ = combo(1028, "Genre:", 48, 234, 60, 296, 158, true);
    // Key's item index equals the key number, because its items come from kKeyNames in order.
    key_ = combo(1116, "Key:", 61, 234, 24, 260, 64, false);
    tempo_ = combo(1114, "Tempo:", 61, 330, 32, 364, 72, true);
    loop_ = combo(1306, "Loop:", 74, 234, 24, 260, 64, false);
    pitchVariations_ = new QCheckBox("Pitch variations", this);
    pitchVariations_->setObjectName("1358");
    Place(pitchVariations_, kFieldsGroup, 330, 74, 110, 12);
    for (const char* k : kKeyNames)
        key_->addItem(k);
    tempo_->addItem("<Unknown>");
    // Thirteen preset tempos from 50 to 170 bpm after "<Unknown>".
    for (int bpm = 50; bpm <= 170; bpm += 10)
        tempo_->addItem(QString::fromStdString(Format("%d bpm", bpm)));
    loop_->addItem("Yes");
    loop_->addItem("No");
    for (int i = 0; i < theSoundCategoryTree.GenreCount(); ++i)
        genre_->addItem(QString::fromStdString(theSoundCategoryTree.GenreName(i)));
    // activated fires only on a user's choice, so the subcategories are refilled then, with the
    // typed category, and are left alone while a record is being shown.
    connect(category_, &QComboBox::activated, this, [this] {
        if (!filling_)
            FillSubcategories(SoundClass(), Trimmed(category_->currentText()), "");
    });
    connect(key_, &QComboBox::activated, this, [this] { KeyOrTempoChosen(); });
    connect(tempo_, &QComboBox::activated, this, [this] { KeyOrTempoChosen(); });
    // A typed tempo counts as it is typed: Enter, leaving the field or closing the window
    // must all see it, and only a chosen item emits activated.
    connect(tempo_, &QComboBox::editTextChanged, this, [this] {
        if (!filling_)
            KeyOrTempoChosen();
    });
}

void AudioFileView::BuildControls() {
    auto frameBox = [&](int id, const char* title, int x, int w) {
        auto* b = new QGroupBox(title, this);
        b->setObjectName(QString::number(id));
        Place(b, kControlsGroup, x, 0, w, 37);
    };
    frameBox(1485, "Pitch", 2, 158);
    frameBox(1486, "Matches", 162, 100);
    frameBox(1490, "Selection", 264, 194);
    semitoneSlider_ = new QSlider(Qt::Horizontal, this);
    semitoneSlider_->setObjectName("1137");
    Place(semitoneSlider_, kControlsGroup, 8, 10, 96, 12);
    lowLabel_ = new QLabel(this);
    lowLabel_->setObjectName("1134");
    Place(lowLabel_, kControlsGroup, 8, 24, 30, 9);
    highLabel_ = new QLabel(this);
    highLabel_->setObjectName("1135");
    highLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(highLabel_, kControlsGroup, 74, 24, 30, 9);
    semitoneEdit_ = new QLineEdit("0", this);
    semitoneEdit_->setObjectName("1138");
    Place(semitoneEdit_, kControlsGroup, 110, 10, 36, 12);
    auto* unit = new QLabel("semitones", this);
    Place(unit, kControlsGroup, 110, 24, 48, 9);
    // Every move that ends applies the pitch: a drag when released; a key, a wheel turn, a
    // page step or a click on the groove at once. The slider shows only pitches that play.
    connect(semitoneSlider_, &QSlider::sliderReleased, this,
            [this] { ApplyPitch(semitoneSlider_->value()); });
    // A drag would fire SliderMove on every step; those are skipped while the handle is held, and
    // sliderReleased applies the end value instead. The comparison with lastShift_ keeps a move
    // back to the current pitch from resampling again.
    connect(semitoneSlider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove && semitoneSlider_->isSliderDown())
            return;
        if (semitoneSlider_->sliderPosition() != lastShift_)
            ApplyPitch(semitoneSlider_->sliderPosition());
    });
    thresholdSlider_ = new QSlider(Qt::Horizontal, this);
    thresholdSlider_->setObjectName("1465");
    thresholdSlider_->setRange(0, 100);
    Place(thresholdSlider_, kControlsGroup, 168, 10, 88, 12);
    thresholdText_ = new QLabel(this);
    thresholdText_->setObjectName("1466");
    Place(thresholdText_, kControlsGroup, 168, 24, 88, 9);
    connect(thresholdSlider_, &QSlider::valueChanged, this, [this](int v) { ThresholdMoved(v); });
    // Each entry pairs a selection field with the member that receives the new line edit.
    struct Edit {
        int id;
        const char* caption;
        int x;
        QLineEdit** field;
    };
    for (const Edit& e :
         {Edit{1404, "Start", 270, &startEdit_}, Edit{1405, "End", 316, &endEdit_},
          Edit{1403, "Cursor", 362, &cursorEdit_}, Edit{1406, "Duration", 408, &durationEdit_}}) {
        auto* l = new QLabel(e.caption, this);
        Place(l, kControlsGroup, e.x, 10, 44, 9);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(e.id));
        Place(edit, kControlsGroup, e.x, 20, 44, 12);
        *e.field = edit;
    }
}

void AudioFileView::BuildButtons() {
    for (int i = 0; i < kEditorButtonCount; ++i) {
        const EditorButtonRow& row = EditorButtonTable[i];
        auto* button = new IconButton(this);
        button->setObjectName(QString::number(row.control));
        button->SetIcon(row.icon);
        button->setToolTip(row.label);
        // Reached by Tab and pressed by Space; a click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        // For example, the two search rows have empty status texts.
        if (row.status[0] != '\0')
            button->SetStatusTexts(row.status, "For Help, press F1",
                                   frame_ != nullptr ? frame_->statusBar() : nullptr);
        // Only Play, Loop, Record and Show Matches keep a pressed look; UpdateButtons sets their
        // checked state from the player.
        if (i == kPlayRow || i == kLoopRow || i == kRecordRow || i == kMatchesRow)
            button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, i] { PressButton(i); });
        buttons_[i] = button;
        // The buttons are spread evenly over 206 dialog units: row 3 sits at 2 + 618/10 = 63.
        Place(button, kButtonsGroup, 2 + (i * 206) / 10, 1, 19, 16);
    }
}

// Uses the same rounding as Relayout so that the size it asks for is exactly what the layout
// fills.
QSize AudioFileView::minimumSizeHint() const {
    // Every control of the shown groups whole, and a waveform a few lines high below them.
    const QFontMetrics metrics(font());
    const int cw = std::max(metrics.averageCharWidth(), 1);
    const int ch = std::max(metrics.height(), 1);
    // Dialog units are a quarter of the average character width across and an eighth of the line
    // height down, rounded to the nearest pixel. At cw 7, the right edge 460 gives (460*7+2)/4 =
    // 805 pixels.
    auto px = [&](int du) { return (du * cw + 2) / 4; };
    auto py = [&](int du) { return (du * ch + 4) / 8; };
    int right = 0;
    for (const Placed& p : placed_)
        if (GroupVisible(p.group))
            right = std::max(right, px(p.x + p.w + 4));
    // The two-unit top margin, which Relayout also leaves.
    int bottom = py(2);
    for (int g = 0; g < 3; ++g)
        if (GroupVisible(g))
            bottom += py(kGroupHeights[g]);
    return {right, bottom + py(kMinWaveformHeight)};
}

void AudioFileView::Relayout() {
    const QFontMetrics metrics(font());
    const int cw = std::max(metrics.averageCharWidth(), 1);
    const int ch = std::max(metrics.height(), 1);
    auto px = [&](int du) { return (du * cw + 2) / 4; };
    auto py = [&](int du) { return (du * ch + 4) / 8; };
    // Hidden or shown groups change what the window can shrink to.
    updateGeometry();
    // Each group's top is recorded even when it is hidden, so hidden widgets still index a valid
    // entry.
    int top[3] = {0, 0, 0};
    int y = py(2);
    for (int g = 0; g < 3; ++g) {
        top[g] = y;
        if (GroupVisible(g))
            y += py(kGroupHeights[g]);
    }
    for (const Placed& p : placed_) {
        const bool on = GroupVisible(p.group);
        p.widget->setVisible(on);
        if (on)
            p.widget->setGeometry(px(p.x), top[p.group] + py(p.y), px(p.w), py(p.h));
    }
    // Clamped so a window shorter than the controls gives the host a zero height, not a negative
    // one.
    host_->setGeometry(0, y, width(), std::max(height() - y, 0));
}

void AudioFileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void AudioFileView::paintEvent(QPaintEvent*) {
    // The etched line along the top.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width(), 1);
}

bool AudioFileView::Allowed(int op) const {
    // With no box, every operation is refused and every button is disabled.
    return box_ != nullptr && box_->app.IsOperationAllowed(op);
}

void AudioFileView::UpdateButtons(bool focusWaveform) {
    // UpdateButtons takes box_ as set; without a player, every button is disabled.
    PropertyBoxApp& app = box_->app;
    if (app.player != nullptr) {
        for (int i = 0; i < kEditorButtonCount; ++i)
            buttons_[i]->setEnabled(Allowed(EditorButtonTable[i].op));
        // A paused recording outranks paused play or loop in choosing the Pause icon.
        const int pauseIcon = app.pausedRecord ? 319 : app.pausedPlay || app.pausedLoop ? 318 : 216;
        buttons_[kPauseRow]->SetIcon(pauseIcon);
        const int state = app.PlayerState();
        const bool looping = app.player->IsLooping();
        // Play and Loop share the playing state; the player's looping flag decides which of the
        // two looks pressed.
        buttons_[kPlayRow]->setChecked(state == CAI_AudioPlayer::kPlaying && !looping);
        buttons_[kLoopRow]->setChecked(state == CAI_AudioPlayer::kPlaying && looping);
        buttons_[kRecordRow]->setChecked(state == CAI_AudioPlayer::kRecording);
        buttons_[kMatchesRow]->setChecked(app.matchMode);
        const bool idle = state == CAI_AudioPlayer::kIdle;
        // Pitch and threshold can change only while nothing plays or records.
        semitoneSlider_->setEnabled(idle);
        semitoneEdit_->setEnabled(idle);
        thresholdSlider_->setEnabled(idle);
        // The pitch changed under the controls (an Undo or Redo of a shift): they, and the
        // key and tempo shown for it, follow the sound.
        if (app.mixer != nullptr && app.mixer->Pitch() != lastShift_) {
            lastShift_ = app.mixer->Pitch();
            // The slider holds whole semitones, while the edit shows the exact shift, which may be
            // fractional.
            const int whole = static_cast<int>(std::lround(lastShift_));
            semitoneSlider_->setValue(whole);
            semitoneEdit_->setText(QString::number(lastShift_));
            ShowPitchOf(whole);
        }
        TooltipsForPause();
    } else {
        for (IconButton* button : buttons_)
            button->setEnabled(false);
    }
    if (frame_ != nullptr)
        frame_->UpdateCommandState();
    if (focusWaveform)
        host_->setFocus();
}

void AudioFileView::TooltipsForPause() {
    const PropertyBoxApp& app = box_->app;
    // The checks run in order, so a paused recording's text wins if more than one flag is set.
    const char* tip = "Pause";
    if (app.pausedPlay)
        tip = "Resume play";
    if (app.pausedLoop)
        tip = "Resume loop";
    if (app.pausedRecord)
        tip = "Resume recording";
    buttons_[kPauseRow]->setToolTip(tip);
}

void AudioFileView::SetFileName(const std::string& path) {
    fileName_->setText(QString::fromStdString(path));
}

int AudioFileView::SoundClass() const {
    // Effect (1) is the answer when neither other button is checked.
    return instrument_->isChecked() ? 2 : other_->isChecked() ? 3 : 1;
}

void AudioFileView::FillCategories(int soundClass, const std::string& category,
                                   const std::string& subcategory) {
    category_->clear();
    for (int i = 0; i < theSoundCategoryTree.CategoryCount(soundClass); ++i)
        category_->addItem(
            QString::fromStdString(theSoundCategoryTree.CategoryName(soundClass, i)));
    // The typed text is set first so that a category missing from the tree still shows; an exact
    // match then also selects the item.
    category_->setEditText(QString::fromStdString(category));
    const int at = category_->findText(QString::fromStdString(category));
    if (at >= 0)
        category_->setCurrentIndex(at);
    FillSubcategories(soundClass, category, subcategory);
}

void AudioFileView::FillSubcategories(int soundClass, const std::string& category,
                                      const std::string& subcategory) {
    subcategory_->clear();
    // A category the tree does not know gives a negative index and an empty list; the typed
    // subcategory is still shown.
    const int index = theSoundCategoryTree.CategoryIndex(soundClass, category);
    if (index >= 0)
        for (int i = 0; i < theSoundCategoryTree.SubcategoryCount(soundClass, index); ++i)
            subcategory_->addItem(
                QString::fromStdString(theSoundCategoryTree.SubcategoryName(soundClass, index, i)));
    const int at = subcategory_->findText(QString::fromStdString(subcategory));
    if (at >= 0)
        subcategory_->setCurrentIndex(at);
    // Set after the selection so the text shown is the record's own, even where no item matches
    // it.
    subcategory_->setEditText(QString::fromStdString(subcategory));
}

void AudioFileView::KindChosen() {
    FillCategories(SoundClass(), "", "");
}

int AudioFileView::SoundRows() const {
    return box_->StoredSoundRows(box_->record.path);
}

void AudioFileView::ShowRecord(const SoundFileObj& record, int semitones) {
    // filling_ keeps the toggled and editTextChanged handlers from treating these changes as the
    // user's.
    filling_ = true;
    description_->setText(QString::fromStdString(record.description));
    source_->setText(QString::fromStdString(record.source));
    copyright_->setText(QString::fromStdString(record.copyright));
    notes_->setText(QString::fromStdString(record.notes));
    link_->setText(QString::fromStdString(record.link));
    (record.soundClass == 2   ? instrument_
     : record.soundClass == 3 ? other_
                              : effect_)
        ->setChecked(true);
    FillCategories(record.soundClass, record.category, record.subcategory);
    genre_->setEditText(QString::fromStdString(record.genre));
    baseKey_ = record.key;
    baseBpm_ = record.bpm;
    // Stored keys outside 1 to 12 show as "<Unknown>"; valid ones are shown moved by the current
    // shift.
    key_->setCurrentIndex(record.key >= 1 && record.key <= 12 ? ShiftKey(record.key, semitones)
                                                              : 0);
    if (record.bpm > 0)
        tempo_->setEditText(QString::fromStdString(Format(
            "%d bpm", ScaledBpm(record.bpm * HalftonesToRatio(semitones)))));
    else
        tempo_->setCurrentIndex(0), tempo_->setEditText("<Unknown>");
    loop_->setCurrentIndex(record.loop == 1 ? 0 : 1);
    // More than one stored row for the file means the file was kept at several pitches.
    pitchVariations_->setChecked(SoundRows() > 1);
    filling_ = false;
}

void AudioFileView::ReadFields(SoundFileObj& record) const {
    record.description = Trimmed(description_->text());
    record.source = Trimmed(source_->text());
    record.copyright = Trimmed(copyright_->text());
    record.notes = Trimmed(notes_->text());
    record.link = Trimmed(link_->text());
    record.soundClass = SoundClass();
    record.category = Trimmed(category_->currentText());
    record.subcategory = Trimmed(subcategory_->currentText());
    std::string genre = Trimmed(genre_->currentText());
    // The comparison ignores case, so a typed "Unknown" in any case saves as no genre.
    const QString folded = QString::fromStdString(genre).toLower();
    if (folded == "<unknown>" || folded == "unknown")
        genre.clear();
    record.genre = genre;
    // Saves the unshifted key; 13 is what is stored when "<Unknown>" is chosen. The tempo is
    // likewise the unshifted base, or -1 when there is none.
    record.key = key_->currentIndex() <= 0 ? 13 : baseKey_;
    record.bpm = baseBpm_ > 0 ? baseBpm_ : -1;
    // Item 0 "Yes" stores 1, "No" stores 2.
    record.loop = loop_->currentIndex() == 0 ? 1 : 2;
}

// Unlike ReadFields, this takes the key and tempo as shown at the current pitch, not the base
// ones.
void AudioFileView::ReadShownKeyAndTempo(SoundFileObj& record) const {
    record.key = key_->currentIndex() <= 0 ? 13 : key_->currentIndex();
    int bpm = 0;
    record.bpm = ReadTempo(Trimmed(tempo_->currentText()), bpm) && bpm > 0 ? bpm : -1;
}

// The stored text is passed through QString so it is converted the same way the fields convert
// their text. It is then cut to what the catalog keeps and trimmed, as a field would show it.
std::string AudioFileView::ShownText(const std::string& stored) {
    const std::string shown = QString::fromStdString(stored).toStdString();
    return Trimmed(QString::fromStdString(CutText(shown, kCatalogTextBytes)));
}

bool AudioFileView::FieldsChanged(const SoundFileObj& record) const {
    // A text of the record that shows otherwise than it is stored (a file's tag may be longer
    // than the catalog keeps, in another encoding or end in blanks) is no change of the user's.
    SoundFileObj shown = record;
    for (std::string* text : shown.CatalogTexts())
        *text = ShownText(*text);
    SoundFileObj fields = record;
    ReadFields(fields);
    // Any text, kind, category, key, tempo or loop difference counts as a change before the
    // pitch-variations box is looked at.
    if (!fields.IsEqual(shown))
        return true;
    // As the window last read it: the close question must not need a server that is gone.
    const int rows = box_->KnownSoundRows(box_->record.path);
    const bool checked = pitchVariations_->isChecked();
    // A row count of zero or less never counts as a change, whatever the box shows.
    return (rows == 1 && checked) || (rows > 1 && !checked);
}

bool AudioFileView::PitchVariationsChecked() const {
    return pitchVariations_->isChecked();
}

void AudioFileView::SetPitchVariationsChecked(bool checked) {
    pitchVariations_->setChecked(checked);
}

double AudioFileView::SliderShift() const {
    return semitoneSlider_->value();
}

void AudioFileView::KeyOrTempoChosen() {
    // The key and tempo shown are moved by the slider's shift; reversing that shift gives the base
    // values that ReadFields saves.
    const int shift = semitoneSlider_->value();
    const int shown = key_->currentIndex();
    baseKey_ = shown <= 0 ? 13 : UnshiftKey(shown, shift);
    int bpm = 0;
    const std::string text = Trimmed(tempo_->currentText());
    if (ReadTempo(text, bpm) && bpm > 0) {
        const PropertyBoxApp& app = box_->app;
        // The mixer's actual rate ratio is used when it has one, so the base tempo matches what
        // plays. Example: 132 bpm shown at a ratio of 1.1 gives a base of 120.
        const double ratio = app.mixer != nullptr && app.mixer->RateForPitch(0) > 0
                                 ? static_cast<double>(app.mixer->rate) / app.mixer->RateForPitch(0)
                                 : HalftonesToRatio(shift);
        baseBpm_ = ScaledBpm(bpm / ratio);
    } else {
        baseBpm_ = -1;
    }
}

void AudioFileView::SetUpControls() {
    PropertyBoxApp& app = box_->app;
    if (app.mixer != nullptr) {
        int lowest = 0, highest = 0;
        app.mixer->GetPitchRange(lowest, highest);
        semitoneSlider_->setRange(lowest, highest);
        lowLabel_->setText(QString::fromStdString(Format("%d", lowest)));
        // A positive upper bound is written with its plus sign, for example "+12".
        highLabel_->setText(QString::fromStdString(Format(highest > 0 ? "+%d" : "%d", highest)));
        lastShift_ = app.mixer->Pitch();
        semitoneSlider_->setValue(static_cast<int>(std::lround(lastShift_)));
        semitoneEdit_->setText(QString::number(semitoneSlider_->value()));
    }
    thresholdSlider_->setValue(app.matchThreshold);
    // Called directly as well, because setValue emits no valueChanged when the value is unchanged;
    // this way the label and the model always get the threshold.
    ThresholdMoved(app.matchThreshold);
    UpdateButtons(false);
}

void AudioFileView::ThresholdMoved(int value) {
    thresholdText_->setText(QString::fromStdString(Format("Threshold: %d", value)));
    box_->app.SetMatchThreshold(value);
}

void AudioFileView::ApplyPitch(double shift) {
    PropertyBoxApp& app = box_->app;
    if (app.mixer == nullptr)
        return;
    WaitCursor wait;
    // The slider takes the nearest whole semitone of a fractional shift, as do the key and tempo
    // shown.
    const int whole = static_cast<int>(std::lround(shift));
    semitoneEdit_->setText(QString::number(shift));
    semitoneSlider_->setValue(whole);
    app.SetPitch(shift);
    // lastShift_ is read back from the mixer, not from the request, so later comparisons use the
    // pitch that actually plays.
    lastShift_ = app.mixer->Pitch();
    ShowPitchOf(whole);
    UpdateButtons(false);
}

void AudioFileView::ShowPitchOf(int whole) {
    const PropertyBoxApp& app = box_->app;
    filling_ = true;
    if (baseKey_ >= 1 && baseKey_ <= 12)
        key_->setCurrentIndex(ShiftKey(baseKey_, whole));
    // The shown tempo follows the mixer's rate ratio rather than HalftonesToRatio, so it matches
    // KeyOrTempoChosen's reverse step.
    if (baseBpm_ > 0 && app.mixer->RateForPitch(0) > 0)
        tempo_->setEditText(QString::fromStdString(Format(
            "%d bpm", ScaledBpm(static_cast<double>(baseBpm_) * app.mixer->rate /
                                app.mixer->RateForPitch(0)))));
    filling_ = false;
    // openMode moves between unchanged and at-pitch as the whole shift leaves or returns to zero;
    // other modes are left as they are.
    if (box_->openMode == PropertyBoxObj::kUnchanged && whole != 0)
        box_->openMode = PropertyBoxObj::kAtPitch;
    else if (box_->openMode == PropertyBoxObj::kAtPitch && whole == 0)
        box_->openMode = PropertyBoxObj::kUnchanged;
}

void AudioFileView::SetSemitones(int semitones) {
    ApplyPitch(semitones);
}

void AudioFileView::SemitoneEntered() {
    PropertyBoxApp& app = box_->app;
    if (app.mixer == nullptr)
        return;
    int lowest = 0, highest = 0;
    app.mixer->GetPitchRange(lowest, highest);
    bool ok = false;
    const double shift = semitoneEdit_->text().trimmed().toDouble(&ok);
    // "nan" reads as a number, but lies within no range.
    if (!ok || !std::isfinite(shift) || shift < lowest || shift > highest) {
        ShowMessageBox(frame_,
                       "Pitch shift must be between " + std::to_string(lowest) + " and " +
                           std::to_string(highest),
                       {}, MessageButtons::Ok, MessageIcon::Exclamation);
        return;
    }
    ApplyPitch(shift);
}

void AudioFileView::SelectionEditLeft(QLineEdit* edit) {
    PropertyBoxApp& app = box_->app;
    if (app.waveform == nullptr)
        return;
    const std::string text = Trimmed(edit->text());
    // An empty or unreadable time counts as negative and only restores the shown values through
    // UpdateInfo.
    const double typed = text.empty() ? -1.0 : ParseTimeString(text);
    if (typed >= 0.0) {
        const double duration = app.GetDuration();
        // Times past the end are clamped to the file's duration.
        const double t = std::min(typed, duration);
        // The waveform may hold its selection ends in either order; they are sorted first.
        const double start = std::min(app.waveform->selectionStart, app.waveform->selectionEnd);
        const double end = std::max(app.waveform->selectionStart, app.waveform->selectionEnd);
        const double cursor = app.waveform->cursorTime;
        auto select = [&](double from, double to) {
            app.SetCursor(from, to - from, 0);
            // The cursor stays where it was, inside the new selection.
            app.waveform->SetCursor(std::clamp(cursor, from, std::max(from, to)), 0);
            app.UpdateInfo();
        };
        if (edit == startEdit_) {
            // A start typed past the end leaves an empty selection at the new start, as an end
            // typed at or before the start does at the new end.
            if (t > end)
                select(t, t);
            else
                select(t, end);
        } else if (edit == endEdit_) {
            if (t <= start)
                select(t, t);
            else
                select(start, t);
        } else if (edit == durationEdit_) {
            // Duration keeps the start and sets the length. Example: start 2 s, typed 5 s in a 4 s
            // file gives 2 to 4 s.
            select(start, std::min(start + t, duration));
        } else if (edit == cursorEdit_) {
            // The cursor field moves only the cursor and leaves the selection as it is, then shows
            // the clamped time to 3 decimals.
            app.waveform->SetCursor(t, 2);
            cursorEdit_->setText(QString::fromStdString(FormatSeconds(t, 3)));
            app.UpdateInfo();
        }
    } else {
        app.UpdateInfo();
    }
    UpdateButtons(false);
}

bool AudioFileView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed in every filtered field. Outside the semitone edit it moves the focus
        // to the waveform, and the FocusOut that follows applies a typed selection time.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == semitoneEdit_)
                SemitoneEntered();
            else
                host_->setFocus();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        for (QLineEdit* edit : {startEdit_, endEdit_, cursorEdit_, durationEdit_})
            if (watched == edit)
                SelectionEditLeft(edit);
        // Only Enter applies a typed shift: left without it, the edit shows again the pitch
        // that plays. A message box over the window leaves the typing as it was.
        if (watched == semitoneEdit_ &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            semitoneEdit_->setText(QString::number(lastShift_));
    }
    // Every other event goes on as usual, so the fields still get their typing.
    return QWidget::eventFilter(watched, event);
}

void AudioFileView::keyPressEvent(QKeyEvent* event) {
    // Enter on a control that has no use for it (a slider, a choice, a button) goes on to the
    // waveform, as it does from the fields.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        host_->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AudioFileView::AfterEdit() {
    // Every sample edit marks the record modified and gives the focus back to the waveform.
    box_->SetModified(true);
    UpdateButtons(true);
}

void AudioFileView::DoPaste() {
    PropertyBoxApp& app = box_->app;
    // The clipboard is resampled only when it holds audio at a rate other than the file's.
    const bool resample = theSampleClipboard != nullptr && theSampleClipboard[0] != nullptr &&
                          app.mixer != nullptr && theSampleClipboard[0]->rate != app.mixer->rate;
    if (frame_ != nullptr)
        frame_->HideTip();
    {
        WaitCursor wait;
        app.Paste(resample);
    }
    AfterEdit();
}

void AudioFileView::DoMix() {
    PropertyBoxApp& app = box_->app;
    MixDlg dialog(frame_);
    dialog.SetSliderValues(GetProfileInt("EditorMixSourceVol", 50),
                           GetProfileInt("EditorMixDestinationVol", 50));
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return;
    // The settings keep the sliders' values; a slider's value is 100 minus its volume.
    WriteProfileInt("EditorMixSourceVol", dialog.ClipboardSliderValue());
    WriteProfileInt("EditorMixDestinationVol", dialog.WaveformSliderValue());
    // Example: a clipboard slider at 30 gives a source level of 70 percent.
    const int source = 100 - dialog.ClipboardSliderValue();
    const int target = 100 - dialog.WaveformSliderValue();
    const bool resample = theSampleClipboard != nullptr && theSampleClipboard[0] != nullptr &&
                          app.mixer != nullptr && theSampleClipboard[0]->rate != app.mixer->rate;
    {
        WaitCursor wait;
        app.Mix(resample, source, target);
    }
    AfterEdit();
}

void AudioFileView::DoVolume() {
    PropertyBoxApp& app = box_->app;
    if (app.history == nullptr)
        return;
    float peak = 0.0f;
    // With no selection, the whole file is measured.
    const std::int64_t length = app.SelectionFrameCount(true),
                       start = app.SelectionStartFrame(true);
    float low = 0.0f, high = 0.0f;
    app.history->MinMax(length, start, -1, low, high);
    peak = std::max(std::fabs(low), std::fabs(high));
    // A fully silent range is refused before the dialog opens.
    if (peak == 0.0f) {
        ShowMessageBox(frame_, "Please select non-silent audio data", "Cannot Change Volume",
                       MessageButtons::Ok, MessageIcon::Exclamation);
        return;
    }
    VolumeDlg dialog(peak, frame_);
    dialog.SetPercent(volumePercent);
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return;
    volumePercent = dialog.Percent();
    {
        WaitCursor wait;
        // The dialog's percent becomes a gain: 150 gives 1.5.
        app.AdjustVolume(volumePercent / 100.0);
    }
    AfterEdit();
}

void AudioFileView::DoFade() {
    FadeDlg dialog(frame_);
    dialog.SetLevels(fadeStart, fadeEnd);
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return;
    fadeStart = dialog.StartLevel();
    fadeEnd = dialog.EndLevel();
    {
        WaitCursor wait;
        box_->app.Fade(fadeStart / 100.0, fadeEnd / 100.0);
    }
    AfterEdit();
}

void AudioFileView::DoInsertSilence() {
    InsertSilenceDlg dialog(frame_);
    dialog.SetSeconds(silenceSeconds);
    if (DialogRunner()(dialog) != QDialog::Accepted)
        return;
    // The dialog accepts only a valid length, which it keeps.
    const double seconds = dialog.seconds;
    if (seconds <= 0.0)
        return;
    // Kept so the next dialog offers the same length.
    silenceSeconds = seconds;
    bool inserted = false;
    {
        WaitCursor wait;
        inserted = box_->app.InsertSilence(seconds);
    }
    // Shorter than one sample of the sound, the silence inserted nothing: nothing changed.
    if (inserted)
        AfterEdit();
}

void AudioFileView::DoRecord() {
    PropertyBoxApp& app = box_->app;
    if (app.player == nullptr || app.mixer == nullptr)
        return;
    std::string message;
    const int fileRate = app.mixer->RateForPitch(0);
    // Only a fresh start, with nothing playing and no paused recording, asks for settings. Any
    // other press passes the offsets stored at the last start.
    if (app.PlayerState() == CAI_AudioPlayer::kIdle && !app.pausedRecord) {
        if (!app.player->CanRecordFormat(fileRate, app.mixer->channels, 16, false))
            message = "Record not supported for " + std::to_string(fileRate) + " Hz sample rate";
        // Assigned after the format check, so this message replaces the format message when both
        // apply.
        if (semitoneSlider_->value() != 0)
            message = "Pitch must be normal to record";
        if (message.empty()) {
            RecordDlg dialog(frame_);
            dialog.channels = app.mixer->channels;
            dialog.sampleRate = fileRate;
            // The last choice is offered again; without a controller, the file-level copy is used.
            dialog.correctDC =
                theController != nullptr ? theController->CorrectDC : correctDcChoice;
            if (DialogRunner()(dialog) != QDialog::Accepted) {
                // A cancel still refreshes the buttons, since Record was pressed and checked.
                UpdateButtons(true);
                return;
            }
            // Kept for the process and in the settings: the next start offers it again.
            correctDcChoice = dialog.correctDC;
            if (theController != nullptr)
                theController->CorrectDC = dialog.correctDC;
            WriteSettingBool("CorrectDC", dialog.correctDC);
            const float left = dialog.correctDC ? dialog.dcOffsets[0] : 0.0f;
            const float right = dialog.correctDC ? dialog.dcOffsets[1] : 0.0f;
            app.Record(left, right);
            // The player's error text, if any, is shown below as the reason recording failed.
            message = app.player->ErrorText();
        }
    } else {
        app.Record(app.recordDcOffsetLeft, app.recordDcOffsetRight);
        message = app.player->ErrorText();
    }
    if (!message.empty())
        ShowMessageBox(frame_, message, "Cannot Record", MessageButtons::Ok,
                       MessageIcon::Exclamation);
    // The record counts as changed only once recording is running.
    if (app.PlayerState() == CAI_AudioPlayer::kRecording)
        box_->SetModified(true);
    UpdateButtons(true);
}

void AudioFileView::PressButton(int row) {
    if (row < 0 || row >= kEditorButtonCount)
        return;
    PropertyBoxApp& app = box_->app;
    // The operation is checked again at press time because a key or a stale button can ask for one
    // the model now refuses; the refresh then shows the true state.
    if (!Allowed(EditorButtonTable[row].op)) {
        UpdateButtons(false);
        return;
    }
    switch (row) {
    case kPlayRow:
        app.Play();
        break;
    case kStopRow:
        app.Stop();
        break;
    case kLoopRow:
        app.PlayLoop();
        break;
    case kPauseRow:
        app.Pause();
        break;
    case kZoomInRow:
        app.ZoomIn();
        break;
    case kZoomOutRow:
        app.ZoomOut();
        break;
    case kMatchesRow:
        app.ToggleMatches();
        break;
    case kForwardRow:
        app.SearchForward();
        break;
    case kBackwardRow:
        app.SearchBackward();
        break;
    case kCutRow:
    case kDeleteRow:
    case kTrimRow: {
        {
            WaitCursor wait;
            if (row == kCutRow)
                app.Cut();
            else if (row == kDeleteRow)
                app.Delete();
            else
                app.Trim();
        }
        AfterEdit();
        return;
    }
    case kCopyRow:
        app.Copy();
        break;
    case kPasteRow:
        DoPaste();
        return;
    case kMixRow:
        DoMix();
        return;
    case kUndoRow:
    case kRedoRow: {
        {
            WaitCursor wait;
            if (row == kUndoRow)
                app.Undo();
            else
                app.Redo();
        }
        // After Undo or Redo the modified flag follows the history, so undoing back to the saved
        // state clears it.
        box_->SetModified(app.history != nullptr && app.history->IsModified());
        UpdateButtons(true);
        return;
    }
    case kVolumeRow:
        DoVolume();
        return;
    case kFadeRow:
        DoFade();
        return;
    case kSilenceRow:
        DoInsertSilence();
        return;
    case kRecordRow:
        DoRecord();
        return;
    // The search for similar sounds is left to the box.
    case kSimilarRow:
        box_->FindSimilar();
        break;
    default:
        break;
    }
    UpdateButtons(true);
}

bool AudioFileView::WaveformKey(int key, Qt::KeyboardModifiers modifiers) {
    PropertyBoxApp& app = box_->app;
    if (app.waveform == nullptr)
        return false;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    // press checks the row's own operation, so keys bound to a button never reach an operation the
    // button would refuse.
    auto press = [&](int row) {
        if (Allowed(EditorButtonTable[row].op))
            PressButton(row);
    };
    switch (key) {
    case Qt::Key_Space:
        // Checked in this order: Play without Shift, else Pause, else Loop with Shift, else Stop
        // if allowed.
        if (Allowed(kOpPlay) && !shift)
            PressButton(kPlayRow);
        else if (Allowed(kOpPause))
            PressButton(kPauseRow);
        else if (Allowed(kOpLoop) && shift)
            PressButton(kLoopRow);
        else
            press(kStopRow);
        // Every handled key returns true, even when nothing was allowed, so the base window never
        // sees it.
        return true;
    case Qt::Key_Backspace:
        // Alt+Backspace is the older key for Undo.
        press((modifiers & Qt::AltModifier) != 0 ? kUndoRow : kStopRow);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int visible = app.waveform->VisibleWidth();
        // x is the negated scroll offset, so -x is the current offset; PageUp and PageDown move it
        // by one visible width.
        const int offset = -app.waveform->x + (key == Qt::Key_PageUp ? -visible : visible);
        if (app.display != nullptr)
            app.display->ScrollTo(offset);
        app.UpdateScrollBars();
        return true;
    }
    case Qt::Key_Home:
        // How 1 and 2 go to the selection's start or end; the time and length are not used then.
        app.SetCursor(0, 0, 1);
        UpdateButtons(false);
        return true;
    case Qt::Key_End:
        app.SetCursor(0, 0, 2);
        UpdateButtons(false);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (shift)
            press(left ? kBackwardRow : kForwardRow);
        else if (Allowed(kOpMoveCursorByPixel))
            app.MoveCursorByPixel(left);
        return true;
    }
    case Qt::Key_Up:
        press(kZoomInRow);
        return true;
    case Qt::Key_Down:
        press(kZoomOutRow);
        return true;
    // Other modifier combinations on Insert are consumed and do nothing.
    case Qt::Key_Insert:
        if (shift && !ctrl)
            press(kPasteRow);
        else if (ctrl && !shift && Allowed(kOpDelete))
            PressButton(kCopyRow); // asks the Delete operation: a copy of what may be edited
        return true;
    case Qt::Key_Delete:
        if (Allowed(kOpDelete))
            PressButton(shift ? kCutRow : kDeleteRow);
        return true;
    case Qt::Key_W:
        app.ToggleColour();
        return true;
    default:
        break;
    }
    // Keys not handled above count only with Ctrl.
    if (!ctrl)
        return false;
    switch (key) {
    case Qt::Key_A:
        // Ctrl+Shift+A is left to the base window.
        if (shift)
            return false;
        app.SetCursor(0, app.GetDuration(), 0);
        UpdateButtons(false);
        return true;
    case Qt::Key_C:
        press(kCopyRow);
        return true;
    case Qt::Key_M:
        press(kMixRow);
        return true;
    case Qt::Key_V:
        press(kPasteRow);
        return true;
    case Qt::Key_X:
        press(kCutRow);
        return true;
    case Qt::Key_Y:
        press(kRedoRow);
        return true;
    case Qt::Key_Z:
        // Ctrl+Shift+Z is the usual Redo on this desktop.
        press(shift ? kRedoRow : kUndoRow);
        return true;
    default:
        return false;
    }
}
