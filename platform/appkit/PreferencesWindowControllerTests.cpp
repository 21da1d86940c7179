/*
 * Drives the preferences window through the offscreen window system, with real clicks on the
 * toolbar and no display. The first test follows one controller through showing, switching, hiding
 * and showing again; the second compares window heights with and without a toolbar for a single
 * pane.
 */
#include "platform/appkit/PreferencesWindowController.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/PreferencePane.h"
#include "platform/appkit/ToolbarView.h"
#include "platform/appkit/View.h"
#include "platform/graphics/NamedImages.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A pane whose view starts at 10 by 10 while its preferred size, set only once the view has
// loaded, is much larger. A window of the expected size therefore proves that the preferred size
// was used, and read after loading.
struct Pane : PreferencePane {
    Pane(std::string identifier, Size size)
        : identifier(std::move(identifier))
        , size(size)
    {
    }
    std::string paneIdentifier() const override { return identifier; }
    std::string paneTitle() const override { return identifier == "general" ? "General" : "Notifications"; }
    std::shared_ptr<Image> toolbarItemIcon() const override { return NamedImages::image(NamedImages::preferencesGeneral); }
    void loadView() override { setView(std::make_shared<View>(Rect { 0, 0, 10, 10 })); }
    void viewDidLoad() override { setPreferredContentSize(size); }
    void viewWillAppear() override { ++appearances; }
    std::string identifier;
    Size size;
    int appearances = 0;
};

class PreferencesWindowControllerTests : public OffscreenWindowTest {
protected:
    std::shared_ptr<Pane> general = std::make_shared<Pane>("general", Size { 480, 300 });
    std::shared_ptr<Pane> notifications = std::make_shared<Pane>("notifications", Size { 640, 480 });
};

TEST_F(PreferencesWindowControllerTests, ShowsTheFirstPaneAndSwitchesByToolbarClick)
{
    auto controller = std::make_shared<PreferencesWindowController>(std::vector<std::shared_ptr<PreferencePane>> { general, notifications },
        PreferencesWindowController::Style::segmentedControl, true, true);
    controller->show();
    auto window = controller->window();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(controller->selectedPane(), general);
    EXPECT_EQ(window->title(), "General");
    EXPECT_EQ(window->frame().size, (Size { 480, 300 + PreferencesWindowController::toolbarHeight }));
    // The window was still hidden during showPane(), so this one call came from show() itself.
    EXPECT_EQ(general->appearances, 1);
    EXPECT_FALSE(notifications->isViewLoaded());

    View* toolbar = nullptr;
    // The controller does not expose its toolbar, so it is looked up by type among the content
    // view's subviews.
    for (auto& subview : window->contentView()->subviews())
        if (dynamic_cast<ToolbarView*>(subview.get()))
            toolbar = subview.get();
    ASSERT_TRUE(toolbar);
    const double top = window->frame().maxY();
    Rect second = static_cast<ToolbarView*>(toolbar)->rectOfItem(1);
    // Converting to a null view gives window coordinates, which click() expects.
    offscreen->click(*window, toolbar->convertPointToView(second.center(), nullptr));
    EXPECT_EQ(controller->selectedPane(), notifications);
    EXPECT_EQ(window->title(), "Notifications");
    EXPECT_EQ(window->frame().size, (Size { 640, 480 + PreferencesWindowController::toolbarHeight }));
    // The height goes from 354 to 534, so the bottom edge must have moved down by 180 for the top
    // to stay.
    EXPECT_EQ(window->frame().maxY(), top);
    // This time the window was on screen, so the call came from showPane().
    EXPECT_EQ(notifications->appearances, 1);
    EXPECT_EQ(general->view()->superview(), nullptr);

    // Shown again without a name: the pane shown last.
    window->orderOut();
    controller->show();
    EXPECT_EQ(controller->selectedPane(), notifications);
    controller->show("general");
    EXPECT_EQ(controller->selectedPane(), general);
}

TEST_F(PreferencesWindowControllerTests, OnePaneHidesTheToolbarWhenAsked)
{
    // The same pane serves both rounds, moving from the first controller's window to the second's.
    // The expected height is 300 without the toolbar and 354 with it.
    for (bool hides : { true, false }) {
        SCOPED_TRACE(hides);
        auto controller = std::make_shared<PreferencesWindowController>(std::vector<std::shared_ptr<PreferencePane>> { general },
            PreferencesWindowController::Style::toolbarItems, false, hides);
        controller->show();
        EXPECT_EQ(controller->isToolbarVisible(), !hides);
        EXPECT_EQ(controller->window()->frame().size.height, 300 + (hides ? 0 : PreferencesWindowController::toolbarHeight));
    }
}

} // namespace
} // namespace platform
