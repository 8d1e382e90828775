#pragma once
// Waits for something the event loop brings (a posted delivery, a deferred close, a worker's
// notice) in a way that a gtest assertion can check: QTest's QTRY_* macros report a run-out
// wait to QTest only, so under gtest it would pass unseen.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

// Runs the event loop until the condition holds; false when it still did not after the time.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
