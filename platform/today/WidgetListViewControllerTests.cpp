/*
 * Checks how a WidgetListViewController builds, replaces and measures its rows, using a delegate
 * that records each request. The fixture nests the list's view in a widget view owned by a second
 * controller, the shape in which a height change must travel outwards and then stop. Each test
 * sets contents and reads back the rows, the frames or the keyed values. Row frames need a layout
 * pass, while the list's own height is right immediately.
 */
#include "platform/today/WidgetListViewController.h"

#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"
#include "platform/today/WidgetListView.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Rows of 30 points that record what they were built for.
class RecordingDelegate final : public WidgetListViewDelegate {
public:
    std::shared_ptr<ViewController> widgetListViewControllerForRow(WidgetListViewController& list, std::size_t row) override
    {
        rowsAsked.push_back(row);
        if (row == skippedRow)
            return nullptr;
        auto controller = std::make_shared<ViewController>();
        controller->setView(std::make_shared<View>(Rect { 0, 0, 10, 30 }));
        // Holds only if the new contents are in place before the delegate is asked.
        EXPECT_LT(row, list.contents().size());
        return controller;
    }

    std::vector<std::size_t> rowsAsked;
    // No row index reaches this value, so by default no row is skipped.
    std::size_t skippedRow = SIZE_MAX;
};

class WidgetListViewControllerTests : public OffscreenWindowTest {
protected:
    WidgetListViewControllerTests()
    {
        list->setDelegate(delegate);
        // Given before any contents are set, so the tests can inspect this very view through
        // `listView`.
        list->setView(listView);
        widget->addSubview(listView);
        // Makes `widget` the view of another controller, which is where the height change stops.
        owner->setView(widget);
    }

    std::vector<std::shared_ptr<Object>> objects(int count)
    {
        std::vector<std::shared_ptr<Object>> made;
        for (int index = 0; index < count; ++index)
            made.push_back(std::make_shared<Object>());
        return made;
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WidgetListViewController> list = WidgetListViewController::create();
    // Starts with no height inside a widget 20 points high, leaving 10 above and below; the
    // widget's height is therefore 20 plus that of the rows.
    std::shared_ptr<WidgetListView> listView = std::make_shared<WidgetListView>(Rect { 10, 10, 200, 0 });
    std::shared_ptr<View> widget = std::make_shared<View>(Rect { 0, 0, 220, 20 });
    std::shared_ptr<ViewController> owner = std::make_shared<ViewController>();
};

TEST_F(WidgetListViewControllerTests, RowsAreBuiltForTheContentsAndStackedFromTheTop)
{
    auto contents = objects(3);
    list->setContents(contents);

    EXPECT_EQ(delegate->rowsAsked, (std::vector<std::size_t> { 0, 1, 2 }));
    ASSERT_EQ(listView->subviews().size(), 3u);
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_EQ(list->rowViewController(row)->representedObject(), contents[row]);
    listView->layoutSubtreeIfNeeded();
    // The list is 90 high, so the first row starts at 90 - 30 = 60 and the last at 0. The width
    // grows from the 10 the delegate gave to the list's 200.
    EXPECT_EQ(listView->subviews()[0]->frame(), (Rect { 0, 60, 200, 30 }));
    EXPECT_EQ(listView->subviews()[2]->frame(), (Rect { 0, 0, 200, 30 }));
    // The list and the widget's view around it took the rows' height.
    EXPECT_EQ(listView->frame(), (Rect { 10, 10, 200, 90 }));
    EXPECT_EQ(widget->frame(), (Rect { 0, 0, 220, 110 }));
}

TEST_F(WidgetListViewControllerTests, ReplacingTheContentsBuildsEveryRowAnew)
{
    list->setContents(objects(2));
    auto first = list->rowViewController(0);
    auto second = list->rowViewController(1);
    // `auto` makes a copy here, so the objects outlive the replacement of the list's contents.
    auto kept = list->contents();

    list->setContents({ kept[0] });

    // The object is the same but its controller is not. Holding `first` keeps the old controller
    // alive, so the new one cannot reuse its address.
    EXPECT_NE(list->rowViewController(0), first);
    EXPECT_EQ(list->rowViewController(1), nullptr);
    // The test still owns the second controller; only its view has left the list.
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_EQ(listView->subviews().size(), 1u);
    // Two rows made the widget 20 + 60 = 80 high, and losing one takes off 30.
    EXPECT_EQ(widget->frame().size.height, 50);
}

TEST_F(WidgetListViewControllerTests, ARowTheDelegateLeavesOutTakesNoRoom)
{
    delegate->skippedRow = 1;
    list->setContents(objects(3));

    // The left-out row keeps its index, so row 2 is still found at 2 although the list has just
    // two subviews.
    EXPECT_EQ(list->rowViewController(1), nullptr);
    EXPECT_EQ(listView->subviews().size(), 2u);
    EXPECT_EQ(listView->frame().size.height, 60);
}

TEST_F(WidgetListViewControllerTests, AnswersItsContentsByKeyAndNoPrivateRowCache)
{
    auto contents = objects(2);
    list->setContents(contents);
    list->setMinimumVisibleRowCount(8);

    auto answered = list->valueForKey("contents").elements();
    ASSERT_TRUE(answered);
    ASSERT_EQ(answered->size(), 2u);
    EXPECT_EQ((*answered)[1].object(), contents[1]);
    EXPECT_EQ(list->valueForKey("minimumVisibleRowCount").asValue(), Value(8));
    // A key the list does not handle itself goes on to ViewController, which answers none.
    EXPECT_TRUE(list->valueForKey("_listItemViewControllers").isNone());
}

} // namespace
} // namespace platform
