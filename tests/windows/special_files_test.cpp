// Paths named like sounds that are no files at all (a FIFO, a socket, a device, a folder):
// File/Open in the main window, a Manage update and a validator run each say what the path is
// and go on; none of them waits in open() for a writer that never comes.
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_controller.h"
#include "app/main_frame.h"
#include "app/validator_dlg.h"
#include "collection/audio_file_util.h"
#include "collection/db/metadata_file.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/journey/input_driver.h"
#include "tests/windows/manage/manage_input_fixture.h"
#include "tests/windows/real_editors_factory.h"

namespace {

using namespace std::chrono_literals;

std::string FifoText(const std::string& path) {
    return "Not a file but a named pipe (FIFO): '" + path + "'";
}

// A program that opens a FIFO for reading waits in open() until a writer comes. This one
// comes after a while, again and again, so that such a wait fails the test instead of
// hanging it; Came() tells whether anybody was waiting.
class LateFifoWriter {
public:
    explicit LateFifoWriter(std::string path)
        : path_(std::move(path)), thread_([this] { Run(); }) {}
    ~LateFifoWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    bool Came() {
        std::lock_guard lock(mutex_);
        return came_;
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, 5s, [this] { return stop_; }))
            return;
        while (!stop_) {
            // Without a reader waiting, a non-blocking open for writing fails at once.
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                came_ = true;
                ::close(writer);
            }
            changed_.wait_for(lock, 50ms, [this] { return stop_; });
        }
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    bool came_ = false;
    std::thread thread_;
};

// A socket bound at the path for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path) : descriptor_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = descriptor_ >= 0 &&
                ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~BoundSocket() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    bool bound = false;

private:
    int descriptor_;
};

// File/Open in the main window, picked with the mouse, the dialog answering with the path.
class SpecialFileOpen : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previous_ = theController;
        theController = &controller_;
        controller_.SetToolWindowFactory(&factory_);
        frame_ = std::make_unique<CMainFrame>(&factory_);
        controller_.SetMainPanes(frame_->TreeLink(), frame_->PaneLink());
        frame_->show();
        frame_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    }
    void TearDown() override {
        if (frame_) {
            frame_.reset();
            theController = previous_;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        IndexerCatalogTest::TearDown();
    }

    ScopedProfileFolder profile_;
    ShellLog log_;
    RealEditorsFactory factory_{log_};
    AppController controller_;
    std::unique_ptr<CMainFrame> frame_;

private:
    AppController* previous_ = nullptr;
};

