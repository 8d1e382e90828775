/*
 * Connects the category tree to the rest of the program. Each host call forwards to theController
 * or theMainFrame, and does nothing when that global is absent; a query then gives false or null.
 * MakeCategoryTreePane builds the view and hands it ownership of a fresh host.
 */
#include "windows/category/controller_tree_host.h"

#include <QWidget>

#include "app/app_controller.h"
#include "app/main_frame.h"
#include "windows/category/category_tree_view.h"

void ControllerTreeHost::ShowCategory(int cls, const std::string& category,
                                      const std::string& subCategory, bool redraw) {
    if (theController)
        theController->ShowCategory(cls, category, subCategory, redraw);
}

void ControllerTreeHost::OpenTextSearch(const std::string& keywords) {
    if (theController)
        theController->OpenTextSearch(keywords);
}

bool ControllerTreeHost::UpdateCatalogFiles(std::vector<SoundFileObj>& records,
                                            const std::vector<SoundFileObj>& bases) {
    // False both when there is no controller and when the controller's update fails; the bases go
    // by address.
    return theController && theController->UpdateCatalogFiles(records, &bases);
}

void ControllerTreeHost::ShownCategory(int& cls, std::string& category,
                                       std::string& subCategory) const {
    // The outputs are reset first, so without a controller the caller reads class -1 and empty
    // names, never stale values.
    cls = -1;
    category.clear();
    subCategory.clear();
    if (!theController)
        return;
    cls = theController->ShownClass();
    category = theController->ShownCategory();
    subCategory = theController->ShownSubCategory();
}

void ControllerTreeHost::SetShownCategory(int cls, const std::string& category,
                                          const std::string& subCategory) {
    if (theController)
        theController->SetShownCategory(cls, category, subCategory);
}

void ControllerTreeHost::ShowBusyTip(int stringId, bool restore) {
    if (theController)
        theController->ShowBusyTip(stringId, restore);
}

void ControllerTreeHost::SetStatusText(const std::string& text) {
    if (theMainFrame)
        theMainFrame->SetStatusText(text);
}

void ControllerTreeHost::ActivateMainFrame() {
    if (!theMainFrame)
        return;
    theMainFrame->activateWindow();
    theMainFrame->raise();
    theMainFrame->update();
}

QWidget* ControllerTreeHost::ResultsPresentation() {
    // Null either when there is no controller or when the controller has no main pane.
    MainResultsPaneLink* pane = theController ? theController->MainPane() : nullptr;
    return pane ? pane->ActivePresentation() : nullptr;
}

QWidget* ControllerTreeHost::PumpWindow() { return theMainFrame; }

ToolWindowFactory::CategoryTreePane MakeCategoryTreePane(QWidget* parent) {
    LocalFilesView* view = LocalFilesView::Create(std::make_unique<ControllerTreeHost>(), parent);
    // The one view fills both members of the pane, since LocalFilesView is both the widget and the
    // CategoryTreeLink.
    return {view, view};
}
