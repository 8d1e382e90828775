/*
 * Puts Qt behind the UiSeams interface that the rest of the program calls for message boxes, open
 * and save dialogs, folder browsing and opening links. CurrentUiSeams hands out whatever
 * InstallUiSeams last set, and falls back to the built-in QtUiSeams while nothing is installed.
 * The ShowMessageBox helpers go through the current seams and give an empty caption the program's
 * title. FileDialog reads a FileDialogRequest and writes the chosen path and filter back into it;
 * filter positions are 1-based on both sides. FileDialog also takes an optional extras object that
 * adds a panel, may refuse OK, and hears each change of file type. QtNameFilters turns the
 * program's description and pattern pairs into the "Description (*.a *.b)" strings that the dialog
 * lists.
 */
#include "app/ui_seams.h"

#include "app/controls/folder_dlg.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QTreeView>
#include <QUrl>
#include <optional>

namespace {

const char kProgramTitle[] = "Corvessa Tambrel";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Notes the file name as the user left it whenever the "Files of type" box is pressed, turned
// by the wheel or keyed, which comes before any choice in it: Qt's dialog replaces whatever
// follows the name's last dot with the chosen filter's first pattern before it tells of the
// choice ("organ.take.2" becomes "organ.take.aif"), even for the type already chosen.
class NameBeforeTypeChoice : public QObject {
public:
    NameBeforeTypeChoice(QLineEdit* name, QObject* parent) : QObject(parent), name_(name) {}
    // The name captured at the latest press, key or wheel on the type box. The filterSelected
    // handler reads it and then resets it, so each capture serves one type choice.
    std::optional<QString> taken;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel)
            taken = name_->text();
        // Returning false lets the combo box still get the event; the filter only watches.
        return false;
    }

private:
    QLineEdit* name_;
};

// A file dialog whose OK asks the extras first.
class ExtendedFileDialog : public QFileDialog {
public:
    ExtendedFileDialog(QWidget* owner, FileDialogExtras* extras)
        : QFileDialog(owner), extras_(extras) {}
    // When the extras refuse, the dialog simply stays open. Without extras, OK behaves as in a
    // plain QFileDialog.
    void accept() override {
        if (extras_ && !extras_->CanAccept(this))
            return;
        QFileDialog::accept();
    }

private:
    FileDialogExtras* extras_;
};

// A box sized to a short text would cut its own caption on the title bar: it is made wide
// enough for the caption in a bold face, with room for the title bar's icon and buttons.
void KeepCaptionReadable(QMessageBox& box, const QString& caption) {
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    // There are eight line heights of slack for the icon and the title-bar buttons. A 200 px
    // caption at a 16 px line height asks for 328 px.
    const int width = title.horizontalAdvance(caption) + 8 * title.height();
    // The spacer is a zero-height row spanning every column below the box's contents, so it only
    // widens the box. A box whose layout is not a grid is left as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

// The file list's detail columns are laid out for short sizes and dates: "258.3 KiB" would
// lose its middle. They follow their contents; the name column takes the rest.
void ShowWholeDetails(QFileDialog& dialog) {
    // Only Qt's own dialog has this named view; a native dialog has none, and then nothing
    // changes.
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr)
        return;
    QHeaderView* header = details->header();
    // Column 0, the name, is skipped, so it keeps stretching over the width left over.
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

class QtUiSeams : public UiSeams {
public:
    MessageAnswer MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon) override {
        return MessageBoxWithDefault(owner, text, caption, buttons, icon, std::nullopt);
    }
    MessageAnswer MessageBoxWithDefault(QWidget* owner, const std::string& text,
                                        const std::string& caption, MessageButtons buttons,
                                        MessageIcon icon,
                                        std::optional<MessageAnswer> defaultButton) override {
        QMessageBox box(owner);
        box.setWindowTitle(Q(caption));
        box.setText(Q(text));
        switch (icon) {
        case MessageIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Stop:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::None:
            break;
        }
        switch (buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // The table is indexed by the MessageAnswer value, so its entries must stay in the order
        // of that enum's values.
        if (defaultButton) {
            static const QMessageBox::StandardButton kButtons[] = {
                QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::No};
            // button() gives null when the requested default is not among the box's buttons, for
            // example No on an Ok-only box; Qt's own default then stays.
            if (QAbstractButton* b = box.button(kButtons[static_cast<int>(*defaultButton)]))
                box.setDefaultButton(qobject_cast<QPushButton*>(b));
        }
        KeepCaptionReadable(box, Q(caption));
        // Any result other than Yes, No or Ok comes back as Cancel, including a box closed without
        // pressing a button.
        switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        default:
            return MessageAnswer::Cancel;
        }
    }

    // Returns false on Cancel or an empty selection, and leaves request untouched in that case.
    // request.path is both the starting selection and, on success, the chosen file.
    bool FileDialog(QWidget* owner, FileDialogRequest& request) override {
        ExtendedFileDialog dialog(owner, request.extras);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!request.overwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        QStringList filters;
        for (const auto& f : QtNameFilters(request.filters))
            filters << Q(f);
        dialog.setNameFilters(filters);
        // An index outside 1 to the number of filters leaves Qt's first filter selected; 0 does
        // the same.
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
        dialog.setDefaultSuffix(Q(request.defaultExtension));
        if (!request.title.empty())
            dialog.setWindowTitle(Q(request.title));
        // A native dialog may ignore the button texts and has no file-type box to hide.
        if (!request.okText.empty() || !request.cancelText.empty() || request.hideFileTypes)
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (!request.okText.empty())
            dialog.setLabelText(QFileDialog::Accept, Q(request.okText));
        if (!request.cancelText.empty())
            dialog.setLabelText(QFileDialog::Reject, Q(request.cancelText));
        if (request.hideFileTypes) {
            // These are the object names of the type box and its label in Qt's non-native dialog,
            // which the line above forces.
            for (const char* name : {"fileTypeCombo", "fileTypeLabel"})
                if (auto* widget = dialog.findChild<QWidget*>(name))
                    widget->hide();
        }
        if (!request.path.empty())
            dialog.selectFile(Q(request.path));
        QWidget* panel = request.extras ? request.extras->Panel() : nullptr;
        if (panel) {
            // The platform's own dialog takes no extra controls.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
                grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
            // The extras are handed the name as the user left it, not as Qt rewrote it.
            auto* nameEdit = dialog.findChild<QLineEdit*>("fileNameEdit");
            NameBeforeTypeChoice* before = nullptr;
            auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
            if (types != nullptr && nameEdit != nullptr) {
                // The watcher is made only when both the type box and the name edit exist;
                // otherwise the handler falls back to the edit's current text.
                before = new NameBeforeTypeChoice(nameEdit, &dialog); // owned by the dialog
                types->installEventFilter(before);
            }
            // The handler holds filters and request by reference; it fires only during exec below,
            // while both still exist. The index handed on is 1-based: choosing the second filter
            // passes 2, and a filter not in the list gives 0.
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                             [nameEdit, before, &filters, &request](const QString& filter) {
                                 std::string name =
                                     before != nullptr && before->taken.has_value()
                                         ? before->taken->toStdString()
                                     : nameEdit ? nameEdit->text().toStdString()
                                                : std::string();
                                 if (before != nullptr)
                                     before->taken.reset();
                                 request.extras->FilterChanged(
                                     static_cast<int>(filters.indexOf(filter)) + 1, name);
                                 // Writes the name as captured back over Qt's rewrite, so
                                 // "organ.take.2" stays as the user typed it.
                                 if (nameEdit)
                                     nameEdit->setText(Q(name));
                             });
        }
        ShowWholeDetails(dialog);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // The panel is detached before the dialog is destroyed at the end of this function;
        // otherwise it would be deleted along with the dialog.
        if (panel) {
            panel->hide();
            panel->setParent(nullptr); // the extras own it
        }
        if (!accepted || dialog.selectedFiles().isEmpty())
            return false;
        request.path = dialog.selectedFiles().front().toStdString();
        // Stored 1-based, like the index the request came in with; 0 when the selected filter is
        // not in the list.
        request.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return true;
    }

    bool FolderDialog(QWidget* owner, const std::string& title, std::string& folder) override {
        return RunFolderBrowser(owner, title, folder);
    }

    bool OpenUrl(const std::string& url) override {
        // In StrictMode a malformed address gives an invalid QUrl, for which openUrl returns
        // false.
        return QDesktopServices::openUrl(QUrl(Q(url), QUrl::StrictMode));
    }
};

