/*
 * Drives the controller from modifier changes to visible strip, with a fake event tap in place of
 * the real one and time that the tests advance themselves. The fixture's tests post flags to the
 * tap, let time pass, then compare isShown(), the strip's window and the names of its items.
 * isShown() and the window are checked separately because they can differ: without a delegate the
 * controller counts as shown but builds no bar.
 */
#include "helper/touchbar/TouchBarController.h"

#include "helper/touchbar/TouchBarItemView.h"
#include "helper/touchbar/TouchBarTestSupport.h"
#include "platform/appkit/Event.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/Window.h"
#include "platform/eventtap/FakeEventTap.h"
#include "platform/log/LogCapture.h"
#include "platform/touchbar/Scrubber.h"
#include "platform/touchbar/TouchBar.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

namespace Flags = platform::ModifierFlags;
using platform::seconds;

// Member order matters here. The tap override is in place before a monitor can be created, and as
// members are destroyed in reverse, the controller goes first and the override outlives both it
// and the monitor.
class TouchBarControllerTest : public platform::OffscreenWindowTest {
protected:
    // The controller holds its delegate weakly, so the shared pointer in the fixture is what keeps
    // the list alive.
    TouchBarControllerTest()
    {
        delegate->add("Keyboard", 80);
        delegate->add("Mouse", 0);
        controller->setDelegate(delegate);
    }

    // Setting the flag alone changes nothing in the monitor; the apply call is what acts on it.
    void turnOn()
    {
        controller->setShouldShowInTouchBar(true);
        controller->applyShowInTouchBarPreference();
    }

    // False as well when no bar or no strip window exists yet, so it can be asked at any point of
    // a test.
    bool stripIsVisible() const
    {
        auto& bar = controller->touchBar();
        return bar && bar->stripWindow() && bar->stripWindow()->isVisible();
    }

    // Reads the names from the item views, not from the delegate, so it tells what the strip took
    // when it was shown. It needs a bar that was already built: touchBar() is dereferenced without
    // a check.
    std::vector<std::string> itemNames() const
    {
        std::vector<std::string> names;
        auto* scrubber = dynamic_cast<platform::Scrubber*>(controller->touchBar()->templateItems().front()->view().get());
        for (int index = 0; index < scrubber->numberOfItems(); ++index)
            names.push_back(std::static_pointer_cast<TouchBarItemView>(scrubber->itemViewAt(index))->device()->deviceName());
        return names;
    }

    std::shared_ptr<platform::FakeEventTap> tap = std::make_shared<platform::FakeEventTap>();
    platform::ScopedOverride<std::shared_ptr<platform::EventTap>> chosenTap { platform::EventTap::sharedOverride(), tap };
    std::shared_ptr<HotKeyCenter> center;
    std::shared_ptr<ListDelegate> delegate = std::make_shared<ListDelegate>();
    // The monitor is created on the first call and then reused, so `center` stays null until the
    // controller asks for it.
    std::shared_ptr<TouchBarController> controller = TouchBarController::create(builtHelperBundle(), [this] {
        if (!center)
            center = HotKeyCenter::create();
        return center;
    });
};

TEST_F(TouchBarControllerTest, ControlHeldAloneForOneAndAHalfSecondsShowsTheStripAndAnyChangeHidesIt)
{
    platform::LogCapture log;
    turnOn();
    tap->post(Flags::control);
    environment.advanceBy(seconds(1.4));
    // Released 0.1 s too early. The 5 s that follow would let a showing that was still scheduled
    // fire.
    tap->post(0);
    environment.advanceBy(seconds(5));
    EXPECT_FALSE(controller->isShown());

    tap->post(Flags::control);
    environment.advanceBy(seconds(1.5));
    EXPECT_TRUE(controller->isShown());
    ASSERT_TRUE(stripIsVisible());
    EXPECT_EQ(itemNames(), (std::vector<std::string> { "Keyboard", "Mouse" }));
    EXPECT_TRUE(log.contains("will show touch bar"));

    tap->post(0);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(stripIsVisible());
    EXPECT_TRUE(log.contains("will hide touch bar"));
}

