// The program started while the catalog's disk is full: one box names the full disk, none
// opens under the splash, and once there is room the category tree reads its counts as soon
// as the catalog answers again, without a restart.
#include "app/app_controller.h"
#include "app/initialize_wnd.h"
#include "app/main_frame.h"
#include "app/tambrel_app.h"
#include "collection/catalog_db.h"
#include "collection/catalog_message.h"
#include "collection/db/schema.h"
#include "collection/sound_category_tree.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/shell/shell_stand_ins.h"
#include "tests/collection/db/catalog_test_env.h"
#include "tests/collection/stored_sounds.h"
#include "tests/support/small_disk.h"
#include "tests/support_qt/wait_until.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Notes, with each box, whether the splash was on the screen over it.
class SplashWatchingSeams : public FakeUiSeams {
public:
    MessageAnswer MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon) override {
        underSplash.push_back(SplashShown());
        return FakeUiSeams::MessageBox(owner, text, caption, buttons, icon);
    }
    static bool SplashShown() {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
            return qobject_cast<InitializeWnd*>(w) != nullptr && w->isVisible();
        });
    }
    std::vector<bool> underSplash;
};

// The main window's category tree, as labels.
class TreePaneFactory : public FakeFactory {
public:
    using FakeFactory::FakeFactory;
    CategoryTreePane NewCategoryTreePane(QWidget* parent) override {
        return {new QWidget(parent), &tree}; // the widget is the splitter's
    }
    bool Shows(const std::string& label) const {
        return std::any_of(tree.nodes.begin(), tree.nodes.end(),
                           [&](const FakeTree::Node& node) { return node.text == label; });
    }
    FakeTree tree;
};

SoundFileObj Instrument(const std::string& path) {
    return StoredSound(path, 2, "Keyboards", "Piano");
}

TEST(StartOnAFullDisk, OneBoxNamesTheFullDiskAfterTheSplashAndTheCountsComeOnceThereIsRoom) {
    const CatalogTestEnv& env = CatalogTestEnv::Get();
    SmallDisk disk;
    const std::string failure = disk.Mount(env.preparedFolder, std::size_t{4} << 20);
    if (!failure.empty())
        GTEST_SKIP() << "no file system of the test's own can be mounted: " << failure;
    const std::string database = env.preparedFolder + "/catalog.db";
    {
        DB_handle* h = nullptr;
        ASSERT_FALSE(DB_connect(env.preparedDsn.c_str(), "", "", &h));
        std::vector<std::string> created;
        EXPECT_FALSE(DB_create_catalog_tables(h, DB_engine::SQLite, &created));
        EXPECT_FALSE(DB_build_shadow_tables(h, 0));
        EXPECT_FALSE(DB_disconnect(h));
        CatalogDbObj before(env.preparedDsn);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            SoundFileObj file = Instrument(std::string("/sounds/") + name);
            ASSERT_TRUE(before.AddFile(file, StoredSoundVariant()));
        }
    }
    ASSERT_TRUE(disk.Fill());

    SplashWatchingSeams seams;
    const CatalogMessageHook previousHook = SetCatalogMessageHook(ShowCatalogMessageBox);
    ScopedProfileFolder profile;
    ShellLog log;
    TreePaneFactory factory(log);
    CatalogDbObj catalog(env.preparedDsn);
    CatalogDbObj* previousCatalog = theCatalogDb;
    theCatalogDb = &catalog;
    AppController* previousController = theController;
    {
        AppController controller;
        theController = &controller;
        controller.SetToolWindowFactory(&factory);
        auto app = std::make_unique<VERIzuderApp>();
        // Ends the splash's wait as a click would, once the splash is up.
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* splash = qobject_cast<InitializeWnd*>(w); splash && splash->isVisible())
                    splash->clicked = true;
        });
        clicker.start(20);
        ASSERT_TRUE(app->InitInstance({}));
        clicker.stop();

        ASSERT_EQ(seams.boxes.size(), 1u) << seams.boxes.back().text;
        EXPECT_EQ(seams.boxes[0].text.rfind("MyTambrel could not be changed: the disk is full.", 0),
                  0u)
            << seams.boxes[0].text;
        EXPECT_EQ(std::count(seams.underSplash.begin(), seams.underSplash.end(), true), 0);
        EXPECT_TRUE(theSoundCategoryTree.CountsMissing());

        // Room again. The user's next action finds the catalog answering, and the tree shows
        // what the catalog holds, a file stored since included.
        disk.Free();
        BeginCatalogUserAction();
        SoundFileObj added = Instrument("/sounds/d.wav");
        ASSERT_TRUE(controller.AddCatalogFile(added, StoredSoundVariant()));
        ASSERT_TRUE(WaitUntil([&] { return factory.Shows("Instruments (4)"); }))
            << "the tree does not show the catalog's counts";
        EXPECT_TRUE(factory.Shows("Keyboards (4)"));
        EXPECT_TRUE(factory.Shows("Piano (4)"));
        EXPECT_FALSE(theSoundCategoryTree.CountsMissing());
        EXPECT_EQ(seams.boxes.size(), 1u);

        app->DestroyMainFrame();
        app.reset();
        theController = previousController;
    }
    theCatalogDb = previousCatalog;
    SetCatalogMessageHook(previousHook);
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(database + suffix, ec);
}

} // namespace
