/*
 * Shows a level-monitoring dialog before a recording: one or two VU meters fed by the live input,
 * a peak readout in dB under each, a DC-correction checkbox and Reset, Start and Cancel buttons.
 * It reads channels, sampleRate and correctDC when it starts. showEvent defers StartMonitoring to
 * the event loop, which builds a CAP_AudioMonitor that drives the meters and a CAI_AudioPlayer
 * recording into it with no end. A 10 ms timer then refreshes the peak labels. However the dialog
 * ends, done stops monitoring, leaving the monitor's channel means in dcOffsets and the checkbox
 * state in correctDC.
 */
#include "editor/dialogs/record_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/main_frame.h"
#include "app/ui_seams.h"
#include "audio/engine/audio_monitor.h"
#include "audio/engine/audio_player.h"
#include "editor/dialogs/vu_meter_item.h"
#include "editor/widgets/vu_meter.h"

namespace {

// Converts a linear peak to decibels. The floor of 0.00001 keeps log10 away from zero, so silence
// reads -100.0 dB rather than minus infinity, and a peak of 0.5 reads 20·log10(0.5) ≈ -6.0 dB.
QString PeakLabel(float peak) {
    const double db = 20.0 * std::log10(std::max(static_cast<double>(peak), 0.00001));
    return QString::asprintf("Peak: %.1f dB", db);
}

} // namespace

RecordDlg::RecordDlg(QWidget* parent) : QDialog(parent) {
    // The dialog has no caption of its own; untitled, the window system would show the
    // executable's name.
    setWindowTitle(QString::fromUtf8(CMainFrame::kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* meters = new QGridLayout;
    const char* labels[2] = {"Left", "Right"};
    const char* labelIds[2] = {"1381", "1380"};
    const char* peakIds[2] = {"1382", "1383"};
    const char* meterIds[2] = {"1073", "1074"};
    // One grid column per channel: the name in row 0, the meter in row 1 and its peak text in row
    // 2.
    for (int i = 0; i < 2; ++i) {
        channelLabels_[i] = new QLabel(labels[i], this);
        channelLabels_[i]->setObjectName(labelIds[i]);
        items_[i] = new VUMeterItem(this);
        items_[i]->setObjectName(meterIds[i]);
        peakTexts_[i] = new QLabel("Peak: -0.0 dB", this);
        peakTexts_[i]->setObjectName(peakIds[i]);
        meters->addWidget(channelLabels_[i], 0, i);
        meters->addWidget(items_[i], 1, i);
        meters->addWidget(peakTexts_[i], 2, i);
    }
    layout->addLayout(meters);
    correctDcBox_ = new QCheckBox("Correct DC offsets while recording", this);
    correctDcBox_->setObjectName("1047");
    layout->addWidget(correctDcBox_);
    auto* buttons = new QHBoxLayout;
    reset_ = new QPushButton("Reset Peaks", this);
    reset_->setObjectName("1384");
    // Reset and Cancel are kept from becoming the default while focused, so Enter always means
    // Start Recording.
    reset_->setAutoDefault(false);
    start_ = new QPushButton("Start Recording", this);
    start_->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setAutoDefault(false);
    buttons->addWidget(reset_);
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(reset_, &QPushButton::clicked, this, [this] { ResetPeaks(); });
    connect(start_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each tick refreshes the peak texts; the timer runs only after StartMonitoring has a
    // recording player.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

RecordDlg::~RecordDlg() {
    StopMonitoring();
}

bool RecordDlg::StartMonitoring() {
    // A second call builds nothing; it only reports whether the first left a player running, which
    // is false once a failure has reset it.
    if (started_)
        return player_ != nullptr;
    started_ = true;
    // Any channel count other than 2 is monitored as mono, with the channel names and the right
    // meter and peak hidden.
    const bool stereo = channels == 2;
    correctDcBox_->setChecked(correctDC);
    for (int i = 0; i < 2; ++i)
        channelLabels_[i]->setVisible(stereo);
    items_[1]->setVisible(stereo);
    peakTexts_[1]->setVisible(stereo);
    // The monitor is made before the player, which is handed a pointer to it; in mono the right
    // meter pointer is null.
    monitor_ = std::make_unique<CAP_AudioMonitor>(stereo ? 2 : 1, sampleRate, &items_[0]->Meter(),
                                                  stereo ? &items_[1]->Meter() : nullptr);
    player_ = std::make_unique<CAI_AudioPlayer>(nullptr, monitor_.get());
    player_->Record(0.0, 0.0); // no end: the input only feeds the meters
    // If the device did not start, the player's own error text is shown, or a fallback when it has
    // none. reject then calls done, whose second StopMonitoring finds both pointers already null.
    if (player_->GetState() != CAI_AudioPlayer::kRecording) {
        const std::string error =
            player_->ErrorText().empty() ? "The recording did not start" : player_->ErrorText();
        StopMonitoring();
        ShowMessageBox(this, error, "Audio Error");
        reject();
        return false;
    }
    timer_.start();
    return true;
}

void RecordDlg::Tick() {
    if (!player_)
        return;
    player_->StopIfFinished();
    for (int i = 0; i < 2; ++i)
        peakTexts_[i]->setText(PeakLabel(items_[i]->Meter().peakHold));
}

void RecordDlg::ResetPeaks() {
    for (VUMeterItem* item : items_) {
        // The held peak is zeroed and the item repainted, so the meter and the next tick's text
        // start afresh.
        item->Meter().peakHold = 0.0f;
        item->update();
    }
}

void RecordDlg::StopMonitoring() {
    timer_.stop();
    // The channel means are copied before the monitor is freed; if monitoring never started,
    // dcOffsets keeps its previous values.
    if (monitor_) {
        dcOffsets[0] = monitor_->channelMeans[0];
        dcOffsets[1] = monitor_->channelMeans[1];
    }
    // The player is stopped and freed before the monitor it reads from.
    if (player_)
        player_->Stop();
    player_.reset();
    monitor_.reset();
}

void RecordDlg::done(int result) {
    StopMonitoring();
    // Taken from the checkbox on any ending, whether Start or Cancel.
    correctDC = correctDcBox_->isChecked();
    QDialog::done(result);
}

void RecordDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_)
        return;
    correctDcBox_->setChecked(correctDC);
    // Started once the dialog runs, so that a device error can end it.
    QPointer<RecordDlg> self(this);
    // QPointer makes the deferred call do nothing if the dialog is gone by the time the event loop
    // reaches it.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->StartMonitoring();
    });
}
