/*
 * Drives the General pane with offscreen clicks and checks what reaches the shared settings, the
 * termination callback and the workspace launcher. A test shows the fixture's pane in a window,
 * acts on it, then reads the preferences center or the pane's own controls. The clock belongs to
 * the environment, so delays pass without real waiting, and work queued for the main thread runs
 * when the environment is advanced or run until idle.
 */
#include "app/AppDelegate.h"
#include "app/preferences/GeneralPreferenceViewController.h"
#include "app/preferences/PreferencesPaneTest.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/TextField.h"
#include "platform/workspace/Workspace.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace ampora {
namespace {

using platform::Button;
using platform::seconds;

class GeneralPreferenceViewControllerTests : public PreferencesPaneTest {
protected:
    // Initialised after the base class is constructed, so center and bundle are ready to pass on.
    std::shared_ptr<GeneralPreferenceViewController> pane = GeneralPreferenceViewController::create(center, bundle);

    // Searches the pane's view tree depth first and takes the first view with the identifier. The
    // cast comes after the search, so a match of another type gives null just as a missing view
    // does.
    template<typename T>
    std::shared_ptr<T> viewWithIdentifier(const std::string& identifier)
    {
        // A named std::function lets the lambda call itself; the explicit return type is needed
        // because the returns mix nullptr and shared pointers.
        std::function<std::shared_ptr<platform::View>(const std::shared_ptr<platform::View>&)> find = [&](const auto& view) -> std::shared_ptr<platform::View> {
            if (view->identifier() == identifier)
                return view;
            for (const auto& subview : view->subviews())
                if (auto found = find(subview))
                    return found;
            return nullptr;
        };
        return std::dynamic_pointer_cast<T>(find(pane->view()));
    }
};

// Two clicks 0.2 s apart must give two terminations, each counted from its own click: the second
// neither cancels nor delays the first.
TEST_F(GeneralPreferenceViewControllerTests, TogglingTwiceWritesBothValuesAndTerminatesTheHelpersHalfASecondAfterEachToggle)
{
    std::vector<std::pair<double, bool>> terminations;
    const auto start = environment.now();
    auto appDelegate = AppDelegate::create(center, [&](bool onlyStray) {
        terminations.push_back({ std::chrono::duration<double>(environment.now() - start).count(), onlyStray });
    });
    platform::Application::shared()->setDelegate(appDelegate);
    auto window = show(pane);
    ASSERT_TRUE(pane->showInTouchBar->isEnabled());

    offscreen->click(*window, centerOf(*pane->showInTouchBar));
    EXPECT_TRUE(center->showInTouchBar());
    environment.advanceBy(seconds(0.2));
    offscreen->click(*window, centerOf(*pane->showInTouchBar));
    EXPECT_FALSE(center->showInTouchBar());
    // Only 0.2 s have passed, so even the first termination is still 0.3 s away.
    EXPECT_TRUE(terminations.empty());

    // This moves the clock to 1.2 s, past both due times: 0 + 0.5 and 0.2 + 0.5.
    environment.advanceBy(seconds(1));
    ASSERT_EQ(terminations.size(), 2u);
    EXPECT_NEAR(terminations[0].first, 0.5, 1e-6);
    EXPECT_NEAR(terminations[1].first, 0.7, 1e-6);
    EXPECT_FALSE(terminations[0].second);
    EXPECT_FALSE(terminations[1].second);
    // The callback refers to locals of this test, so the delegate is detached before they go out
    // of scope.
    platform::Application::shared()->setDelegate({});
}

TEST_F(GeneralPreferenceViewControllerTests, TheCheckboxFollowsAChangeMadeElsewhereAlsoFromAnotherThread)
{
    show(pane);
    EXPECT_EQ(pane->showInTouchBar->state(), Button::State::off);
    // Another writer of the suite, on another thread, as the defaults system reports another process's change.
    std::thread([] { SuiteDefaults::setShowInTouchBar(*SuiteDefaults::suiteDefaults(), true); }).join();
    // The write is complete after the join, yet the checkbox must not have moved: the change
    // reaches the control through main-thread work, which runs only in the next step.
    EXPECT_EQ(pane->showInTouchBar->state(), Button::State::off);
    environment.runUntilIdle();
    EXPECT_EQ(pane->showInTouchBar->state(), Button::State::on);
}

// One switch starts off and the other on, so the two clicks cover both directions of writing.
TEST_F(GeneralPreferenceViewControllerTests, TheMenuBarAndNotificationSwitchesWriteTheSharedSettings)
{
    auto window = show(pane);
    auto menuBar = viewWithIdentifier<Button>("showInMenuBar");
    auto notifications = viewWithIdentifier<Button>("notificationsEnabled");
    ASSERT_TRUE(menuBar && notifications);
    EXPECT_EQ(menuBar->state(), Button::State::off);
    EXPECT_EQ(notifications->state(), Button::State::on);

    offscreen->click(*window, centerOf(*menuBar));
    offscreen->click(*window, centerOf(*notifications));
    EXPECT_TRUE(center->showInMenuBar());
    EXPECT_FALSE(center->notificationsEnabled());
}

TEST_F(GeneralPreferenceViewControllerTests, LinksOpenTheBundlesAddressesAndTheFeedbackSubjectCarriesTheVersion)
{
    // The workspace finds xdg-open on PATH; the launcher records what it would start.
    platform::TemporaryDirectory programs;
    std::ofstream(programs.path() / "xdg-open") << "#!/bin/sh\n";
    // A file made by ofstream has no execute permission, which a program looked up on PATH needs.
    std::filesystem::permissions(programs.path() / "xdg-open", std::filesystem::perms::owner_all);
    // PATH holds nothing but this directory, so an xdg-open installed on the machine cannot be
    // found instead.
    platform::ScopedEnvironmentVariable path("PATH", programs.path().string());
    std::vector<std::string> opened;
    platform::ScopedOverride opener(platform::Workspace::launcherOverride(),
        platform::Workspace::Launcher([&](const std::vector<std::string>& command, platform::Workspace::OpenCompletion completion) {
            // The address is the last argument of the command; the rest of the command line is not
            // checked.
            opened.push_back(command.back());
            completion(std::nullopt);
        }));
    auto window = show(pane);
    for (const char* identifier : { "provideFeedback", "seeOtherApps", "showHelp" })
        offscreen->click(*window, centerOf(*viewWithIdentifier<Button>(identifier)));
    // The addresses come in click order. The subject is percent-encoded: %20 is a space and %28
    // and %29 are the parentheses, so it reads "Ampora Feedback (v123)".
    EXPECT_EQ(opened, (std::vector<std::string> { "mailto:feedback@example.org?subject=Ampora%20Feedback%20%28v123%29", "https://example.org/",
                          "https://example.org/help/" }));
    EXPECT_EQ(viewWithIdentifier<platform::TextField>("version")->stringValue(), "Version 1.2");
    EXPECT_EQ(viewWithIdentifier<platform::TextField>("build")->stringValue(), "v123");
}

}
}
