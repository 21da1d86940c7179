/*
 * Drives a slider through simulated mouse and key events in an offscreen window and checks its
 * value, the actions it sends and the pixels it draws. The fixture's range of 5 to 50 with 10
 * ticks puts a tick on every multiple of 5, which the expected numbers rely on.
 */
#include "platform/appkit/Slider.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

class SliderTests : public OffscreenWindowTest {
protected:
    SliderTests()
    {
        slider->setMinValue(5);
        slider->setMaxValue(50);
        slider->setNumberOfTickMarks(10);
        // The tick count is set first because the intrinsic height depends on it; here it is 28.
        slider->setFrame({ 20, 10, 200, slider->intrinsicContentSize().height });
        slider->setTarget(recorder);
        slider->setAction("sliderValueDidChange");
        window->contentView()->addSubview(slider);
    }

    // Gives the window position of the knob's centre for a value, so tests can name values instead
    // of coordinates.
    Point pointForValue(double value) const { return slider->convertPointToView({ slider->knobCenterX(value), slider->bounds().center().y }, nullptr); }

    std::shared_ptr<ActionRecorder> recorder = std::make_shared<ActionRecorder>(std::vector<std::string> { "sliderValueDidChange" });
    std::shared_ptr<Window> window = makeWindow({ 0, 0, 240, 60 });
    std::shared_ptr<Slider> slider = std::make_shared<Slider>();
};

TEST_F(SliderTests, ADragSendsTheActionWithTheCurrentEventDownDraggedAndUp)
{
    // Three points make one press, two drags and a release, hence four actions.
    offscreen->drag(*window, { pointForValue(10), pointForValue(20), pointForValue(37.8) });
    std::vector<std::optional<Event::Type>> types;
    for (const auto& call : recorder->calls)
        types.push_back(call.eventType);
    EXPECT_EQ(types, (std::vector<std::optional<Event::Type>> { Event::Type::leftMouseDown, Event::Type::leftMouseDragged, Event::Type::leftMouseDragged, Event::Type::leftMouseUp }));
    // The knob travels 182 points over a range of 45, about 0.25 per point, so 0.3 tolerates an
    // error of roughly one point.
    EXPECT_NEAR(slider->doubleValue(), 37.8, 0.3);
    EXPECT_EQ(Application::shared()->currentEvent(), nullptr);
}

TEST_F(SliderTests, ASliderThatIsNotContinuousSendsOnlyOnRelease)
{
    slider->setContinuous(false);
    offscreen->drag(*window, { pointForValue(10), pointForValue(30) });
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].eventType, Event::Type::leftMouseUp);
}

TEST_F(SliderTests, ValuesAreClampedAndSnappedToTicksWhenAsked)
{
    // The second point lies far to the right of the slider, so the value must stop at the maximum.
    offscreen->drag(*window, { pointForValue(20), { 1000, 20 } });
    EXPECT_EQ(slider->doubleValue(), 50);
    slider->setDoubleValue(-3);
    EXPECT_EQ(slider->doubleValue(), 5);
    slider->setAllowsTickMarkValuesOnly(true);
    slider->setDoubleValue(21);
    EXPECT_EQ(slider->doubleValue(), 20);
    // The arrow key has to reach the slider, so it is made first responder; one press then moves a
    // whole tick, from 20 to 25.
    ASSERT_TRUE(window->makeFirstResponder(slider.get()));
    offscreen->pressKey(*window, "", SpecialKey::rightArrow);
    EXPECT_EQ(slider->doubleValue(), 25);
    EXPECT_EQ(recorder->calls.back().eventType, Event::Type::keyDown);
}

TEST_F(SliderTests, RectOfTickMarkLiesUnderEachTickAndBelowTheTrack)
{
    slider->setDoubleValue(50);
    Bitmap pixels = slider->renderBitmap(1);
    for (int index = 0; index < slider->numberOfTickMarks(); ++index) {
        SCOPED_TRACE(index);
        Rect tick = slider->rectOfTickMark(index);
        EXPECT_NEAR(tick.center().x, slider->knobCenterX(slider->tickMarkValueAtIndex(index)), 1.0);
        // The mark's ink lies inside its rectangle: bitmap rows count from the top.
        int inked = 0;
        for (int y = 0; y < pixels.pixelsHigh(); ++y) {
            for (int x = 0; x < pixels.pixelsWide(); ++x) {
                // Converts a row to the height of its pixel centre: in a bitmap 28 high, row 20
                // gives 7.5, inside a tick spanning 3 to 8.
                const double pointY = pixels.pixelsHigh() - y - 0.5;
                // Looks slightly beyond the tick, 3 to each side and 2 below, so that stray ink is
                // caught. Neighbouring ticks are about 20 apart and stay out of the window.
                if (pointY >= tick.maxY() || pointY < tick.minY() - 2 || x + 0.5 < tick.minX() - 3 || x + 0.5 > tick.maxX() + 3)
                    continue;
                if (pixels.alphaAt(x, y) > 100) {
                    ++inked;
                    EXPECT_GE(x + 0.5, tick.minX());
                    EXPECT_LE(x + 0.5, tick.maxX());
                    EXPECT_GE(pointY, tick.minY());
                }
            }
        }
        // Without this the checks above would pass on a blank bitmap.
        EXPECT_GT(inked, 0);
    }
    // Tick labels placed from the rectangles, as the notifications pane does, stay below the knob.
    Rect inSuperview = slider->convertRectToView(slider->rectOfTickMark(4), slider->superview());
    EXPECT_LT(inSuperview.minY(), slider->frame().minY() + slider->frame().size.height / 2);
    EXPECT_THROW(slider->rectOfTickMark(10), std::out_of_range);
    EXPECT_THROW(slider->rectOfTickMark(-1), std::out_of_range);
}

} // namespace
} // namespace platform
