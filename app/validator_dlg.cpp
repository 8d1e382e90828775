/*
 * Provides the dialogs of the MyTambrel validator. ValidatorDlg owns a Validator built from the
 * dialog itself and the controller, and the validator reports through the dialog's methods: lines,
 * the current file, a counter, two progress bars, the end state and the running state. When a file
 * is missing, AskMissingFile either calls an installed question_ handler or runs
 * ValidatorActionDlg. In ValidatorActionDlg the user picks one of six actions, plus a new location
 * or a search path where the action needs one. While a run is under way the dialog refuses Escape,
 * Close and the window's close button.
 */
#include "app/validator_dlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <iterator>

#include "app/app_util.h"
#include "app/controls/browser_dlg.h"
#include "app/controls/elided_path_label.h"
#include "app/controls/dialog_result.h"
#include "app/controls/folder_dlg.h"
#include "app/ui_seams.h"

namespace {

// A text's index is the action number the dialog reports; rows 0 and 1 are the ones laid out with
// the location and search-path fields.
constexpr const char* kActionTexts[6] = {
    "Search for this missing file",
    "Search for all missing files",
    "Ignore the missing file",
    "Ignore all missing files",
    "Remove this file from MyTambrel",
    "Remove all missing files from MyTambrel",
};

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

} // namespace

ValidatorActionDlg::ValidatorActionDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("The following file could not be found:", this));
    pathLabel_ = new ElidedPathLabel(this);
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(pathLabel_);

    auto* grid = new QGridLayout;
    for (int action = 0; action < 6; ++action) {
        // Each radio is its own group: selecting one clears the others by hand.
        radios_[action] = new QRadioButton(kActionTexts[action], this);
        radios_[action]->setAutoExclusive(false);
        // Every click goes through ChooseAction. A click on the radio already checked would
        // uncheck it, since it is not auto-exclusive, and ChooseAction checks it again.
        connect(radios_[action], &QRadioButton::clicked, this,
                [this, action] { ChooseAction(action); });
    }
    // The grid reads top to bottom: radio 0, the location row, radio 1, the search-path row, then
    // radios 2 to 5.
    int row = 0;
    grid->addWidget(radios_[0], row++, 0, 1, 3);
    locationLabel_ = new QLabel("New location for this file:", this);
    location_ = new QLineEdit(this);
    browseLocation_ = new QPushButton("Browse...", this);
    grid->addWidget(locationLabel_, row, 0);
    grid->addWidget(location_, row, 1);
    grid->addWidget(browseLocation_, row++, 2);
    grid->addWidget(radios_[1], row++, 0, 1, 3);
    searchLabel_ = new QLabel("Search path for all missing files:", this);
    searchPath_ = new QLineEdit(this);
    browseSearchPath_ = new QPushButton("Browse...", this);
    grid->addWidget(searchLabel_, row, 0);
    grid->addWidget(searchPath_, row, 1);
    grid->addWidget(browseSearchPath_, row++, 2);
    for (int action = 2; action < 6; ++action)
        grid->addWidget(radios_[action], row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    // The radios are made first; Tab follows the rows as they are read.
    QWidget* const reading[] = {radios_[0], location_,   browseLocation_, radios_[1],
                                searchPath_, browseSearchPath_, radios_[2]};
    for (size_t i = 1; i < std::size(reading); ++i)
        setTabOrder(reading[i - 1], reading[i]);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* next = new QPushButton("Continue", this);
    auto* stop = new QPushButton("Stop", this);
    next->setDefault(true);
    buttons->addWidget(next);
    buttons->addWidget(stop);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, &QDialog::accept);
    connect(stop, &QPushButton::clicked, this, &QDialog::reject);
    connect(browseLocation_, &QPushButton::clicked, this, &ValidatorActionDlg::OnBrowseLocation);
    connect(browseSearchPath_, &QPushButton::clicked, this,
            &ValidatorActionDlg::OnBrowseSearchPath);
    // Widened by thirty average characters so that long missing paths show more before eliding.
    resize(sizeHint().width() + fontMetrics().averageCharWidth() * 30, sizeHint().height());
    // Starts on action 0 so that the enabled fields match the checked radio.
    ChooseAction(0);
}

