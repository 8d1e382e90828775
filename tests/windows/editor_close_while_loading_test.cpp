// An editor window closed by the window system while its large file is still loading: the load
// stops, the window goes without a message box, and another editor's unsaved work stays. Real
// editors on the program's controller; message boxes run an event loop of their own, as the
// real ones do, so that a window deleted under its box shows.
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "app/app_controller.h"
#include "editor/window/audio_file_frm.h"
#include "editor/window/property_box.h"
#include "platform/hand_clock_device.h"
#include "tests/app/fake_ui_seams.h"
#include "tests/app/indexer_stand_ins.h"
#include "tests/windows/real_editors_factory.h"
#include "windows/results/results_list.h"

namespace {

// A box that stays open over its window for a while, its event loop running meanwhile.
class ModalBoxSeams : public FakeUiSeams {
public:
    MessageAnswer MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon) override {
        const MessageAnswer answer = FakeUiSeams::MessageBox(owner, text, caption, buttons, icon);
        RunBox(owner);
        return answer;
    }
    MessageAnswer MessageBoxWithDefault(QWidget* owner, const std::string& text,
                                        const std::string& caption, MessageButtons buttons,
                                        MessageIcon icon,
                                        std::optional<MessageAnswer> defaultButton) override {
        const MessageAnswer answer = FakeUiSeams::MessageBoxWithDefault(owner, text, caption,
                                                                        buttons, icon,
                                                                        defaultButton);
        RunBox(owner);
        return answer;
    }

    bool ownerGoneUnderABox = false;

private:
    void RunBox(QWidget* owner) {
        const QPointer<QWidget> window(owner);
        const QPointer<QDialog> box(new QDialog(owner));
        box->show();
        QElapsedTimer open;
        open.start();
        while (open.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ownerGoneUnderABox = ownerGoneUnderABox || (owner != nullptr && window.isNull());
        delete box.data();
    }
};

// A valid 16-bit stereo 44.1 kHz WAVE file of the given size, its samples silence (a sparse
// file: it takes no room on the disk, and is read like any other).
void WriteLargeWave(const std::string& path, std::uint32_t dataBytes) {
    {
        std::ofstream out(path, std::ios::binary);
        const auto put = [&out](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.put(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        out.write("RIFF", 4);
        put(36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(44100, 4);
        put(44100 * 4, 4);
        put(4, 2);
        put(16, 2);
        out.write("data", 4);
        put(dataBytes, 4);
    }
    ASSERT_EQ(truncate(path.c_str(), 44 + static_cast<off_t>(dataBytes)), 0);
}

class EditorCloseWhileLoading : public IndexerCatalogTest {
protected:
    void SetUp() override {
        IndexerCatalogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousSystem_ = SetAudioSystem(&devices_);
        controller_ = std::make_unique<AppController>();
        controller_->SetToolWindowFactory(&factory_);
        previous_ = theController;
        theController = controller_.get();
    }
    void TearDown() override {
        if (controller_) {
            for (EditorBoxLink* box : controller_->EditorBoxes())
                controller_->CloseEditorWindow(box);
            theController = previous_;
            controller_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EP_AudioFileEditor::FreeClipboard();
            SetAudioSystem(previousSystem_);
        }
        IndexerCatalogTest::TearDown();
    }

    PropertyBoxObj* EditorOf(const std::string& path) const {
        for (EditorBoxLink* link : controller_->EditorBoxes())
            if (link->Path() == path)
                return dynamic_cast<PropertyBoxObj*>(link);
        return nullptr;
    }

    HandClockAudioSystem devices_;
    ShellLog log_;
    RealEditorsFactory factory_{log_};
    std::unique_ptr<AppController> controller_;

private:
    AppController* previous_ = nullptr;
    AudioSystem* previousSystem_ = nullptr;
};

TEST_P(EditorCloseWhileLoading, TheLoadStopsAndTheWindowGoesWithoutABox) {
    const std::string big = folder_.Path("big.wav");
    ASSERT_NO_FATAL_FAILURE(WriteLargeWave(big, 400'000'000));
    const struct {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"opened by the program", [&] { controller_->OpenFile(big); }},
        {"opened from a result row",
         [&] {
             SoundFileObj record;
             record.path = big;
             record.sampleRate = 44100;
             SoundVariantObj variant;
             variant.sampleRate = 44100;
             ResultsListObj list(nullptr, ResultsListObj::kMyTambrel, nullptr);
             list.InsertRow(record, variant, 0, 0, true, false);
             list.OpenRow(0);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalBoxSeams seams;
        // Another editor with unsaved work: half of its sound deleted.
        const std::string other = Wave("other" + std::to_string(++n) + ".wav", 1.0);
        ASSERT_TRUE(controller_->OpenFile(other));
        PropertyBoxObj* kept = EditorOf(other);
        ASSERT_NE(kept, nullptr);
        kept->app.SetCursor(0.25, 0.5, 0);
        kept->app.Delete();
        kept->SetModified(true);
        ASSERT_NEAR(kept->app.GetDuration(), 0.5, 1e-3);

        // The window system closes the new window at the first turn of its event loop, while
        // the status bar says the file is loading.
        bool closedWhileLoading = false;
        QTimer::singleShot(0, [&] {
            PropertyBoxObj* loading = EditorOf(big);
            if (loading == nullptr || loading->frame == nullptr)
                return;
            AudioFileFrm* frame = loading->frame;
            closedWhileLoading = frame->ProgressShown() && frame->ProgressValue() < 100;
            frame->windowHandle()->close();
        });
        c.open();
        EXPECT_TRUE(closedWhileLoading);
        ASSERT_TRUE(PumpUntil([&] { return EditorOf(big) == nullptr; }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(seams.boxes.empty()) << seams.boxes.front().text;
        EXPECT_FALSE(seams.ownerGoneUnderABox);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<AudioFileFrm*>(top))
                EXPECT_TRUE(!frame->isVisible() || frame->Owner() == kept)
                    << frame->windowTitle().toStdString();
        // The other editor and its work are as they were.
        ASSERT_EQ(controller_->EditorBoxes().size(), 1u);
        ASSERT_EQ(EditorOf(other), kept);
        ASSERT_NE(kept->frame, nullptr);
        EXPECT_TRUE(kept->frame->isVisible());
        EXPECT_TRUE(kept->modified);
        EXPECT_NEAR(kept->app.GetDuration(), 0.5, 1e-3);
        EXPECT_EQ(kept->frame->windowTitle().toStdString(),
                  "other" + std::to_string(n) + ".wav* (not in MyTambrel)");
        controller_->CloseEditorWindow(kept);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_ON_SQLITE(EditorCloseWhileLoading);

} // namespace
