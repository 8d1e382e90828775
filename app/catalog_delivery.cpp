/*
 * Queues catalog changes and hands them to the deliver callback in one batch per event-loop turn.
 * Queue appends a change and calls Post, which schedules DeliverNow through the poster or a
 * zero-delay timer on context_, or runs it at once where there is no application. The posted_,
 * delivering_ and refilling_ flags keep at most one delivery pending and none running during
 * another or during a refill. DeliverNow swaps the queue out and, after a refill, gives the main
 * list a copy without the first mainListSkip_ entries.
 */
#include "app/catalog_delivery.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <utility>

CatalogDelivery::CatalogDelivery(Deliver deliver, Poster post)
    : deliver_(std::move(deliver)), post_(std::move(post)) {}

void CatalogDelivery::Queue(const SoundFileObj& file, const SoundVariantObj& variant, bool present,
                            const std::string& formerPath) {
    queue_.Add(file, variant, 0, 0, present ? 1 : 0, 0);
    queue_.Entry(queue_.Count() - 1).formerPath = formerPath;
    Post();
}

void CatalogDelivery::Post() {
    // A delivery or a refill under way posts the next delivery itself when it ends.
    if (posted_ || delivering_ || refilling_)
        return;
    // The task holds only a weak reference, so once alive_ dies with this object a still-posted
    // task returns without touching it.
    std::weak_ptr<bool> alive = alive_;
    auto task = [this, alive] {
        if (alive.expired())
            return;
        posted_ = false;
        DeliverNow();
    };
    if (post_) {
        posted_ = true;
        post_(std::move(task));
        return;
    }
    if (QCoreApplication::instance() == nullptr) {
        DeliverNow();
        return;
    }
    posted_ = true;
    QTimer::singleShot(0, context_.get(), std::move(task));
}

void CatalogDelivery::DeliverNow() {
    if (delivering_ || refilling_)
        return;
    // The queue is taken first: a window that changes the catalog while it follows queues
    // anew, for the next delivery.
    SoundFileListObj changes;
    changes.Swap(queue_);
    // Clamped to the batch: a skip of 5 over 3 changes skips all 3, giving the main list an empty
    // copy.
    const int mainListSkip = std::min(mainListSkip_, changes.Count());
    mainListSkip_ = 0;
    if (changes.Count() > 0) {
        delivering_ = true;
        if (mainListSkip == 0) {
            deliver_(changes, changes);
        } else {
            SoundFileListObj later;
            for (int i = mainListSkip; i < changes.Count(); ++i) {
                const SoundFileListEntry& e = changes.Entry(i);
                later.Add(e.file, e.variant, e.score, e.tag, e.value1, e.value2);
                later.Entry(later.Count() - 1).formerPath = e.formerPath;
            }
            deliver_(changes, later);
        }
        delivering_ = false;
    }
    if (queue_.Count() > 0)
        Post();
}

void CatalogDelivery::BeginRefill() {
    mainListSkip_ = queue_.Count();
    refilling_ = true;
}

void CatalogDelivery::EndRefill() {
    refilling_ = false;
    if (queue_.Count() > 0)
        Post();
}