QtUiSeams qtSeams;
// Null while nothing is installed, which makes CurrentUiSeams use qtSeams.
UiSeams* installed = nullptr;

} // namespace

UiSeams& CurrentUiSeams() {
    return installed ? *installed : qtSeams;
}

// Returns the seams that were in place, so the caller can put them back. Installing null goes back
// to Qt.
UiSeams* InstallUiSeams(UiSeams* seams) {
    UiSeams* previous = installed;
    installed = seams;
    return previous;
}

MessageAnswer ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon) {
    return CurrentUiSeams().MessageBox(owner, text, caption.empty() ? kProgramTitle : caption,
                                       buttons, icon);
}

MessageAnswer ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon,
                             MessageAnswer defaultButton) {
    return CurrentUiSeams().MessageBoxWithDefault(
        owner, text, caption.empty() ? kProgramTitle : caption, buttons, icon, defaultButton);
}

namespace {

// The patterns of a list separated by ";", "," or blanks.
std::vector<std::string> SplitPatternList(const std::string& text) {
    std::vector<std::string> patterns;
    std::string current;
    // The trailing ";" flushes the last pattern. Empty pieces between adjacent separators are
    // dropped, so "*.wav, *.aif" gives {"*.wav", "*.aif"}.
    for (char c : text + ";") {
        if (c == ';' || c == ',' || c == ' ') {
            if (!current.empty())
                patterns.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return patterns;
}

} // namespace

// The patterns are always rejoined with single blanks. {"Sound", "*.wav;*.aif"} becomes "Sound
// (*.wav *.aif)".
std::vector<std::string> QtNameFilters(const std::vector<FileFilter>& filters) {
    std::vector<std::string> result;
    for (const auto& f : filters) {
        const std::vector<std::string> list = SplitPatternList(f.patterns);
        std::string patterns;
        for (const std::string& p : list)
            patterns += (patterns.empty() ? "" : " ") + p;
        // A description that already ends with its own patterns keeps them once, blank-
        // separated as the dialog reads them: "WAVE (Microsoft) (*.wav)".
        std::string description = f.description;
        const std::size_t open = description.rfind('(');
        // The description's own last "(...)" group is stripped only when it splits into exactly
        // the same patterns in the same order. "Audio (all)" with "*.wav" keeps its group and
        // becomes "Audio (all) (*.wav)".
        if (!description.empty() && description.back() == ')' && open != std::string::npos &&
            SplitPatternList(description.substr(open + 1, description.size() - open - 2)) ==
                list) {
            description.erase(open);
            // Trailing blanks are trimmed so that exactly one blank comes before the "(" added
            // below.
            while (!description.empty() && description.back() == ' ')
                description.pop_back();
        }
        result.push_back(description + " (" + patterns + ")");
    }
    return result;
}