// Each case posts its changes 0.1 s apart and then waits 1.5 s more. For the chord case, Control
// alone arrives at 0.1 s and the check comes at 1.7 s, 1.6 s after it, so the hold counts from the
// last change.
TEST_F(TouchBarControllerTest, WhatCountsAsControlAlone)
{
    struct Case {
        const char* name;
        std::vector<std::uint64_t> changes;
        bool shown;
    };
    const Case cases[] {
        { "Shift added before 1.5 s cancels", { Flags::control, Flags::control | Flags::shift }, false },
        { "Option alone is not Control", { Flags::option }, false },
        { "Caps Lock is not counted", { Flags::capsLock, Flags::control | Flags::capsLock }, true },
        { "back to Control alone after a chord", { Flags::control | Flags::command, Flags::control }, true },
    };
    turnOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto flags : c.changes) {
            tap->post(flags);
            environment.advanceBy(seconds(0.1));
        }
        environment.advanceBy(seconds(1.5));
        EXPECT_EQ(controller->isShown(), c.shown);
        EXPECT_EQ(stripIsVisible(), c.shown);
        // Releasing everything hides the strip or cancels a pending showing, so the next case
        // starts from the armed state.
        tap->post(0);
    }
}

TEST_F(TouchBarControllerTest, WithTheSettingOffNoTapExistsAndTurningItOffHides)
{
    // The setting starts as false, so this apply must not install a tap, and the Control press
    // after it reaches nobody.
    controller->applyShowInTouchBarPreference();
    tap->post(Flags::control);
    environment.advanceBy(seconds(2));
    EXPECT_EQ(tap->tapCount(), 0u);
    EXPECT_FALSE(controller->isShown());

    turnOn();
    EXPECT_EQ(tap->tapCount(), 1u);
    EXPECT_EQ(center->delegate(), controller);
    tap->post(Flags::control);
    environment.advanceBy(seconds(1.5));
    ASSERT_TRUE(stripIsVisible());

    controller->setShouldShowInTouchBar(false);
    controller->applyShowInTouchBarPreference();
    EXPECT_FALSE(stripIsVisible());
    EXPECT_EQ(center->delegate(), nullptr);
    EXPECT_EQ(tap->tapCount(), 1u) << "the monitor stays";
}

TEST_F(TouchBarControllerTest, AShownStripKeepsItsDevicesUntilTheNextShowing)
{
    turnOn();
    tap->post(Flags::control);
    environment.advanceBy(seconds(1.5));
    delegate->add("Phone", 40, true);
    // The same flags again while the strip is up, followed by a full hold time: the strip must
    // still list 2 devices, although the delegate now has 3.
    tap->post(Flags::control);
    environment.advanceBy(seconds(1.5));
    EXPECT_EQ(itemNames().size(), 2u);

    // Hiding and holding Control anew is what fetches a fresh list.
    tap->post(0);
    tap->post(Flags::control);
    environment.advanceBy(seconds(1.5));
    EXPECT_EQ(itemNames(), (std::vector<std::string> { "Keyboard", "Mouse", "Phone" }));
}

TEST_F(TouchBarControllerTest, WithoutADelegateNothingIsPresented)
{
    controller->setDelegate({});
    turnOn();
    tap->post(Flags::control);
    environment.advanceBy(seconds(1.5));
    // The hold completed, so the state is shown, even though there was nobody to ask for devices
    // and no window appeared.
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->touchBar(), nullptr);
    EXPECT_TRUE(offscreen->visibleWindows().empty());
}

TEST(TouchBarControllerIdentifiers, ScrubberItemIsTheLowerCaseApplicationIdentifier)
{
    EXPECT_EQ(TouchBarController::customItemIdentifier(), "app.ampora.ampora-scrubber");
}

}
}
