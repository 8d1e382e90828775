/*
 * Gives each category-tree test a fresh catalog, controller and LocalFilesView tied together
 * through the globals theCatalogDb and theController, restoring the earlier globals on tear-down.
 * Tests Add files through the controller, call Start to build and show the tree, then use Tree,
 * Filed, Click, DragOver and Drop to inspect and drive it. TearDown removes every file through the
 * controller and expects each class's count in theSoundCategoryTree back at zero, which checks
 * that the counts were kept in step with the catalog throughout.
 */
#include "tests/windows/category/category_tree_fixture.h"
#include "tests/windows/catalog_files_removed.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "collection/search_criteria.h"

void CategoryTreeTest::SetUp() {
    CatalogTest::SetUp();
    // After a skip or fatal failure catalog_ stays null, which is how TearDown knows there is
    // nothing of this fixture to undo.
    if (IsSkipped() || HasFatalFailure())
        return;
    for (int cls = 1; cls <= 3; ++cls)
        ASSERT_EQ(theSoundCategoryTree.FileCount(cls, {}, {}), 0) << "counts left by another test";
    // Any catalog message fails the test; the previous hook is kept so TearDown can put it back.
    previousHook_ = SetCatalogMessageHook([](const char* text) { ADD_FAILURE() << text; });
    catalog_ = std::make_unique<CatalogDbObj>(dsn);
    previousCatalog_ = theCatalogDb;
    theCatalogDb = catalog_.get();
    controller_ = std::make_unique<AppController>();
    previousController_ = theController;
    theController = controller_.get();
    controller_->SetToolWindowFactory(&factory_);
    auto host = std::make_unique<RecordingTreeHost>();
    host_ = host.get();
    // The view owns the host; host_ is only a pointer kept for the tests.
    view_.reset(LocalFilesView::Create(std::move(host), nullptr));
    view_->resize(320, 640);
    controller_->SetMainPanes(view_.get(), nullptr);
}

void CategoryTreeTest::TearDown() {
    if (catalog_) {
        // Every file leaves through the controller, which brings the taxonomy's counts back
        // to nothing when they were kept in step all along.
        RemoveEveryFileThroughController(*controller_, *catalog_);
        for (int cls = 1; cls <= 3; ++cls)
            EXPECT_EQ(theSoundCategoryTree.FileCount(cls, {}, {}), 0) << "class " << cls;
        // The order matters: the model tester goes before the view whose model it watches, the
        // panes are cleared before the view is destroyed, each global is restored before its
        // object is destroyed, and deferred deletions run so that nothing waits for the next test.
        modelTester_.reset();
        controller_->SetMainPanes(nullptr, nullptr);
        view_.reset();
        theController = previousController_;
        controller_.reset();
        theCatalogDb = previousCatalog_;
        catalog_.reset();
        SetCatalogMessageHook(previousHook_);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CatalogTest::TearDown();
}

void CategoryTreeTest::Add(const std::string& name, int cls, const std::string& category,
                           const std::string& subCategory, int pitches, int format) {
    SoundFileObj file;
    file.path = "/sounds/" + name;
    file.sampleRate = 44100;
    file.format = format;
    file.channels = 1;
    file.duration = 1000;
    file.soundClass = cls;
    file.category = category;
    file.subcategory = subCategory;
    file.description = name;
    // With pitches 2, the variants have rates 44100 and 88200 and durations 1000 and 500.
    std::vector<SoundVariantObj> variants(static_cast<std::size_t>(pitches));
    const unsigned char points[5] = {1, 200, 30, 40, 50};
    for (int i = 0; i < pitches; ++i) {
        SoundVariantObj& v = variants[static_cast<std::size_t>(i)];
        v.sampleRate = 44100 * (i + 1);
        v.duration = 1000 / (i + 1);
        v.key = 13;
        v.bpm = -1;
        v.SetData(points, sizeof points);
    }
    // Going through the controller rather than the catalog keeps the shared category counts in
    // step.
    ASSERT_TRUE(controller_->AddCatalogFile(file, variants)) << name;
}

void CategoryTreeTest::Start() {
    // Startup runs only while the factory has no list, so a second Start does not run it again.
    if (!factory_.list)
        controller_->Startup();
    ASSERT_NE(factory_.list, nullptr);
    // Fatal mode stops the test at the first inconsistency the tester finds in the tree's model.
    modelTester_ = std::make_unique<QAbstractItemModelTester>(
        view_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    view_->expandAll();
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
}

std::string CategoryTreeTest::Filed(const std::string& name) {
    SoundFileObj file;
    if (!catalog_->GetFileByPath("/sounds/" + name, file))
        return "not catalogued";
    // For example "2/Ambience/Wind" for class 2, category Ambience and sub-category Wind.
    return std::to_string(file.soundClass) + "/" + file.category + "/" + file.subcategory;
}

namespace {
void Dump(const QTreeWidgetItem* item, int depth, std::string& out) {
    // One dash per level of depth, and a "*" after items whose ItemData is 1.
    out += std::string(static_cast<std::size_t>(depth), '-') + item->text(0).toStdString() +
           (LocalFilesView::ItemData(item) == 1 ? "*" : "") + "\n";
    for (int i = 0; i < item->childCount(); ++i)
        Dump(item->child(i), depth + 1, out);
}
} // namespace

std::string CategoryTreeTest::Tree() const {
    std::string out;
    for (int i = 0; i < view_->topLevelItemCount(); ++i)
        Dump(view_->topLevelItem(i), 0, out);
    return out;
}

QPoint CategoryTreeTest::Centre(QTreeWidgetItem* item) const {
    // Scrolling first puts the item in the viewport, so its rectangle is where a click lands.
    view_->scrollToItem(item);
    return view_->visualItemRect(item).center();
}

void CategoryTreeTest::Click(QTreeWidgetItem* item) {
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, Centre(item));
}

// Sends enter and then move straight to the viewport; a refusal of either gives IgnoreAction,
// otherwise the action the view chose.
Qt::DropAction CategoryTreeTest::DragOver(QTreeWidgetItem* item, const QMimeData& data) {
    const QPoint at = Centre(item);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view_->viewport(), &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view_->viewport(), &move);
    return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
}

void CategoryTreeTest::Drop(QTreeWidgetItem* item, const QMimeData& data) {
    // The drop is only sent once hovering is accepted as a copy, as it would be in a real drag.
    ASSERT_EQ(DragOver(item, data), Qt::CopyAction);
    QDropEvent drop(QPointF(Centre(item)), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    {});
    QCoreApplication::sendEvent(view_->viewport(), &drop);
}
