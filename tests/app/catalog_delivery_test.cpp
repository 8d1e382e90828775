// The delivery of the catalog's changes on its own, driven turn by turn by a hand-made event
// loop: what is posted, when a delivery runs, and what the windows and the main list hear.
#include "app/catalog_delivery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::ElementsAre;

// The paths of a batch, "-" before a removed file's, "from>" before a moved one's.
std::string Heard(const SoundFileListObj& changes) {
    std::string heard;
    for (int i = 0; i < changes.Count(); ++i) {
        const SoundFileListEntry& e = changes.Entry(i);
        if (!heard.empty())
            heard += " ";
        if (e.value1 == 0)
            heard += "-";
        if (!e.formerPath.empty())
            heard += e.formerPath + ">";
        heard += e.file.path;
    }
    return heard;
}

SoundFileObj File(const std::string& path) {
    SoundFileObj file;
    file.path = path;
    return file;
}

class CatalogDeliveryTest : public testing::Test {
protected:
    // One turn of the loop runs what was posted before it.
    void Turn() {
        std::vector<std::function<void()>> due;
        due.swap(posted);
        for (auto& task : due)
            task();
    }
    void Queue(const std::string& path, bool present = true, const std::string& from = {}) {
        delivery.Queue(File(path), SoundVariantObj(), present, from);
    }

    std::vector<std::function<void()>> posted;
    int posts = 0;
    std::vector<std::string> windows; // what the windows heard, one batch a line
    std::vector<std::string> mainList;
    std::function<void()> whileDelivering;
    CatalogDelivery delivery{[this](const SoundFileListObj& changes, const SoundFileListObj& main) {
                                 windows.push_back(Heard(changes));
                                 mainList.push_back(Heard(main));
                                 if (whileDelivering)
                                     std::exchange(whileDelivering, nullptr)();
                             },
                             [this](std::function<void()> task) {
                                 ++posts;
                                 posted.push_back(std::move(task));
                             }};
};

TEST_F(CatalogDeliveryTest, ChangesStoredInOneTurnArriveTogetherOnTheNextInTheirOrder) {
    Queue("/a.wav");
    Queue("/b.wav", false);
    Queue("/c.wav", true, "/old/c.wav");
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(windows.empty()); // nothing inside the stores
    Turn();
    EXPECT_THAT(windows, ElementsAre("/a.wav -/b.wav /old/c.wav>/c.wav"));
    EXPECT_EQ(mainList, windows);
    EXPECT_EQ(delivery.Changes().Count(), 0);
    Turn();
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(posts, 1);
}

// A window's box runs its own loop while the delivery waits inside the window's handler. A
// change stored meanwhile, or a delivery asked for there, is not delivered inside; nor is
// anything posted, which would keep that loop turning for as long as the box is open. The
// outer delivery posts the next one once, when it ends.
TEST_F(CatalogDeliveryTest, AChangeStoredWhileADeliveryWaitsIsPostedOnceAfterIt) {
    Queue("/a.wav");
    int postsInside = -1;
    whileDelivering = [&] {
        const int before = posts;
        Queue("/b.wav");
        delivery.DeliverNow();
        for (int turn = 0; turn < 20; ++turn)
            Turn();
        postsInside = posts - before;
        EXPECT_THAT(windows, ElementsAre("/a.wav"));
    };
    Turn();
    EXPECT_EQ(postsInside, 0);
    EXPECT_EQ(posts, 2);
    Turn();
    EXPECT_THAT(windows, ElementsAre("/a.wav", "/b.wav"));
    EXPECT_EQ(posts, 2);
}

// The main list refilled from the catalog read every change queued before the refill began:
// it takes only the later ones, while the other windows take all. No delivery runs during
// the refill, whose reading pumps the loop; its end posts one.
TEST_F(CatalogDeliveryTest, ARefillHoldsDeliveriesAndTheMainListTakesOnlyWhatCameAfter) {
    Queue("/before.wav");
    delivery.BeginRefill();
    Queue("/during.wav");
    Turn(); // the refill's pump runs the delivery posted before it
    delivery.DeliverNow();
    EXPECT_TRUE(windows.empty());
    EXPECT_EQ(posts, 1);
    delivery.EndRefill();
    EXPECT_EQ(posts, 2);
    Turn();
    EXPECT_THAT(windows, ElementsAre("/before.wav /during.wav"));
    EXPECT_THAT(mainList, ElementsAre("/during.wav"));

    // A refill after which nothing more came leaves the main list out of the next delivery.
    Queue("/read.wav");
    delivery.BeginRefill();
    delivery.EndRefill();
    Turn();
    EXPECT_EQ(windows.back(), "/read.wav");
    EXPECT_EQ(mainList.back(), "");
}

// A delivery still posted when its owner goes is dropped.
TEST(CatalogDelivery, APostedDeliveryOutlivedByItsPosterDoesNothing) {
    std::vector<std::function<void()>> posted;
    int delivered = 0;
    {
        CatalogDelivery delivery(
            [&](const SoundFileListObj&, const SoundFileListObj&) { ++delivered; },
            [&](std::function<void()> task) { posted.push_back(std::move(task)); });
        delivery.Queue(File("/a.wav"), SoundVariantObj(), true, {});
    }
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(delivered, 0);
}

} // namespace
