/*
 * Presses buttons in an offscreen window through simulated mouse and key events and checks state,
 * action and accessibility afterwards. The fixture places one checkbox whose action goes to a
 * recorder, and tests swap the target or the window's content where they need another receiver.
 * Points are in window coordinates, so they depend on where the fixture puts the checkbox.
 */
#include "platform/appkit/Button.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"
#include "platform/appkit/ViewController.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class ButtonTests : public OffscreenWindowTest {
protected:
    std::shared_ptr<ActionRecorder> recorder = std::make_shared<ActionRecorder>(std::vector<std::string> { "toggle:" });
    std::shared_ptr<Window> window = makeWindow({ 0, 0, 200, 60 });
    // Members are initialised in order of declaration, so the recorder and window this initialiser
    // uses must stay above it. The button holds its target weakly, and the fixture keeps the
    // recorder alive.
    std::shared_ptr<Button> checkbox = [this] {
        auto button = Button::checkbox("Show in Touch Bar", recorder, "toggle:");
        // From this origin the box covers x from 11 to 25, so the clicks at 15, 28 land on it.
        button->setFrameOrigin({ 10, 20 });
        window->contentView()->addSubview(button);
        return button;
    }();
};

TEST_F(ButtonTests, ClickTogglesACheckboxThenSendsItsActionWhichSeesTheNewState)
{
    std::vector<Button::State> statesSeen;
    struct StateReader : ActionTarget {
        explicit StateReader(std::vector<Button::State>& seen)
        {
            addActionMethod("toggle:", [&seen](Object* sender) { seen.push_back(static_cast<Button*>(sender)->state()); });
        }
    };
    // Has to stay in a local variable, as the button's weak target does not keep it alive.
    auto reader = std::make_shared<StateReader>(statesSeen);
    checkbox->setTarget(reader);

    offscreen->click(*window, { 15, 28 });
    offscreen->click(*window, { 15, 28 });
    checkbox->setState(Button::State::mixed);
    offscreen->click(*window, { 15, 28 });
    // The three clicks start from off, on and mixed; the last shows that mixed goes to off, not
    // on.
    EXPECT_EQ(statesSeen, (std::vector { Button::State::on, Button::State::off, Button::State::off }));
    EXPECT_EQ(checkbox->accessibilityRole(), AccessibilityRole::checkBox);
    EXPECT_EQ(checkbox->accessibilityLabel(), "Show in Touch Bar");
    EXPECT_EQ(checkbox->accessibilityValue(), "off");
}

TEST_F(ButtonTests, NoActionWhenDisabledReleasedOutsideOrClickedElsewhere)
{
    // The press starts on the checkbox but the release is beyond it, so the highlight is gone by
    // then.
    offscreen->drag(*window, { { 15, 28 }, { 180, 55 } });
    offscreen->click(*window, { 190, 5 });
    checkbox->setEnabled(false);
    offscreen->click(*window, { 15, 28 });
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(checkbox->state(), Button::State::off);
}

TEST_F(ButtonTests, SpaceOnTheFirstResponderPressesIt)
{
    // Focus is given explicitly because a click does not make a button the first responder.
    ASSERT_TRUE(window->makeFirstResponder(checkbox.get()));
    offscreen->pressKey(*window, " ");
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].sender, checkbox.get());
    EXPECT_EQ(recorder->calls[0].eventType, Event::Type::keyDown);
    EXPECT_EQ(checkbox->state(), Button::State::on);
}

TEST_F(ButtonTests, WithoutATargetTheActionGoesAlongTheResponderChain)
{
    // The content view's controller is on the chain from the first responder up to the window.
    struct Pane : ViewController {
        Pane() { addActionMethod("toggle:", [this](Object*) { ++calls; }); }
        void loadView() override { setView(std::make_shared<View>(Rect { 0, 0, 200, 60 })); }
        int calls = 0;
    };
    auto pane = std::make_shared<Pane>();
    window->setContentViewController(pane);
    auto button = Button::push("Check for Updates…", {}, "toggle:");
    // The button keeps its default origin at 0, 0 and is 24 high, so the later click at 5, 5 hits
    // it.
    pane->view()->addSubview(button);
    // Tab gives the button the focus; a click leaves it there, and the action goes up from it.
    offscreen->pressKey(*window, "\t", SpecialKey::tab);
    EXPECT_TRUE(button->isFirstResponder());
    offscreen->click(*window, { 5, 5 });
    EXPECT_EQ(pane->calls, 1);
    // With no target and no place in a window, nobody answers the action and sendAction reports
    // false.
    EXPECT_FALSE(Button::push("Nobody", {}, "missing:")->sendAction());
}

TEST_F(ButtonTests, PropertiesByKey)
{
    EXPECT_TRUE(checkbox->setValueForKey("state", Value(1)));
    EXPECT_EQ(checkbox->state(), Button::State::on);
    EXPECT_TRUE(checkbox->setValueForKey("title", Value("Notify")));
    EXPECT_EQ(checkbox->valueForKey("title"), Value("Notify"));
    // Button does not handle this key itself, so this also checks that unknown keys are passed to
    // the base class.
    EXPECT_TRUE(checkbox->setValueForKey("enabled", Value(false)));
    EXPECT_FALSE(checkbox->isEnabled());
    EXPECT_FALSE(checkbox->setValueForKey("state", Value(7)));
    EXPECT_FALSE(checkbox->setValueForKey("title", Value(3)));
    EXPECT_FALSE(checkbox->setValueForKey("noSuchKey", Value(true)));
    // Still on: the refused 7 changed nothing.
    EXPECT_EQ(checkbox->state(), Button::State::on);
}

} // namespace
} // namespace platform
