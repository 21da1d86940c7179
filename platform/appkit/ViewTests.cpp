/*
 * Tests the view tree and what hangs on it: coordinate conversion, hit testing, edge constraints,
 * layer masks, access by key, view controllers and the main-thread check. Most cases build a small
 * tree with literal frames, so each expected number can be worked out from the offsets. The window
 * fixture serves all but the last case, which makes its own view and expects the process to die.
 */
#include "platform/appkit/View.h"

#include "platform/appkit/Layer.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/Transaction.h"
#include "platform/appkit/ViewController.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

class ViewTests : public OffscreenWindowTest { };

TEST_F(ViewTests, ConvertsAndHitTestsThroughTheTree)
{
    auto root = std::make_shared<View>(Rect { 0, 0, 200, 100 });
    auto middle = std::make_shared<View>(Rect { 20, 10, 100, 50 });
    auto leaf = std::make_shared<View>(Rect { 5, 5, 10, 10 });
    auto hidden = std::make_shared<View>(Rect { 0, 0, 100, 50 });
    root->addSubview(middle);
    middle->addSubview(leaf);
    middle->addSubview(hidden);
    hidden->setHidden(true);

    // leaf starts at 20 + 5 = 25 and 10 + 5 = 15 in root, so its point (1, 2) is (26, 17) there.
    // The next two checks run the same sum backwards, once from each side.
    EXPECT_EQ(leaf->convertPointToView({ 1, 2 }, root.get()), (Point { 26, 17 }));
    EXPECT_EQ(root->convertPointToView({ 26, 17 }, leaf.get()), (Point { 1, 2 }));
    EXPECT_EQ(leaf->convertPointFromView({ 26, 17 }, root.get()), (Point { 1, 2 }));
    // A null target converts to the top of the tree. leaf's frame is already in middle's
    // coordinates, so only middle's offset is added: 5 + 20 and 5 + 10.
    EXPECT_EQ(middle->convertRectToView(leaf->frame(), nullptr), (Rect { 25, 15, 10, 10 }));
    // The point lies in leaf, which covers 25 to 35 by 15 to 25 in root. It also lies in hidden,
    // which was added later over the same place, so the result shows that hidden views are
    // skipped.
    EXPECT_EQ(root->hitTest({ 27, 18 }), leaf.get());
    // Inside middle but outside leaf, so the parent itself is hit. The next point, at x = 300, is
    // beyond root's width of 200 and hits nothing.
    EXPECT_EQ(root->hitTest({ 50, 40 }), middle.get());
    EXPECT_EQ(root->hitTest({ 300, 40 }), nullptr);

    // Moving a view to another superview takes it out of the first.
    root->addSubview(leaf);
    // Only the hidden view is left in middle.
    EXPECT_EQ(middle->subviews().size(), 1u);
    EXPECT_EQ(root->subviews().back(), leaf);
    // A view cannot become its own ancestor's subview.
    leaf->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
}

TEST_F(ViewTests, EdgeConstraintsPlaceAnEmbeddedViewAndFollowTheContainer)
{
    // The legacy status button embedding: both horizontal constants on the button's side.
    auto button = std::make_shared<View>(Rect { 0, 0, 40, 22 });
    auto embedded = std::make_shared<View>(Rect { 0, 0, 10, 10 });
    button->addSubview(embedded);
    LayoutConstraint::activate({
        button->bottomAnchor().constraintEqualToAnchor(embedded->bottomAnchor()),
        button->topAnchor().constraintEqualToAnchor(embedded->topAnchor()),
        button->trailingAnchor().constraintEqualToAnchor(embedded->trailingAnchor(), 4),
        button->leadingAnchor().constraintEqualToAnchor(embedded->leadingAnchor(), 4),
    });
    button->layoutSubtreeIfNeeded();
    // The constants are added to the embedded view's anchors: 40 = trailing + 4 gives 36 and 0 =
    // leading + 4 gives -4. The view thus moves left by 4 and keeps the button's width of 40.
    EXPECT_EQ(embedded->frame(), (Rect { -4, 0, 40, 22 }));
    button->setFrameSize({ 60, 24 });
    button->layoutSubtreeIfNeeded();
    // The same constraints solved again for the new size: trailing is 60 - 4 = 56 and leading
    // stays -4, a width of 60.
    EXPECT_EQ(embedded->frame(), (Rect { -4, 0, 60, 24 }));

    // One edge only moves the view and keeps its size; a view that goes takes its constraints.
    auto sibling = std::make_shared<View>(Rect { 0, 0, 8, 8 });
    button->addSubview(sibling);
    auto pin = sibling->leadingAnchor().constraintEqualToAnchor(button->leadingAnchor(), 10);
    pin->setActive(true);
    button->layoutSubtreeIfNeeded();
    EXPECT_EQ(sibling->frame(), (Rect { 10, 0, 8, 8 }));
    sibling->removeFromSuperview();
    sibling.reset();
    // The test still holds the constraint, but its view is gone, so it must have been switched
    // off. The layout pass below then has to run without reaching for that view.
    EXPECT_FALSE(pin->isActive());
    button->setNeedsLayout();
    button->layoutSubtreeIfNeeded();
}

