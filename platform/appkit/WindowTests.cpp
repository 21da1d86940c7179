/*
 * Drives windows through an offscreen window system and checks what a user or an application would
 * observe: closing, placement, keyboard focus and redrawing. Clicks and key presses go in through
 * the offscreen system, and results are read back from the window, its views or the last bitmap
 * presented. Layout and drawing after a change are deferred to the main run loop, so a test that
 * changes a view must run the loop before it looks at the presented result. The application object
 * is shared by the whole process, so a test that sets its delegate also clears it.
 */
#include "platform/appkit/Window.h"

#include "platform/appkit/ApplicationDelegate.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/TableView.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/WindowDelegate.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class WindowTests : public OffscreenWindowTest { };

// Counts the question and the termination separately, so a test can tell a close that never
// reached the delegate from one that was asked about and then acted on.
struct TerminationDelegate : ApplicationDelegate {
    void applicationDidFinishLaunching() override { }
    bool applicationShouldTerminateAfterLastWindowClosed() override { ++asked; return true; }
    void applicationWillTerminate() override { ++terminations; }
    int asked = 0, terminations = 0;
};

TEST_F(WindowTests, ClosingTheLastApplicationWindowAsksTheDelegateToTerminate)
{
    auto delegate = std::make_shared<TerminationDelegate>();
    Application::shared()->setDelegate(delegate);
    auto preferences = makeWindow({ 0, 0, 100, 100 });
    auto alert = makeWindow({ 0, 0, 50, 50 }, WindowKind::modalDialog);
    auto strip = makeWindow({ 0, 0, 100, 30 }, WindowKind::strip);
    // The preferences window is still open here, so neither of these closes is the last one and
    // the delegate must not have been asked.
    alert->close();
    strip->close();
    EXPECT_EQ(delegate->asked, 0);

    struct Refusing : WindowDelegate {
        bool windowShouldClose(Window&) override { return allow; }
        void windowWillClose(Window&) override { ++willClose; }
        bool allow = false;
        int willClose = 0;
    };
    // Starts by refusing: the first performClose() must leave the window visible, and only after
    // allow is turned on does the second one close it. A single willClose count shows that the
    // refused attempt never got as far as windowWillClose().
    auto refusing = std::make_shared<Refusing>();
    preferences->setDelegate(refusing);
    preferences->performClose();
    EXPECT_TRUE(preferences->isVisible());
    refusing->allow = true;
    preferences->performClose();
    EXPECT_EQ(refusing->willClose, 1);
    EXPECT_EQ(delegate->terminations, 1);
    EXPECT_TRUE(Application::shared()->windows().empty());
    // The application outlives this test, so a delegate left in place would be asked about windows
    // that later tests close.
    Application::shared()->setDelegate({});
    // The main run loop was asked to stop: the next run() returns at once.
    RunLoop::main().run();
}

TEST_F(WindowTests, KindsPlaceThemselvesAndOnlySomeBecomeKey)
{
    // The requested origin (300, 300) and width 200 are replaced: a strip lies at the origin and
    // spans the 1280 of the screen. Of the request only the height, 30, survives.
    auto strip = makeWindow({ 300, 300, 200, 30 }, WindowKind::strip);
    EXPECT_EQ(strip->frame(), (Rect { 0, 0, 1280, 30 }));
    EXPECT_EQ(strip->contentView()->frame().size, (Size { 1280, 30 }));
    EXPECT_FALSE(strip->isKeyWindow());
    auto menu = makeWindow({ 10, 10, 100, 100 }, WindowKind::popupMenu);
    EXPECT_FALSE(menu->isKeyWindow());
    // The same frame as the popup menu's, so the kind alone accounts for one becoming key and the
    // other not.
    auto widget = makeWindow({ 10, 10, 100, 100 }, WindowKind::desktopWidget);
    EXPECT_TRUE(widget->isKeyWindow());
    EXPECT_EQ(offscreen->visibleWindows(), (std::vector<Window*> { strip.get(), menu.get(), widget.get() }));
}

