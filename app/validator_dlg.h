/*
 * Declares the two modal dialogs used in validation. ValidatorDlg owns a Validator and privately
 * implements ValidatorView, so the validator's progress, result lines and end state arrive through
 * its overrides. Outside code sees only the widget accessors, Run, and the begin and stop calls.
 * The AskMissingFile override answers with an action number, a new location and a search path, the
 * same shape that SetMissingFileQuestion installs. ValidatorActionDlg asks about one missing file:
 * the caller sets the path and the starting action before exec, then reads Action, NewLocation and
 * SearchPath.
 */
#pragma once
// "Validate MyTambrel": the modal dialog that runs the validator, and "File Not Found", the
// question it asks about each missing file.

#include <QDialog>
#include <functional>
#include <memory>

#include "collection/validator/validator.h"

class ElidedPathLabel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

class ValidatorActionDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "File Not Found";
    explicit ValidatorActionDlg(QWidget* parent);

    // Set before exec: the missing file and the action selected on opening.
    void SetPath(const std::string& path);
    void SetAction(int action);
    int Action() const { return action_; }
    std::string NewLocation() const;
    std::string SearchPath() const;
    void SetNewLocation(const std::string& path);
    void SetSearchPath(const std::string& path);
    // There is no bounds check here, so action must be from 0 to 5, the indexes of radios_.
    QRadioButton* Radio(int action) const { return radios_[action]; }

private:
    void ChooseAction(int action);
    void OnBrowseLocation();
    void OnBrowseSearchPath();

    std::string path_;
    int action_ = 0;
    ElidedPathLabel* pathLabel_ = nullptr;
    // One button per action, indexed by the action number that Radio reads.
    QRadioButton* radios_[6] = {};
    QLabel* locationLabel_ = nullptr;
    QLineEdit* location_ = nullptr;
    QPushButton* browseLocation_ = nullptr;
    QLabel* searchLabel_ = nullptr;
    QLineEdit* searchPath_ = nullptr;
    QPushButton* browseSearchPath_ = nullptr;
};

// Private inheritance keeps the view callbacks off the public interface, and outside code cannot
// convert this class to a ValidatorView.
class ValidatorDlg final : public QDialog, private ValidatorView {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Validate MyTambrel";
    ValidatorDlg(QWidget* parent, IndexerController& controller);
    ~ValidatorDlg() override;

    void OnBeginValidating();
    void OnStop();
    // Returns the owned validator by reference, so the reference is valid only while the dialog
    // exists.
    Validator& Run() { return validator_; }

    // The "File Not Found" question; tests replace it to answer without a dialog.
    using MissingFileQuestion = std::function<bool(const std::string& path, int& action,
                                                   std::string& newLocation,
                                                   std::string& searchPath)>;
    // The function fills action, newLocation and searchPath through its reference parameters and
    // returns a bool, the same signature as AskMissingFile.
    void SetMissingFileQuestion(MissingFileQuestion question) { question_ = std::move(question); }

    QListWidget* Lines() const { return lines_; }
    QLabel* EndState() const { return endState_; }
    QLabel* Counter() const { return counter_; }
    ElidedPathLabel* CurrentFile() const { return currentFile_; }
    QProgressBar* DatabaseBar() const { return databaseBar_; }
    QPushButton* BeginButton() const { return begin_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* CloseButton() const { return close_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ClearLines() override;
    void AddResultLine(const std::string& text) override;
    void ShowCurrentFile(bool shown, const std::string& text) override;
    void ShowCounter(bool shown, const std::string& text) override;
    void ShowDatabaseBar(bool shown, int percent) override;
    void ShowReindexBar(bool shown, int percent) override;
    void SetEndState(const std::string& text) override;
    void SetRunning(bool running) override;
    void Pump() override;
    bool AskMissingFile(const std::string& path, int& action, std::string& newLocation,
                        std::string& searchPath) override;
    void ShowRelocateFailure(const std::string& location, const std::string& message) override;
    void ScanFolder(const std::string& folder, std::vector<std::string>& paths) override;

    // Declared before question_ and the widget pointers, so among the members it is constructed
    // first and destroyed last.
    Validator validator_;
    MissingFileQuestion question_;
    QListWidget* lines_ = nullptr;
    ElidedPathLabel* currentFile_ = nullptr;
    QLabel* counter_ = nullptr;
    QProgressBar* databaseBar_ = nullptr;
    QProgressBar* reindexBar_ = nullptr;
    QLabel* endState_ = nullptr;
    QPushButton* begin_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* close_ = nullptr;
};
