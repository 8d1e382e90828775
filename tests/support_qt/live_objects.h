#pragma once
// What is alive in the process, for tests that open and close a window many times and find
// what each close leaves behind: the QObjects (seen through the hooks Qt keeps for object
// inspectors) and the bytes the heap holds in use.

#include <QObject>
#include <cstddef>
#include <functional>
#include <malloc.h>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

// Qt's table of inspector hooks (its private qhooks_p.h): entry 3 is called from every
// QObject's constructor, entry 4 from every destructor.
extern Q_CORE_EXPORT quintptr qtHookData[];
// The address sanitizer's count, where the tests run under it (its allocator replaces the
// C library's, whose count then says nothing).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

inline std::size_t HeapBytesInUse() {
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The QObjects made while it watches and still alive. One at a time.
class LiveObjects {
public:
    LiveObjects() {
        Self() = this;
        qtHookData[kAdd] = reinterpret_cast<quintptr>(&Added);
        qtHookData[kRemove] = reinterpret_cast<quintptr>(&Removed);
    }
    ~LiveObjects() {
        qtHookData[kAdd] = 0;
        qtHookData[kRemove] = 0;
        Self() = nullptr;
    }
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    // Those alive for which counted is true.
    int Count(const std::function<bool(const QObject&)>& counted) {
        std::lock_guard<std::mutex> lock(mutex_);
        int count = 0;
        for (const QObject* object : alive_)
            count += counted(*object) ? 1 : 0;
        return count;
    }
    // One line per class (and object name) with its count.
    std::string Describe() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::map<std::string, int> classes;
        for (QObject* object : alive_) {
            std::string key = object->metaObject()->className();
            if (!object->objectName().isEmpty())
                key += " \"" + object->objectName().toStdString() + "\"";
            ++classes[key];
        }
        std::string text;
        for (const auto& [name, count] : classes)
            text += name + " x" + std::to_string(count) + "\n";
        return text;
    }

private:
    static constexpr int kAdd = 3;
    static constexpr int kRemove = 4;
    static LiveObjects*& Self() {
        static LiveObjects* self = nullptr;
        return self;
    }
    static void Added(QObject* object) {
        if (LiveObjects* self = Self()) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->alive_.insert(object);
        }
    }
    static void Removed(QObject* object) {
        if (LiveObjects* self = Self()) {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->alive_.erase(object);
        }
    }

    std::mutex mutex_;
    std::unordered_set<QObject*> alive_;
};