TEST_F(WindowTests, TabMovesTheFocusThroughControlsThatTakeItAndClicksFocusOnlySome)
{
    auto window = makeWindow({ 0, 0, 300, 100 });
    auto first = Button::push("First");
    auto hidden = Button::push("Hidden");
    auto disabled = Button::checkbox("Disabled");
    auto table = std::make_shared<TableView>(Rect { 200, 0, 100, 100 });
    hidden->setHidden(true);
    disabled->setEnabled(false);
    // Moves the button away from the default origin, where the hidden and disabled ones stay, so
    // that the click below lands on this button alone.
    first->setFrameOrigin({ 0, 60 });
    for (auto view : std::vector<std::shared_ptr<View>> { first, hidden, disabled, table })
        window->contentView()->addSubview(view);

    // Clicking a push button leaves the first responder null although Tab can reach it later,
    // while clicking the table focuses it.
    offscreen->click(*window, first->frame().center());
    EXPECT_EQ(window->firstResponder(), nullptr);
    offscreen->click(*window, table->frame().center());
    EXPECT_EQ(window->firstResponder(), table.get());
    std::vector<Responder*> order;
    // The focus starts on the table, the last view added. Tab wraps to first, goes on to the table
    // and wraps again, passing over the hidden and disabled buttons; Shift-Tab then steps back
    // from first to the table.
    for (int press = 0; press < 3; ++press) {
        offscreen->pressKey(*window, "\t", SpecialKey::tab);
        order.push_back(window->firstResponder());
    }
    offscreen->pressKey(*window, "\t", SpecialKey::tab, ModifierFlags::shift);
    order.push_back(window->firstResponder());
    EXPECT_EQ(order, (std::vector<Responder*> { first.get(), table.get(), first.get(), table.get() }));
    // The focused button draws its ring.
    window->makeFirstResponder(first.get());
    Bitmap focused = window->renderBitmap();
    window->makeFirstResponder(nullptr);
    EXPECT_NE(focused, window->renderBitmap());
}

struct PixellessWindowSystem final : OffscreenWindowSystem {
    bool presentsPixels() const override { return false; }
};

// Counts calls to each phase. The layout override still calls the base class so that the view is
// laid out as usual.
struct CountingView final : View {
    CountingView() : View({ 0, 0, 60, 20 }) { }
    void draw(GraphicsContext&) override { ++draws; }
    void layout() override { ++layouts; View::layout(); }
    int draws = 0, layouts = 0;
};

TEST_F(WindowTests, AWindowSystemThatPresentsNoPixelsGetsItsWindowsLaidOutButNeverDrawn)
{
    auto system = std::make_shared<PixellessWindowSystem>();
    auto window = Window::create(WindowKind::popupMenu, { 0, 0, 60, 20 }, system);
    auto view = std::make_shared<CountingView>();
    window->setContentView(view);
    window->orderFront();
    // A bitmap is presented even here, but an empty one: non-null with a width of 0. That differs
    // from a window that was never shown, which has none.
    ASSERT_NE(system->presentedBitmap(*window), nullptr);
    EXPECT_EQ(system->presentedBitmap(*window)->pixelsWide(), 0);
    EXPECT_EQ(view->layouts, 1);
    // Two invalidations before the loop runs lead to one further layout, from 1 to 2, and no draw.
    view->setNeedsLayout(true);
    view->setNeedsDisplay(true);
    environment.runUntilIdle();
    EXPECT_EQ(view->layouts, 2) << "each change is still displayed";
    EXPECT_EQ(view->draws, 0);
    EXPECT_EQ(window->renderBitmap().pixelsWide(), 60) << "a caller that asks still gets the pixels";
    EXPECT_EQ(view->draws, 1);
    window->close();
}

TEST_F(WindowTests, ChangesArePresentedOnceOnTheMainRunLoop)
{
    TemporaryDirectory folder;
    // At a scale of 2.0 the 60 point wide window gives a bitmap 120 pixels wide. The folder is
    // where the system writes its PNG files.
    auto system = std::make_shared<OffscreenWindowSystem>(2.0, Rect { 0, 0, 800, 600 }, folder.path());
    auto window = Window::create(WindowKind::titled, { 0, 0, 60, 20 }, system);
    auto label = TextField::labelWithString("20%");
    window->contentView()->addSubview(label);
    EXPECT_EQ(system->presentedBitmap(*window), nullptr);
    window->orderFront();
    ASSERT_NE(system->presentedBitmap(*window), nullptr);
    // Taken by value, because the comparisons below need the old pixels after the window has
    // presented new ones.
    const Bitmap first = *system->presentedBitmap(*window);
    EXPECT_EQ(first.pixelsWide(), 120);
    auto path = system->pngPath(*window);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "1-titled.png");
    EXPECT_TRUE(std::filesystem::exists(*path));

    // Three changes in a row, the last two cancelling each other. Nothing is presented until the
    // loop runs, so the bitmap still equals the first one right after them.
    label->setStringValue("50%");
    label->setHidden(true);
    label->setHidden(false);
    EXPECT_EQ(*system->presentedBitmap(*window), first);
    environment.runUntilIdle();
    EXPECT_NE(*system->presentedBitmap(*window), first);
    // Rendering afresh gives the same pixels, so what was presented holds the final state and not
    // one in between.
    EXPECT_EQ(*system->presentedBitmap(*window), window->renderBitmap());

    window->close();
    EXPECT_EQ(system->presentedBitmap(*window), nullptr);
    EXPECT_TRUE(system->visibleWindows().empty());
}

} // namespace
} // namespace platform
