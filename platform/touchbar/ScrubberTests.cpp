/*
 * Drives a Scrubber with real window events and checks that its offset and item frames agree, then
 * checks how a TouchBar's strip window is presented and dismissed. The data source makes as many
 * views as its count says, so changing the count and reloading changes the row's length. Offsets
 * take effect at once, but item frames need layoutSubtreeIfNeeded first.
 */
#include "platform/touchbar/Scrubber.h"

#include "platform/appkit/Event.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/touchbar/TouchBar.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class CountingDataSource : public ScrubberDataSource {
public:
    int numberOfItems(Scrubber&) override { return count; }
    std::shared_ptr<View> viewForItemAt(Scrubber&, int index) override
    {
        auto view = std::make_shared<View>();
        view->setIdentifier("item " + std::to_string(index));
        return view;
    }
    int count = 0;
};

class ScrubberTest : public OffscreenWindowTest { };

TEST_F(ScrubberTest, LaysItsItemsOutInARowAndScrollsWithinItsEnds)
{
    auto source = std::make_shared<CountingDataSource>();
    source->count = 5;
    auto scrubber = std::make_shared<Scrubber>(Rect { 0, 0, 600, 40 });
    scrubber->setDataSource(source);
    scrubber->setLayout({ { 260, 30 }, 8 });
    // Free mode keeps fractional offsets such as 100.5; the default fixed mode would round them to
    // whole items.
    scrubber->setMode(Scrubber::Mode::free);
    scrubber->reloadData();
    auto window = makeWindow({ 0, 0, 600, 40 });
    window->setContentView(scrubber);
    scrubber->layoutSubtreeIfNeeded();

    ASSERT_EQ(scrubber->numberOfItems(), 5);
    // The second item starts after one width and one gap, 260 + 8 = 268, and is centred at (40 -
    // 30) / 2 = 5.
    EXPECT_EQ(scrubber->itemViewAt(1)->frame(), (Rect { 268, 5, 260, 30 }));
    EXPECT_EQ(scrubber->itemViewAt(5), nullptr);

    // Five items are 1332 points wide: the row scrolls from 0 to 732.
    Event wheel = Event::mouse(Event::Type::scrollWheel, { 300, 20 });
    // The delta is subtracted from the offset, so a negative one moves the row towards its end.
    wheel.scrollingDeltaY = -100.5;
    window->sendEvent(wheel);
    EXPECT_EQ(scrubber->scrollOffset(), 100.5);
    scrubber->layoutSubtreeIfNeeded();
    EXPECT_EQ(scrubber->itemViewAt(0)->frame().origin.x, -100.5);
    // The pointer ends 2500 points left of the press: 100.5 + 2500 is far beyond the end and is
    // held at 732.
    offscreen->drag(*window, { { 500, 20 }, { 300, 20 }, { -2000, 20 } });
    EXPECT_EQ(scrubber->scrollOffset(), 732);
    wheel.scrollingDeltaY = 0;
    // A horizontal delta takes precedence over a vertical one; 732 - 5000 is held at 0.
    wheel.scrollingDeltaX = 5000;
    window->sendEvent(wheel);
    EXPECT_EQ(scrubber->scrollOffset(), 0);

    // A reload asks the data source again; the offset stays within the new row.
    source->count = 1;
    window->sendEvent(wheel);
    scrubber->reloadData();
    EXPECT_EQ(scrubber->numberOfItems(), 1);
    EXPECT_EQ(scrubber->subviews().size(), 1u);
    // One item of 260 fits within 600 points, which leaves 0 as the sole offset.
    EXPECT_EQ(scrubber->scrollOffset(), 0);
}

TEST_F(ScrubberTest, ABarIsPresentedAsTheStripAlongTheBottomEdge)
{
    ASSERT_TRUE(TouchBar::isTouchBarAvailable());
    auto item = std::make_shared<TouchBarItem>("item", std::make_shared<View>());
    auto bar = std::make_shared<TouchBar>();
    bar->setTemplateItems({ item });
    bar->setDefaultItemIdentifiers({ "item" });
    TouchBar::presentSystemModalTouchBar(bar, 1, "app.example");
    // Kept in a local so that the window can still be examined after the bar is dismissed.
    auto window = bar->stripWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->kind(), WindowKind::strip);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->canBecomeKeyWindow());
    EXPECT_EQ(window->frame(), (Rect { 0, 0, 1280, TouchBar::stripHeight }));
    window->contentView()->layoutSubtreeIfNeeded();
    // The lone item fills the strip's 1280 points except for 5 at each end.
    EXPECT_EQ(item->view()->frame(), (Rect { 5, 5, 1270, 30 }));

    TouchBar::dismissSystemModalTouchBar(bar);
    EXPECT_FALSE(window->isVisible());
}

}
}
