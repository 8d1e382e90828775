/*
 * Builds the channel, compression, sample-rate and fields controls shown under the Save As file
 * dialog and keeps the chosen compression code valid for the current file type. The dialog's
 * filter sets the type through FilterChanged, which refills the compression list and renames the
 * typed name. Picking a compression row stores the code at that row's position in TypeCodes.
 * CanAccept checks the chosen name, the typed rate and the name with its added extension before
 * the dialog may close.
 */
#include "app/save_as_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QWidget>
#include <cstdio>
#include <sys/stat.h>

#include "app/controls/typed_text_combo.h"
#include "app/save_as_naming.h"
#include "audio/general_helpers.h"
#include "collection/sound_file.h"

namespace {

// File type values follow the filter order; any other value is treated as WAVE (3).
constexpr int kAiff = 1, kAu = 2;

// Each vector's order is the compression list's row order, so a row index maps straight back to
// its code.
const std::vector<int> kAiffCodes = {16, 17, 18, 2, 3};
const std::vector<int> kAuCodes = {16, 17, 2, 3};
const std::vector<int> kWaveCodes = {16, 17, 18, 19, 20, 2, 3};

const char* const kRates[] = {"8000 Hz",  "11025 Hz", "22050 Hz",
                              "44100 Hz", "48000 Hz", "96000 Hz"};

} // namespace

SaveAsDlg::SaveAsDlg() : panel_(std::make_unique<QWidget>()) {
    auto* form = new QFormLayout(panel_.get());
    channels_ = new QComboBox(panel_.get());
    channels_->setObjectName("1043");
    channels_->addItems({"mono", "stereo"});
    compressionList_ = new QComboBox(panel_.get());
    compressionList_->setObjectName("1042");
    // A typed rate is taken as typed: "4" must not become "44100 Hz" behind the user,
    // and Enter must not add it to the list.
    rate_ = NewTypedTextCombo(panel_.get());
    rate_->setObjectName("1041");
    for (const char* rate : kRates)
        rate_->addItem(rate);
    fields_ = new QCheckBox("Save Tambrel Fields in audio file", panel_.get());
    fields_->setObjectName("1428");
    form->addRow("Channels:", channels_);
    form->addRow("Compression:", compressionList_);
    form->addRow("Sample rate:", rate_);
    form->addRow(fields_);
    // The row index is looked up against the current fileType_, which matches the list that
    // FillCompressionList last built for that type.
    QObject::connect(compressionList_, &QComboBox::activated, panel_.get(), [this](int index) {
        const std::vector<int>& codes = TypeCodes(fileType_);
        if (index >= 0 && index < static_cast<int>(codes.size()))
            compression_ = codes[index];
    });
    // Fills the list for the initial type 3 and code 17.
    FillCompressionList();
}

SaveAsDlg::~SaveAsDlg() = default;

const std::vector<int>& SaveAsDlg::TypeCodes(int fileType) {
    return fileType == kAiff ? kAiffCodes : fileType == kAu ? kAuCodes : kWaveCodes;
}

// For example, AIFF with 19 has no 19 and gets 18, while AU with 18 gets 17.
int SaveAsDlg::MapCompression(int fileType, int code) {
    for (int own : TypeCodes(fileType))
        if (own == code)
            return code;
    if (fileType == kAiff && (code == 19 || code == 20))
        return 18;
    return 17; // AU's answer for 18-20 and everyone's for anything else
}

void SaveAsDlg::FillCompressionList() {
    // Remapping first means the code is always one of the type's rows, so the loop below always
    // selects a row.
    compression_ = MapCompression(fileType_, compression_);
    // Keeps the rebuild from emitting the combo's signals.
    QSignalBlocker block(compressionList_);
    compressionList_->clear();
    const std::vector<int>& codes = TypeCodes(fileType_);
    for (size_t i = 0; i < codes.size(); ++i) {
        compressionList_->addItem(CompressionName(codes[i]));
        if (codes[i] == compression_)
            compressionList_->setCurrentIndex(static_cast<int>(i));
    }
    fields_->setEnabled(fileType_ != kAu);
}

void SaveAsDlg::SetFileType(int fileType) {
    // A filter index such as 0 or 4 falls back to WAVE.
    fileType_ = fileType == kAiff || fileType == kAu ? fileType : 3;
    FillCompressionList();
}

void SaveAsDlg::SetCompression(int code) {
    compression_ = code;
    FillCompressionList();
}

void SaveAsDlg::SetRateText(const std::string& text) {
    rate_->setEditText(QString::fromStdString(text));
}

std::string SaveAsDlg::RateText() const {
    return rate_->currentText().toStdString();
}

void SaveAsDlg::SetStereo(bool stereo) {
    channels_->setCurrentIndex(stereo ? 1 : 0);
}

bool SaveAsDlg::Stereo() const {
    return channels_->currentIndex() == 1;
}

void SaveAsDlg::SetFields(bool fields) {
    fields_->setChecked(fields);
}

bool SaveAsDlg::Fields() const {
    // The box is only disabled for AU, not unchecked, so the type is tested here as well.
    return fileType_ != kAu && fields_->isChecked();
}

QWidget* SaveAsDlg::Panel() {
    return panel_.get();
}

// Filter indexes equal the file type numbers, so the index is used directly as the type.
void SaveAsDlg::FilterChanged(int filterIndex, std::string& typedName) {
    SetFileType(filterIndex);
    typedName = RenameForSaveType(typedName, fileType_);
}

bool SaveAsDlg::CanAccept(QWidget* dialog) {
    // A name of blanks, bare or before the extension, is legal on Linux but names a file no
    // one can see in a list: it was typed by mistake.
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        // With nothing selected the name is empty, so this check passes.
        const QString chosen = files->selectedFiles().value(0);
        const QString name = chosen.mid(chosen.lastIndexOf('/') + 1);
        const qsizetype dot = name.lastIndexOf('.');
        // For example, "   .wav" gives the stem "   " and is refused, while ".wav" has an empty
        // stem and passes.
        const QString stem = name.left(dot < 0 ? name.size() : dot);
        if (!stem.isEmpty() && stem.trimmed().isEmpty()) {
            ShowMessageBox(dialog, "Please enter a file name");
            return false;
        }
    }
    const int rate = ParseInt(RateText());
    if (rate < kMinRate || rate > kMaxRate) {
        char text[80];
        std::snprintf(text, sizeof text, "Sample rate must be between %d and %d", kMinRate,
                      kMaxRate);
        ShowMessageBox(dialog, text);
        return false;
    }
    // The dialog asks before replacing the file named as typed; the extension added to the
    // name afterwards makes another name, and the file it names must not go unasked.
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        const std::string chosen = files->selectedFiles().value(0).toStdString();
        // For example, "take" with type 1 becomes "take.aiff"; only a name that changed and
        // already exists is asked about.
        const std::string saved = FinishSaveAsName(chosen, fileType_).path;
        struct stat existing {};
        if (!chosen.empty() && saved != chosen && stat(saved.c_str(), &existing) == 0) {
            const std::string name = saved.substr(saved.find_last_of('/') + 1);
            // Accepts only when the user answers Yes.
            return ShowMessageBox(dialog, name + " already exists.\nDo you want to replace it?",
                                  {}, MessageButtons::YesNo,
                                  MessageIcon::Exclamation) == MessageAnswer::Yes;
        }
    }
    return true;
}