void ValidatorActionDlg::SetPath(const std::string& path) {
    path_ = path;
    pathLabel_->SetFullText(ToQ(path));
}

void ValidatorActionDlg::SetAction(int action) {
    // Any action outside 0 to 5, such as -1 or 6, falls back to 0.
    ChooseAction(action >= 0 && action < 6 ? action : 0);
}

void ValidatorActionDlg::ChooseAction(int action) {
    action_ = action;
    for (int i = 0; i < 6; ++i)
        radios_[i]->setChecked(i == action);
    // Only the chosen action's fields are enabled. Disabled fields keep their text, and
    // NewLocation and SearchPath still return it.
    const bool location = action == Validator::kSearchThis;
    const bool search = action == Validator::kSearchAll;
    for (QWidget* w : {static_cast<QWidget*>(locationLabel_), static_cast<QWidget*>(location_),
                       static_cast<QWidget*>(browseLocation_)})
        w->setEnabled(location);
    for (QWidget* w : {static_cast<QWidget*>(searchLabel_), static_cast<QWidget*>(searchPath_),
                       static_cast<QWidget*>(browseSearchPath_)})
        w->setEnabled(search);
}

std::string ValidatorActionDlg::NewLocation() const { return location_->text().toStdString(); }
std::string ValidatorActionDlg::SearchPath() const { return searchPath_->text().toStdString(); }
void ValidatorActionDlg::SetNewLocation(const std::string& path) { location_->setText(ToQ(path)); }
void ValidatorActionDlg::SetSearchPath(const std::string& path) { searchPath_->setText(ToQ(path)); }

void ValidatorActionDlg::OnBrowseLocation() {
    // The missing path's name and extension seed the browser. A dot before the last slash is not
    // an extension, so "/a.b/take" has none. "/s/kick.wav" gives the name "kick.wav" and the
    // filter "Audio Files (*.wav)|*.wav||".
    const size_t slash = path_.rfind('/');
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const size_t dot = path_.rfind('.');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash)
            ? std::string()
            : path_.substr(dot + 1);
    const std::string pattern = "*." + extension;
    const std::string filter = "Audio Files (" + pattern + ")|" + pattern + "||";
    BrowserDlg dialog(true, extension.c_str(), name.c_str(), OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                      filter.c_str(), this);
    dialog.title = "Locate Audio File";
    dialog.okText = "Select";
    // A cancelled browse leaves the field as it was.
    if (dialog.DoModal() == IDOK)
        SetNewLocation(dialog.GetPathName());
}

void ValidatorActionDlg::OnBrowseSearchPath() {
    const size_t slash = path_.rfind('/');
    // The browser starts in the missing file's folder; a path without a slash gives an empty start
    // folder.
    const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash);
    CFolderDlg dialog(folder.c_str(), 0, this);
    if (dialog.DoModal() == IDOK)
        SetSearchPath(dialog.GetFolderPath());
}

ValidatorDlg::ValidatorDlg(QWidget* parent, IndexerController& controller)
    : QDialog(parent), validator_(*this, controller) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    lines_ = new QListWidget(this);
    // The results list is at least ten lines tall.
    lines_->setMinimumHeight(fontMetrics().height() * 10);
    layout->addWidget(lines_);
    currentFile_ = new ElidedPathLabel(this);
    currentFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    counter_ = new QLabel(this);
    databaseBar_ = new QProgressBar(this);
    databaseBar_->setRange(0, 100);
    reindexBar_ = new QProgressBar(this);
    reindexBar_->setRange(0, 100);
    endState_ = new QLabel(this);
    for (QWidget* w : {static_cast<QWidget*>(currentFile_), static_cast<QWidget*>(reindexBar_),
                       static_cast<QWidget*>(counter_), static_cast<QWidget*>(databaseBar_),
                       static_cast<QWidget*>(endState_)})
        layout->addWidget(w);
    auto* buttons = new QHBoxLayout;
    begin_ = new QPushButton("Begin Validating", this);
    stop_ = new QPushButton("Stop", this);
    close_ = new QPushButton("Close", this);
    buttons->addWidget(begin_);
    buttons->addWidget(stop_);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(begin_, &QPushButton::clicked, this, &ValidatorDlg::OnBeginValidating);
    connect(stop_, &QPushButton::clicked, this, &ValidatorDlg::OnStop);
    connect(close_, &QPushButton::clicked, this, &ValidatorDlg::reject);
    // The progress widgets start hidden and appear only through the Show methods; endState_ is
    // shown from the start but empty.
    stop_->setEnabled(false);
    currentFile_->hide();
    counter_->hide();
    databaseBar_->hide();
    reindexBar_->hide();
    resize(fontMetrics().averageCharWidth() * 90, sizeHint().height());
}

