#pragma once
// A tool-window factory whose editors and Manage window are the program's own; every other
// window is a stand-in that records what it is asked.

#include <memory>

#include "editor/window/property_box.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "windows/manage/manage_window.h"

class RealEditorsFactory : public FakeFactory {
public:
    explicit RealEditorsFactory(ShellLog& log) : FakeFactory(log) {
        manageBoxes = [](IndexerBoxController& c) { return MakeManageBox(c); };
    }
    std::unique_ptr<EditorBoxLink> NewEditorBox() override {
        return std::make_unique<PropertyBoxObj>();
    }
};