TEST_F(ViewTests, ALayerDrawsItsBackgroundThroughItsMask)
{
    // A 20 × 10 host whose mask is a 10 × 10 opaque square centred in it.
    auto host = std::make_shared<View>(Rect { 0, 0, 20, 10 });
    host->setWantsLayer(true);
    host->layer()->setBackgroundColor(Color { 1, 0, 0, 1 });
    auto square = GraphicsContext::createBitmapContext(10, 10, PixelFormat::argb32, 1);
    square->setFillColor(Color::black());
    square->fillRect({ 0, 0, 10, 10 }, CompositingOperation::sourceOver);
    auto mask = std::make_shared<Layer>();
    mask->setFrame({ 0, 0, 10, 10 });
    // Centres the mask on (10, 5). With a size of 10 × 10 its frame starts at x = 10 - 5 = 5 and y
    // = 5 - 5 = 0, as the last check expects.
    mask->setPosition(host->bounds().center());
    mask->setContents(square->makeImage());
    host->layer()->setMask(mask);

    // At scale 2 the 20 point host is 40 pixels wide and the mask covers columns 10 to 30. Columns
    // 2 and 37 therefore stay clear, and column 20 shows the opaque background.
    Bitmap pixels = host->renderBitmap(2);
    ASSERT_EQ(pixels.pixelsWide(), 40);
    EXPECT_EQ(pixels.alphaAt(2, 10), 0);
    EXPECT_EQ(pixels.alphaAt(20, 10), 255);
    EXPECT_EQ(pixels.alphaAt(37, 10), 0);
    EXPECT_EQ(mask->frame(), (Rect { 5, 0, 10, 10 }));
}

TEST_F(ViewTests, TheTransactionFlagIsKeptAndRestored)
{
    EXPECT_FALSE(Transaction::disableActions());
    Transaction::setDisableActions(true);
    EXPECT_TRUE(Transaction::disableActions());
    // The flag belongs to no object, so the test puts it back for whatever runs next.
    Transaction::setDisableActions(false);
    EXPECT_FALSE(Transaction::disableActions());
}

TEST_F(ViewTests, PropertiesByKeyAreSetAndObserved)
{
    auto view = std::make_shared<View>();
    std::vector<std::string> changed;
    auto hiddenToken = view->addObserver("hidden", [&](const std::string& key) { changed.push_back(key); });
    auto frameToken = view->addObserver("frame", [&](const std::string& key) { changed.push_back(key); });

    EXPECT_TRUE(view->setValueForKey("hidden", Value(true)));
    EXPECT_TRUE(view->setValueForKey("frame", Value(Value::Dictionary { { "x", 1 }, { "y", 2 }, { "width", 30 }, { "height", 4.5 } })));
    EXPECT_TRUE(view->setValueForKey("identifier", Value("row")));
    EXPECT_EQ(view->frame(), (Rect { 1, 2, 30, 4.5 }));
    EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(view->valueForKey("identifier"), Value("row"));
    // "identifier" was set too, but nobody observes it, so just the two observed keys appear, in
    // the order they were set.
    EXPECT_EQ(changed, (std::vector<std::string> { "hidden", "frame" }));

    // Values that must be refused: a string for a flag, a frame lacking three of its members, a
    // negative width and a key the view doesn't know. The frame checked after the loop proves that
    // a refused value changes nothing.
    for (const auto& [key, value] : std::vector<std::pair<std::string, Value>> {
             { "hidden", Value("yes") },
             { "frame", Value(Value::Dictionary { { "x", 1 } }) },
             { "frame", Value(Value::Dictionary { { "x", 0 }, { "y", 0 }, { "width", -1 }, { "height", 1 } }) },
             { "unknown", Value(1) },
         }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(view->setValueForKey(key, value));
    }
    EXPECT_EQ(view->frame(), (Rect { 1, 2, 30, 4.5 }));
}

TEST_F(ViewTests, AViewControllerLoadsItsViewOnceAndFollowsItInTheResponderChain)
{
    struct Controller : ViewController {
        void loadView() override
        {
            ++loads;
            setView(std::make_shared<View>(Rect { 0, 0, 50, 50 }));
        }
        void viewDidLoad() override { ++didLoads; }
        void viewDidLayout() override { ++layouts; }
        int loads = 0, didLoads = 0, layouts = 0;
    };
    auto controller = std::make_shared<Controller>();
    auto window = makeWindow({ 0, 0, 50, 50 });
    // Asks the controller for its view, which loads it. The view() calls below find it stored, so
    // both counters stay at 1.
    window->setContentViewController(controller);
    EXPECT_EQ(controller->view(), window->contentView());
    EXPECT_EQ(controller->loads, 1);
    EXPECT_EQ(controller->didLoads, 1);
    EXPECT_EQ(controller->view()->nextResponder(), controller.get());
    EXPECT_EQ(controller->nextResponder(), window.get());
    window->displayIfNeeded();
    EXPECT_EQ(controller->layouts, 1);

    // Has neither a nibName() nor a loadView() of its own, so the inherited loadView() throws.
    struct Unnamed : ViewController { };
    EXPECT_THROW(std::make_shared<Unnamed>()->view(), std::logic_error);
    struct Named : ViewController {
        std::optional<std::string> nibName() const override { return "Missing"; }
    };
    // With an empty loader, Named gets past the name check and fails at the loader check, before
    // "Missing" is looked up.
    ViewController::setInterfaceLoader({});
    EXPECT_THROW(std::make_shared<Named>()->view(), std::logic_error);
}

// The object model is main-thread only, and debug builds check it.
TEST(ViewDeathTest, UseOffTheMainThreadEndsTheProcessInDebugBuilds)
{
    // GoogleTest runs suites whose names end in DeathTest ahead of the others, before those can
    // leave threads running.
    auto view = std::make_shared<View>(Rect { 0, 0, 10, 10 });
#ifndef NDEBUG
    // EXPECT_DEATH runs its statement in a child process, so the crash and the setHidden(true)
    // below never touch this process's view, which is still visible at the end.
    EXPECT_DEATH(std::thread([] { View offMain; }).join(), "must run on the main thread");
    EXPECT_DEATH(std::thread([&] { view->setHidden(true); }).join(), "must run on the main thread");
#endif
    EXPECT_FALSE(view->isHidden());
}

} // namespace
} // namespace platform
