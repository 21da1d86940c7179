/*
 * Drives a table in an offscreen window with clicks, keys and wheel events, and checks selection,
 * scrolling and the context menu. The fixture joins a three-row data source and a delegate that
 * logs the selected row at each notification, so the tests compare whole sequences of changes,
 * including those that must stay silent. The table is 110 points high, which leaves 88 for rows of
 * 20 under the header.
 */
#include "platform/appkit/TableView.h"

#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/TableViewDataSource.h"
#include "platform/appkit/TableViewDelegate.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Rows : TableViewDataSource {
    std::vector<std::string> names { "Keyboard", "Mouse", "Phone" };
    int numberOfRowsInTableView(TableView&) override { return static_cast<int>(names.size()); }
    // at() throws for a row outside the names, so a table asking for a missing row does not go
    // unnoticed.
    TableCellContent contentForCell(TableView&, const TableColumn&, int row) override { return { names.at(row), nullptr }; }
};

struct SelectionRecorder : TableViewDelegate {
    std::vector<int> selectedRows;
    void tableViewSelectionDidChange(TableView& table) override { selectedRows.push_back(table.selectedRow()); }
};

class TableViewTests : public OffscreenWindowTest {
protected:
    TableViewTests()
    {
        table->addTableColumn(std::make_shared<TableColumn>("deviceName", "Device", 200));
        table->setDataSource(rows);
        table->setDelegate(delegate);
        window->contentView()->addSubview(table);
    }

    Point pointInRow(int row) const { return table->convertPointToView(table->rectOfRow(row).center(), nullptr); }

    std::shared_ptr<Window> window = makeWindow({ 0, 0, 220, 120 });
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect { 10, 0, 200, 110 });
    // The fixture owns the source and the delegate, because the table holds both weakly.
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<SelectionRecorder> delegate = std::make_shared<SelectionRecorder>();
};

TEST_F(TableViewTests, ClicksAndArrowKeysSelectOneRowAndTellTheDelegateOfEachChange)
{
    EXPECT_EQ(table->selectedRow(), -1);
    offscreen->click(*window, pointInRow(1));
    // Selecting row 1 again must add nothing to the log; the same goes for the second down arrow,
    // which is already on the last row.
    offscreen->click(*window, pointInRow(1));
    offscreen->pressKey(*window, "", SpecialKey::downArrow);
    offscreen->pressKey(*window, "", SpecialKey::downArrow);
    offscreen->pressKey(*window, "", SpecialKey::upArrow);
    // y = 5 lies 83 points below the rows' top, where a fifth row would be, so the click clears
    // the selection and the next up arrow starts from the last row, 2.
    offscreen->click(*window, table->convertPointToView({ 50, 5 }, nullptr));
    offscreen->pressKey(*window, "", SpecialKey::upArrow);
    EXPECT_EQ(delegate->selectedRows, (std::vector { 1, 2, 1, -1, 2 }));
    EXPECT_EQ(table->selectedRowIndexes(), (IndexSet { 2 }));
}

TEST_F(TableViewTests, SelectionByCodeAndReloadingKeepOnlyRowsThatExist)
{
    table->selectRowIndexes({ 2 }, false);
    // Neither a missing row nor an empty set with extend may disturb row 2.
    table->selectRowIndexes({ 7 }, false);
    table->selectRowIndexes({}, true);
    EXPECT_EQ(table->selectedRow(), 2);
    // Two rows remain, so selected row 2 no longer exists and the reload reports -1.
    rows->names.pop_back();
    table->reloadData();
    EXPECT_EQ(table->selectedRow(), -1);
    table->selectRowIndexes({ 0 }, false);
    rows->names.push_back("Watch");
    table->reloadData();
    EXPECT_EQ(table->selectedRow(), 0);
    EXPECT_EQ(delegate->selectedRows, (std::vector { 2, -1, 0 }));
}

TEST_F(TableViewTests, RowsThatDoNotFitScrollByWheelAndIntoViewByKeys)
{
    rows->names = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
    table->reloadData();
    // 88 points under the header hold 4.4 rows of 20: the offset runs from 0 to 112.
    Event wheel = Event::mouse(Event::Type::scrollWheel, pointInRow(0));
    wheel.scrollingDeltaY = -60;
    window->sendEvent(wheel);
    EXPECT_EQ(table->scrollOffset(), 60);
    // One point under the header at offset 60 is 61 points into the rows, which is row 3.
    offscreen->click(*window, table->convertPointToView({ 50, table->bounds().maxY() - TableView::headerHeight - 1 }, nullptr));
    EXPECT_EQ(table->selectedRow(), 3);
    wheel.scrollingDeltaY = -1000;
    window->sendEvent(wheel);
    EXPECT_EQ(table->scrollOffset(), 112);
    wheel.scrollingDeltaY = 1000;
    window->sendEvent(wheel);
    EXPECT_EQ(table->scrollOffset(), 0);
    // Six presses go from row 3 to row 9, whose bottom edge is at 200 points; showing it in 88
    // takes the full offset of 112.
    for (int press = 0; press < 6; ++press)
        offscreen->pressKey(*window, "", SpecialKey::downArrow);
    EXPECT_EQ(table->selectedRow(), 9);
    EXPECT_EQ(table->scrollOffset(), 112);
    EXPECT_EQ(table->rowAtPoint({ 50, 1 }), 9);
    // Two rows need only 40 of the 88 points, so the reload must bring the offset back to 0.
    rows->names.resize(2);
    table->reloadData();
    EXPECT_EQ(table->scrollOffset(), 0);
}

TEST_F(TableViewTests, ARightClickShowsTheContextMenuAndLeavesTheSelection)
{
    auto menu = std::make_shared<Menu>();
    menu->addItem(std::make_shared<MenuItem>("Delete", "delete:"));
    table->setMenu(menu);
    table->selectRowIndexes({ 0 }, false);
    std::shared_ptr<Menu> shown;
    // Captures the menu instead of presenting it, for as long as this scope lasts.
    ScopedOverride presenter(Menu::contextMenuPresenterOverride(), Menu::ContextMenuPresenter([&](const std::shared_ptr<Menu>& menu, Point, View&) { shown = menu; }));
    offscreen->rightClick(*window, pointInRow(2));
    EXPECT_EQ(shown, menu);
    EXPECT_EQ(table->clickedRow(), 2);
    EXPECT_EQ(table->selectedRow(), 0);
}

} // namespace
} // namespace platform
