/*
 * Stands in for the program's user-interface seams in tests. Constructing it installs it and keeps
 * the seams it displaced, and destroying it puts them back. Message boxes and file dialog requests
 * are recorded and answered from the public answer fields, which a test sets before the code under
 * test asks.
 */
#pragma once

#include "app/ui_seams.h"

#include <optional>
#include <string>
#include <vector>

// Records every message box, dialog and link, and answers as told. Installed for the
// lifetime of the object.
class FakeUiSeams : public UiSeams {
public:
    struct Box {
        std::string text, caption;
        MessageButtons buttons;
        MessageIcon icon;
        std::optional<MessageAnswer> defaultButton;
        QWidget* owner = nullptr; // the window the box opens over
    };

    // Each fake restores exactly what it displaced, so nested fakes unwind correctly when
    // destroyed newest first.
    FakeUiSeams() { previous_ = InstallUiSeams(this); }
    ~FakeUiSeams() override { InstallUiSeams(previous_); }

    MessageAnswer MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon) override {
        boxes.push_back({text, caption, buttons, icon, std::nullopt, owner});
        return boxAnswer;
    }
    MessageAnswer MessageBoxWithDefault(QWidget* owner, const std::string& text,
                                        const std::string& caption, MessageButtons buttons,
                                        MessageIcon icon,
                                        std::optional<MessageAnswer> defaultButton) override {
        boxes.push_back({text, caption, buttons, icon, defaultButton, owner});
        return boxAnswer;
    }
    bool FileDialog(QWidget*, FileDialogRequest& request) override {
        dialogs.push_back(request);
        // With no answer set, the dialog counts as cancelled. Otherwise the stored path and filter
        // overwrite the request.
        if (!dialogAnswer)
            return false;
        request.path = *dialogAnswer;
        request.filterIndex = filterAnswer;
        return true;
    }
    bool FolderDialog(QWidget*, const std::string&, std::string& folder) override {
        if (!dialogAnswer)
            return false;
        folder = *dialogAnswer;
        return true;
    }
    bool OpenUrl(const std::string& url) override {
        urls.push_back(url);
        return urlOpens;
    }

    std::vector<Box> boxes;
    std::vector<FileDialogRequest> dialogs;
    std::vector<std::string> urls;
    MessageAnswer boxAnswer = MessageAnswer::Ok;
    // The pointed-to string must outlive every call that reads it. Folder dialogs use the same
    // answer.
    const std::string* dialogAnswer = nullptr; // null: the dialog is cancelled
    int filterAnswer = 1;
    bool urlOpens = true;

private:
    UiSeams* previous_;
};
