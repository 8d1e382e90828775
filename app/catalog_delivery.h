#pragma once
// The delivery of the catalog's changes to the windows that show catalog data: the queue of
// changes stored since the last delivery and the rules of when a delivery runs.
// User-interface thread only.
//
// - Every queued change is delivered by itself on a later turn of the event loop: one
//   delivery per turn hands the windows all that was stored since the last one, once each.
// - A delivery never runs inside another (a window may open a box while it follows, and the
//   box's loop would run it). Nor is one posted while another runs: the outer one posts the
//   next delivery once, when it ends, so a box's loop is not kept turning meanwhile.
// - Nor does one run while the main list is refilled from the catalog (the refill pumps
//   messages while it reads): the refill's end posts it. The refill read the catalog as every
//   change queued before it left it, so the main list takes none of those again; the other
//   windows still do.

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "collection/sound_file_list.h"

class CatalogDelivery {
public:
    // Hands the windows one batch, in the order the changes were stored (value1: 1 present,
    // 0 removed; formerPath set where the change moved the file): every change to each window
    // but the main list, which takes mainList (the batch less what its refill read already).
    using Deliver =
        std::function<void(const SoundFileListObj& changes, const SoundFileListObj& mainList)>;
    // Runs the task on a later turn of the event loop.
    using Poster = std::function<void(std::function<void()> task)>;

    // Without a poster a delivery is posted to the program's event loop, and runs at once
    // where there is none (no QCoreApplication).
    explicit CatalogDelivery(Deliver deliver, Poster post = {});
    CatalogDelivery(const CatalogDelivery&) = delete;
    CatalogDelivery& operator=(const CatalogDelivery&) = delete;

    // Queues a change the catalog stored and posts a delivery.
    void Queue(const SoundFileObj& file, const SoundVariantObj& variant, bool present,
               const std::string& formerPath);
    // Delivers the queue now, unless a delivery or a refill runs (then it comes when that
    // ends).
    void DeliverNow();
    // The changes not delivered yet.
    SoundFileListObj& Changes() { return queue_; }

    // The main list is refilled from the catalog between the two.
    void BeginRefill();
    void EndRefill();

    bool IsPosted() const { return posted_; }
    bool IsDelivering() const { return delivering_; }

private:
    void Post();

    Deliver deliver_;
    Poster post_;
    SoundFileListObj queue_;
    bool posted_ = false;
    bool delivering_ = false;
    bool refilling_ = false;
    // The first changes of the queue that the main list's last refill read already.
    int mainListSkip_ = 0;
    // A posted delivery runs in this context, which dies with the delivery: a delivery still
    // posted when its owner goes is dropped.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
