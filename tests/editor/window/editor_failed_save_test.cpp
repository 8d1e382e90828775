// Saves that fail part way, as on a full disk, pressed as the window system presses them: the
// file on disk stays as it was, the user is told, and the next save writes everything.
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "collection/audio_file_util.h"
#include "tests/editor/window/editor_window_fixture.h"

namespace {

// Files the process writes may grow to a few hundred bytes only; a write beyond fails as on a
// full disk (the signal that would end the process is ignored meanwhile).
class DiskAlmostFull {
public:
    DiskAlmostFull() {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit small = previous_;
        small.rlim_cur = 512;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~DiskAlmostFull() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    DiskAlmostFull(const DiskAlmostFull&) = delete;
    DiskAlmostFull& operator=(const DiskAlmostFull&) = delete;

private:
    rlimit previous_{};
    void (*previousSignal_)(int) = nullptr;
};

int TemporaryFiles(const std::string& inFolderOf) {
    int n = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(inFolderOf).parent_path()))
        n += entry.path().extension() == ".tmp" ? 1 : 0;
    return n;
}

using EditorFailedSave = EditorByInput;

TEST_P(EditorFailedSave, WhatAFailedSaveWouldHaveWrittenIsWrittenByTheNextOne) {
    enum SaveBy { kCtrlS, kSaveAsButton };
    const struct {
        const char* name;
        SaveBy save;
        const char* typed;   // into Description; empty: the file is saved as it is
        const char* message; // of the failed save
    } cases[] = {
        {"a typed description, Ctrl+S over the file", kCtrlS, "barking",
         "Error occured while writing audio data"},
        {"a typed description, Save As to another name", kSaveAsButton, "barking",
         "Error occured while writing audio data"},
        {"nothing changed, Save As to another name", kSaveAsButton, "", "File could not be saved"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Tone("dog" + std::to_string(n) + ".wav");
        const std::string target =
            c.save == kCtrlS ? path : folder.Path("barking" + std::to_string(n) + ".wav");
        ++n;
        const auto bytes = ReadFileBytes(path);
        Open(path);
        ShowActive();
        if (*c.typed != 0) {
            Click(View().Control(1110));
            for (const char* ch = c.typed; *ch != 0; ++ch)
                QTest::keyClick(Window(), *ch);
        }
        auto save = [&] {
            if (c.save == kCtrlS) {
                QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
            } else {
                seams.paths.push_back({target, 3});
                Click(ToolbarButton(AudioFileFrm::kSaveAs));
            }
            QCoreApplication::processEvents();
        };
        {
            DiskAlmostFull full;
            save();
        }
        ASSERT_EQ(seams.boxes.size(), 1u);
        EXPECT_EQ(seams.boxes[0].text, c.message);
        EXPECT_EQ(ReadFileBytes(path), bytes);
        EXPECT_EQ(c.save == kCtrlS, std::filesystem::exists(target));
        EXPECT_EQ(TemporaryFiles(path), 0);
        seams.boxes.clear();

        save();
        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
        SoundFileObj written;
        AudioFileUtil::ReadFileInfo(target, written);
        EXPECT_EQ(written.description, c.typed);
        if (*c.typed == 0) {
            EXPECT_EQ(ReadFileBytes(target), bytes);
        }
        box.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalog, EditorFailedSave, testing::Values(Engine::SQLite), EngineName);

} // namespace
