#include "app/AppDelegate.h"

#include "app/preferences/PreferencesPaneTest.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/PreferencesWindowController.h"
#include "platform/foundation/ValueTransformer.h"

namespace ampora {
namespace {

class RecordingAppDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    void applicationWillTerminate() override { ++terminations; }
    int terminations = 0;
};

// Each test gets a new delegate, but the application object is shared by the process, so
// TearDown() detaches the delegate and the menu before the next test.
class AppDelegateTests : public PreferencesPaneTest {
protected:
    void launch()
    {
        platform::Application::shared()->setDelegate(appDelegate);
        appDelegate->applicationDidFinishLaunching();
        environment.runUntilIdle();
    }
    void TearDown() override
    {
        platform::Application::shared()->setDelegate({});
        platform::Application::shared()->setMainMenu(nullptr);
    }

    std::vector<std::string> steps;
    // The terminator notes its argument and whether the transformer was registered at the moment
    // of the call, which turns the order of launch steps into text that can be compared. It
    // appends to steps, so steps is declared first and outlives the delegate.
    std::shared_ptr<RecordingAppDelegate> appDelegate = std::make_shared<RecordingAppDelegate>(center, [this](bool onlyStray) {
        const bool transformersRegistered = platform::ValueTransformer::valueTransformerForName("PercentageValueTransformer") != nullptr;
        steps.push_back(std::string("terminate ") + (onlyStray ? "stray" : "all") + (transformersRegistered ? " after" : " before") + " the transformers");
    }, bundle);
};

TEST_F(AppDelegateTests, LaunchTerminatesStrayHelpersRegistersTheTransformersThenShowsTheGeneralPane)
{
    // Transformers are registered for the whole process, so one left by an earlier launch would
    // make the recorded step read "after". Removing it first makes the check independent of test
    // order.
    platform::ValueTransformer::setValueTransformer(nullptr, "PercentageValueTransformer");
    launch();
    EXPECT_EQ(steps, (std::vector<std::string> { "terminate stray before the transformers" }));
    auto controller = appDelegate->paneWindowController();
    ASSERT_EQ(controller->panes().size(), 2u);
    EXPECT_EQ(controller->panes()[0]->paneIdentifier(), "general");
    EXPECT_EQ(controller->panes()[1]->paneIdentifier(), "notifications");
    EXPECT_EQ(controller->style(), platform::PreferencesWindowController::Style::segmentedControl);
    ASSERT_TRUE(controller->window() && controller->window()->isVisible());
    EXPECT_EQ(controller->window()->title(), "General");
    EXPECT_TRUE(controller->selectedPane()->isViewLoaded());
    EXPECT_EQ(appDelegate->valueForKey("preferencesCenter"), platform::AnyValue(center));
}

TEST_F(AppDelegateTests, CloseAndQuitFromTheKeyboardEndTheApplication)
{
    launch();
    auto window = appDelegate->paneWindowController()->window();
    offscreen->pressKey(*window, "q", platform::SpecialKey::none, platform::ModifierFlags::command);
    // Quitting is counted while the window stays open. Closing the window then raises the count
    // from 1 to 2, because the delegate asks to terminate after the last window closes.
    EXPECT_EQ(appDelegate->terminations, 1);
    EXPECT_TRUE(window->isVisible());

    offscreen->pressKey(*window, "w", platform::SpecialKey::none, platform::ModifierFlags::command);
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(appDelegate->terminations, 2);
}

}
}
