// A catalogued file that is gone from the disk, opened from a result row and through the
// controller's OpenFile (the Manage window's double click, a file handed to the program): the
// user reads one message box, and no editor window is left behind.
#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

#include "app/app_controller.h"
#include "app/tool_windows.h"
#include "collection/audio_file_util.h"
#include "editor/window/property_box.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/support/sox_files.h"
#include "tests/windows/real_editors_factory.h"
#include "windows/results/results_list.h"

namespace {

class EditorOpenFailure : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        controller_ = std::make_unique<AppController>();
        controller_->SetToolWindowFactory(&factory_);
        previous_ = theController;
        theController = controller_.get();
    }
    void TearDown() override {
        if (controller_) {
            theController = previous_;
            controller_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        IndexerCatalogTest::TearDown();
    }

    // Catalogues a tone, then deletes it from the disk.
    void CatalogueThenDelete(const std::string& name) {
        file_.path = Wave(name, 0.5);
        std::string error;
        ASSERT_TRUE(AudioFileUtil::AnalyzeFile(file_, variants_, 0, error, nullptr, nullptr))
            << error;
        ASSERT_TRUE(catalog_->AddFile(file_, variants_));
        ASSERT_TRUE(std::filesystem::remove(file_.path));
    }

    ShellLog log_;
    RealEditorsFactory factory_{log_};
    std::unique_ptr<AppController> controller_;
    SoundFileObj file_;
    std::vector<SoundVariantObj> variants_;

private:
    AppController* previous_ = nullptr;
};

TEST_P(EditorOpenFailure, ADeletedCataloguedFileIsToldInOneBox) {
    ASSERT_NO_FATAL_FAILURE(CatalogueThenDelete("gone.wav"));
    FakeUiSeams seams;

    // A result row: the row's own words, which point to the validator.
    ResultsListObj list(nullptr, ResultsListObj::kMyTambrel, nullptr);
    list.InsertRow(file_, variants_.front(), 0, 0, true, false);
    list.OpenRow(0);
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text.rfind("Could not open file\n" + file_.path, 0), 0u)
        << seams.boxes[0].text;
    EXPECT_TRUE(controller_->EditorBoxes().empty());

    // The controller's OpenFile: nobody else tells, so the editor does, once.
    seams.boxes.clear();
    EXPECT_FALSE(controller_->OpenFile(file_.path));
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_NE(seams.boxes[0].text.find(file_.path), std::string::npos) << seams.boxes[0].text;
    EXPECT_TRUE(controller_->EditorBoxes().empty());

    // A path the catalog does not hold opens as a plain file: still one box.
    seams.boxes.clear();
    const std::string stray = folder_.Path("never-there.wav");
    EXPECT_FALSE(controller_->OpenFile(stray));
    EXPECT_EQ(seams.boxes.size(), 1u);
    SoundFileObj uncatalogued = file_;
    uncatalogued.path = stray;
    uncatalogued.fileId = -1;
    seams.boxes.clear();
    list.InsertRow(uncatalogued, variants_.front(), 0, 0, true, false);
    list.OpenRow(1);
    EXPECT_EQ(seams.boxes.size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A catalogued file whose bytes are no longer a sound: the row's one box carries the reader's
// reason, which the editor no longer shows in a box of its own.
TEST_P(EditorOpenFailure, ADamagedCataloguedFileIsToldInOneBoxWithTheReadersReason) {
    file_.path = Wave("damaged.wav", 0.5);
    std::string error;
    ASSERT_TRUE(AudioFileUtil::AnalyzeFile(file_, variants_, 0, error, nullptr, nullptr)) << error;
    ASSERT_TRUE(catalog_->AddFile(file_, variants_));
    {
        std::ofstream out(file_.path, std::ios::binary | std::ios::trunc);
        out << "RIFX this is no longer a sound file";
    }
    FakeUiSeams seams;
    ResultsListObj list(nullptr, ResultsListObj::kMyTambrel, nullptr);
    list.InsertRow(file_, variants_.front(), 0, 0, true, false);
    list.OpenRow(0);
    ASSERT_EQ(seams.boxes.size(), 1u);
    const std::string& text = seams.boxes[0].text;
    EXPECT_EQ(text.rfind("Could not open file\n" + file_.path + ":\n", 0), 0u) << text;
    EXPECT_NE(text.find(":\nCould not decode"), std::string::npos) << text;
    EXPECT_TRUE(controller_->EditorBoxes().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An MPEG file whose frames are all broken decodes to nothing: the editor says so in the
// words Manage uses for it, and leaves no empty editor behind.
TEST_P(EditorOpenFailure, AFileThatHoldsNoSoundIsToldAsManageTellsIt) {
    const std::string path = folder_.Path("broken.mp3");
    ASSERT_TRUE(RunSox("-n -r 44100 -c 1 -C 64 " + path + " synth 1 sine 440"));
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // The first frame's header stays, so the file is still known as MPEG; no frame after it
    // can be found or decoded.
    std::fill(bytes.begin() + 4, bytes.end(), 0x55);
    WriteFileBytes(path, bytes);
    SoundFileObj analysed;
    analysed.path = path;
    std::vector<SoundVariantObj> variants;
    std::string manageSays;
    ASSERT_FALSE(AudioFileUtil::AnalyzeFile(analysed, variants, 0, manageSays, nullptr, nullptr));
    ASSERT_EQ(manageSays, AudioFileUtil::NoSoundText(path));

    FakeUiSeams seams;
    EXPECT_FALSE(controller_->OpenFile(path));
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_NE(seams.boxes[0].text.find(manageSays), std::string::npos) << seams.boxes[0].text;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controller_->EditorBoxes().empty());
}

INSTANTIATE_ON_SQLITE(EditorOpenFailure);

} // namespace