TEST_P(SpecialFileOpen, FileOpenSaysWhatThePathIsAndLeavesNoEditor) {
    const std::string fifo = folder_.Path("y.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LateFifoWriter writer(fifo);
    BoundSocket socket(folder_.Path("s.wav"));
    ASSERT_TRUE(socket.bound);
    const std::string folder = folder_.Path("d.wav");
    std::filesystem::create_directory(folder);
    const struct {
        std::string path;
        std::string refusal;
    } cases[] = {
        {fifo, FifoText(fifo)},
        {folder_.Path("s.wav"), "Not a file but a socket: '" + folder_.Path("s.wav") + "'"},
        {"/dev/null", "Not a file but a device: '/dev/null'"},
        {folder, "Not a file but a folder: '" + folder + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakeUiSeams seams;
        seams.dialogAnswer = &c.path;
        ASSERT_TRUE(input::PickMenu(frame_.get(), "File", "Open..."));
        ASSERT_TRUE(input::WaitUntil([&] { return !seams.boxes.empty(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(seams.dialogs.size(), 1u);
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_NE(seams.boxes[0].text.find(c.refusal), std::string::npos) << seams.boxes[0].text;
        EXPECT_TRUE(controller_.EditorBoxes().empty());
    }
    EXPECT_FALSE(writer.Came()) << "the open waited for a writer";
}

// Tools/Import of a metadata file that is no file (a FIFO, a link to an endless device), or a
// file far larger than any export: one box says why, at once, and nothing is listed.
TEST_P(SpecialFileOpen, ImportSaysWhatTheMetadataPathIsAndListsNothing) {
    const std::string fifo = folder_.Path("pipe.tmi");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    LateFifoWriter writer(fifo);
    const std::string endless = folder_.Path("zero.tmi");
    std::filesystem::create_symlink("/dev/zero", endless);
    // Sparse: past the bound without taking the disk.
    const std::string huge = folder_.Path("huge.tmi");
    {
        std::ofstream(huge) << "TAMBREL METADATA\n";
    }
    std::filesystem::resize_file(huge, kMetadataFileMaxBytes + 1);
    const struct {
        std::string path;
        std::string box;
    } cases[] = {
        {fifo, "unable to open metadata file: " + FifoText(fifo)},
        {endless, "unable to open metadata file: Not a file but a device: '" + endless + "'"},
        {huge, "metadata file is too large (more than 256 MB, far more than an export of "
               "MyTambrel writes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakeUiSeams seams;
        seams.dialogAnswer = &c.path;
        ASSERT_TRUE(input::PickMenu(frame_.get(), "Tools", "Import into MyTambrel..."));
        ASSERT_TRUE(input::WaitUntil([&] { return !seams.boxes.empty(); }));
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text, c.box);
        EXPECT_EQ(controller_.ManageBox(), nullptr);
    }
    EXPECT_FALSE(writer.Came()) << "the import waited for a writer";
}

INSTANTIATE_ON_SQLITE(SpecialFileOpen);

// A Manage update over a row whose file became a FIFO after it was listed, and over a FIFO
// listed as it is.
class SpecialFileUpdate : public ManageByInput {};

TEST_P(SpecialFileUpdate, TheRowFailsWithWhatThePathIsAndTheUpdateEnds) {
    const std::string first = Sound("first.wav");
    const std::string replaced = Sound("y.wav");
    const std::string last = Sound("last.wav");
    ASSERT_TRUE(Drop({first, replaced, last}));
    ASSERT_TRUE(std::filesystem::remove(replaced));
    ASSERT_EQ(::mkfifo(replaced.c_str(), 0600), 0);
    const std::string listed = folder_.Path("sounds/z.wav");
    ASSERT_EQ(::mkfifo(listed.c_str(), 0600), 0);
    LateFifoWriter replacedWriter(replaced);
    LateFifoWriter listedWriter(listed);
    ASSERT_TRUE(Drop({listed}));
    ASSERT_EQ(Rows(), 4);
    // Listed, the FIFO says at once what it is.
    EXPECT_EQ(Row(3).state, CatalogUpdateItem::kError);
    EXPECT_EQ(Row(3).GetColumnText(CatalogUpdateItem::kStatus), FifoText(listed));

    ASSERT_NO_FATAL_FAILURE(ClickUpdate());
    EXPECT_EQ(Row(1).state, CatalogUpdateItem::kError);
    EXPECT_EQ(Row(1).record.errorText, FifoText(replaced));
    EXPECT_EQ(Row(1).GetColumnText(CatalogUpdateItem::kStatus), FifoText(replaced));
    EXPECT_EQ(Row(3).GetColumnText(CatalogUpdateItem::kStatus), FifoText(listed));
    EXPECT_TRUE(catalog_->IsInCatalog(first));
    EXPECT_TRUE(catalog_->IsInCatalog(last));
    EXPECT_FALSE(catalog_->IsInCatalog(replaced));
    EXPECT_FALSE(catalog_->IsInCatalog(listed));
    EXPECT_FALSE(replacedWriter.Came()) << "the update waited for a writer";
    EXPECT_FALSE(listedWriter.Came()) << "the listing waited for a writer";
}

INSTANTIATE_ON_SQLITE(SpecialFileUpdate);

// A validator run over a catalogued file that has become a FIFO since.
class SpecialFileValidation : public IndexerCatalogTest {};

TEST_P(SpecialFileValidation, TheRunSaysWhatThePathIsAndCompletes) {
    const std::string path = Wave("v.wav", 0.5);
    SoundFileObj file;
    file.path = path;
    std::vector<SoundVariantObj> variants;
    std::string error;
    ASSERT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, 0, error, nullptr, nullptr)) << error;
    ASSERT_TRUE(catalog_->AddFile(file, variants));
    ASSERT_TRUE(std::filesystem::remove(path));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Newer than the index date, so that the run reads it again.
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec += 5;
    times[1] = times[0];
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
    LateFifoWriter writer(path);

    FakeController controller;
    FakeUiSeams seams;
    ValidatorDlg dialog(nullptr, controller);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    input::Click(dialog.BeginButton());
    ASSERT_TRUE(input::WaitUntil([&] { return dialog.BeginButton()->isEnabled(); }));
    ASSERT_EQ(dialog.Lines()->count(), 1);
    EXPECT_EQ(dialog.Lines()->item(0)->text().toStdString(), path + ": " + FifoText(path));
    EXPECT_EQ(dialog.EndState()->text().toStdString(), "Validation complete");
    EXPECT_TRUE(catalog_->IsInCatalog(path));
    EXPECT_FALSE(writer.Came()) << "the run waited for a writer";
}

// Catalogued files replaced by links to devices whose times are old: the run never reads them
// as changed, and still gives each its line, leaving the entries to the user.
TEST_P(SpecialFileValidation, EveryCataloguedPathThatIsNoLongerAFileGetsItsLine) {
    std::vector<std::string> paths;
    for (const char* device : {"/dev/null", "/dev/urandom"}) {
        const std::string path =
            Wave(std::filesystem::path(device).filename().string() + ".wav", 0.5);
        SoundFileObj file;
        file.path = path;
        std::vector<SoundVariantObj> variants;
        std::string error;
        ASSERT_TRUE(AudioFileUtil::AnalyzeFile(file, variants, 0, error, nullptr, nullptr))
            << error;
        ASSERT_TRUE(catalog_->AddFile(file, variants));
        ASSERT_TRUE(std::filesystem::remove(path));
        std::filesystem::create_symlink(device, path);
        paths.push_back(path);
    }

    FakeController controller;
    FakeUiSeams seams;
    ValidatorDlg dialog(nullptr, controller);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    input::Click(dialog.BeginButton());
    ASSERT_TRUE(input::WaitUntil([&] { return dialog.BeginButton()->isEnabled(); }));
    std::vector<std::string> lines;
    for (int i = 0; i < dialog.Lines()->count(); ++i)
        lines.push_back(dialog.Lines()->item(i)->text().toStdString());
    std::sort(lines.begin(), lines.end());
    std::sort(paths.begin(), paths.end());
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(lines[i], paths[i] + ": Not a file but a device: '" + paths[i] + "'");
    EXPECT_EQ(dialog.EndState()->text().toStdString(), "Validation complete");
    EXPECT_TRUE(seams.boxes.empty());
    for (const std::string& path : paths)
        EXPECT_TRUE(catalog_->IsInCatalog(path));
}

INSTANTIATE_ON_SQLITE(SpecialFileValidation);

} // namespace