ValidatorDlg::~ValidatorDlg() = default;

void ValidatorDlg::OnBeginValidating() {
    // A second press of Begin during a run does nothing.
    if (!validator_.IsRunning())
        validator_.Run();
}

// RequestStop only asks the run to stop. Close stays refused until IsRunning turns false.
void ValidatorDlg::OnStop() { validator_.RequestStop(); }

// Covers both Escape and the Close button.
void ValidatorDlg::reject() {
    // Escape and Close wait until the run has ended.
    if (!validator_.IsRunning())
        QDialog::reject();
}

void ValidatorDlg::closeEvent(QCloseEvent* event) {
    if (validator_.IsRunning())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void ValidatorDlg::ClearLines() { lines_->clear(); }

void ValidatorDlg::AddResultLine(const std::string& text) {
    lines_->addItem(ToQ(text));
    // The newest line is scrolled to the top of the list.
    lines_->scrollToItem(lines_->item(lines_->count() - 1), QAbstractItemView::PositionAtTop);
}

void ValidatorDlg::ShowCurrentFile(bool shown, const std::string& text) {
    currentFile_->SetFullText(ToQ(text));
    currentFile_->setVisible(shown);
}

void ValidatorDlg::ShowCounter(bool shown, const std::string& text) {
    counter_->setText(ToQ(text));
    counter_->setVisible(shown);
}

void ValidatorDlg::ShowDatabaseBar(bool shown, int percent) {
    databaseBar_->setValue(percent);
    databaseBar_->setVisible(shown);
}

void ValidatorDlg::ShowReindexBar(bool shown, int percent) {
    reindexBar_->setValue(percent);
    reindexBar_->setVisible(shown);
    // Pumping lets pending events be handled while the re-index bar is up, such as repaints and a
    // press of Stop.
    if (shown)
        AppUtil::PumpMessages(this);
}

void ValidatorDlg::SetEndState(const std::string& text) { endState_->setText(ToQ(text)); }

// During a run only Stop is enabled; disabling Close matches the refusal in reject.
void ValidatorDlg::SetRunning(bool running) {
    begin_->setEnabled(!running);
    close_->setEnabled(!running);
    stop_->setEnabled(running);
}

void ValidatorDlg::Pump() { AppUtil::PumpMessages(this); }

// action is in and out: it comes in as the preselected choice, and it and both paths are written
// back only on Continue. Stop returns false and leaves all three unchanged. A set question_
// replaces the dialog entirely.
bool ValidatorDlg::AskMissingFile(const std::string& path, int& action, std::string& newLocation,
                                  std::string& searchPath) {
    if (question_)
        return question_(path, action, newLocation, searchPath);
    ValidatorActionDlg dialog(this);
    dialog.SetPath(path);
    dialog.SetAction(action);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    action = dialog.Action();
    newLocation = dialog.NewLocation();
    searchPath = dialog.SearchPath();
    return true;
}

void ValidatorDlg::ShowRelocateFailure(const std::string& location, const std::string& message) {
    // The empty caption makes ShowMessageBox use the program's title.
    ShowMessageBox(this, location + "\n" + message, {}, MessageButtons::Ok,
                   MessageIcon::Exclamation);
}

void ValidatorDlg::ScanFolder(const std::string& folder, std::vector<std::string>& paths) {
    AppUtil::ScanFolder(folder, paths, nullptr, nullptr);
}
