// What a closed "Manage MyTambrel" window leaves alive: a session (files dropped on the table,
// an update run through them, the whole window painted) repeated many times keeps no more
// objects and no more memory than the first one did.
#include "tests/windows/manage/manage_fixture.h"

#include "tests/support_qt/live_objects.h"
#include "tests/support_qt/wait_until.h"

#include <QGesture>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// What a window could leave: not the toolkit's pooled drawing threads (which come and go by
// themselves) nor the gestures its gesture manager deletes with its next event.
bool WindowObject(const QObject& object) {
    return object.thread() == QCoreApplication::instance()->thread() &&
           qobject_cast<const QThread*>(&object) == nullptr &&
           qobject_cast<const QGesture*>(&object) == nullptr;
}

class ManageWindowLifetime : public ManageWindowTest {
protected:
    void Session(const std::vector<std::string>& sounds) {
        OpenWindow();
        ASSERT_TRUE(Drop(sounds));
        box_->BeginUpdate();
        ASSERT_TRUE(WaitUntil([&] { return !box_->IsRunning() && !box_->Task().IsRunning(); }));
        // Every pane, header and scroll bar drawn, as a window on the screen is.
        frame_->grab();
        CloseWindow();
        box_.reset();
        ASSERT_TRUE(frame_.isNull());
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TEST_P(ManageWindowLifetime, SessionsLeaveNothingBehind) {
    const std::vector<std::string> sounds = {Sound("a.wav"), Sound("b.wav")};
    CloseWindow();
    box_.reset();
    // The first session brings what stays for the program's life (the style's shared
    // pictures, the catalog's statements, the update's threads).
    ASSERT_NO_FATAL_FAILURE(Session(sounds));
    ASSERT_NO_FATAL_FAILURE(Session(sounds));
    LiveObjects live;
    const std::size_t before = HeapBytesInUse();
    const int objectsAfterOne = [&] {
        Session(sounds);
        return live.Count(WindowObject);
    }();
    constexpr int kSessions = 8;
    for (int i = 1; i < kSessions; ++i)
        ASSERT_NO_FATAL_FAILURE(Session(sounds));
    EXPECT_LE(live.Count(WindowObject), objectsAfterOne) << live.Describe();
    // A session still adds its rows' pages to the catalog's cache; the window's own pictures
    // were 60 KB a session.
    const double perSession =
        (static_cast<double>(HeapBytesInUse()) - static_cast<double>(before)) / kSessions;
    EXPECT_LT(perSession, 24.0 * 1024) << live.Describe();
}

INSTANTIATE_ON_SQLITE(ManageWindowLifetime);

} // namespace
