/*
 * Builds menus, opens them through the offscreen window system and checks validation, key
 * equivalents, delegate calls, popup geometry and which menu holds an item. Recorder acts as a
 * menu's delegate and fills it with the same four rows whenever it is asked, so tests name rows by
 * index: 0 Delete, 1 a separator, 2 an action nobody handles, 3 an item with no action. Pane is
 * the action target that counts deletions. A rebuild makes new items without targets, so tests set
 * the targets after opening and then call update() to validate again.
 */
#include "platform/appkit/Menu.h"

#include "platform/appkit/MenuDelegate.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/MenuView.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"

#include <cmath>
#include <gtest/gtest.h>

namespace platform {
namespace {

class MenuTests : public OffscreenWindowTest { };

// Validates delete: only while it has something selected.
struct Pane : ActionTarget {
    // The handler captures this, so it counts in the very Pane that registered it.
    Pane() { addActionMethod("delete:", [this](Object*) { ++deletions; }); }
    // Every other action is approved here, so an item with "missing:" ends up disabled because
    // Pane has no such method, not because validation refused it.
    bool validateMenuItem(const MenuItem& item) override { return item.action() != "delete:" || hasSelection; }
    bool hasSelection = false;
    int deletions = 0;
};

struct Recorder : MenuDelegate {
    std::vector<std::string> calls;
    // The item is null when the highlight leaves the rows, which is recorded as "highlight none".
    void menuWillHighlightItem(Menu&, MenuItem* item) override { calls.push_back("highlight " + (item ? item->title() : std::string("none"))); }
    // Clearing first keeps the row indexes fixed however often the menu asks; without it a second
    // update would append four more rows.
    void menuNeedsUpdate(Menu& menu) override
    {
        calls.push_back("needsUpdate");
        menu.removeAllItems();
        menu.addItem(std::make_shared<MenuItem>("Delete", "delete:"));
        menu.addItem(MenuItem::separatorItem());
        menu.addItem(std::make_shared<MenuItem>("Nobody answers", "missing:"));
        menu.addItem(std::make_shared<MenuItem>("No action"));
    }
    void menuWillOpen(Menu&) override { calls.push_back("willOpen"); }
    void menuDidClose(Menu&) override { calls.push_back("didClose"); }
};

// A view that takes keys and counts those that reach it.
struct KeyView : View {
    // Without this the window could not make the view its first responder, and the key counts
    // would prove nothing.
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event&) override { ++keys; }
    int keys = 0;
};

// Covers a key equivalent inside a submenu and one at the top level, both sent to the same pane.
TEST_F(MenuTests, TheMainMenusKeyEquivalentsComeBeforeTheFirstResponderAndRespectValidation)
{
    auto pane = std::make_shared<Pane>();
    auto menu = std::make_shared<Menu>();
    auto submenu = std::make_shared<Menu>("Edit");
    auto remove = std::make_shared<MenuItem>("Delete", "delete:", "\b");
    // Items start with a non-zero modifier mask, so a plain Backspace has to clear it to match.
    remove->setKeyEquivalentModifierMask(0);
    remove->setTarget(pane);
    submenu->addItem(remove);
    auto holder = std::make_shared<MenuItem>("Edit");
    holder->setSubmenu(submenu);
    menu->addItem(holder);
    auto again = std::make_shared<MenuItem>("Delete all", "delete:", "d");
    again->setKeyEquivalentModifierMask(ModifierFlags::command | ModifierFlags::shift);
    again->setTarget(pane);
    menu->addItem(again);
    // The application object is shared between tests, so the main menu set here is taken away
    // again at the end.
    Application::shared()->setMainMenu(menu);

    auto window = makeWindow({ 0, 0, 100, 100 });
    auto view = std::make_shared<KeyView>();
    window->setContentView(view);
    window->makeFirstResponder(view.get());

    offscreen->pressKey(*window, "", SpecialKey::backspace);
    // The pane has no selection yet, so validation disables the item. The key is still used up by
    // the menu: it neither deletes nor falls through to the view.
    EXPECT_EQ(pane->deletions, 0);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(view->keys, 0);

    pane->hasSelection = true;
    offscreen->pressKey(*window, "", SpecialKey::backspace);
    // The item's key is "d" while the event carries "D", so with Shift in the mask the match must
    // not depend on case. This is the second deletion after the Backspace above.
    offscreen->pressKey(*window, "D", SpecialKey::none, ModifierFlags::command | ModifierFlags::shift);
    EXPECT_EQ(pane->deletions, 2);

    // Other modifiers or keys are the first responder's.
    offscreen->pressKey(*window, "d", SpecialKey::none, ModifierFlags::command);
    // The item asks for Backspace with no modifiers, so adding Command must make the match fail.
    offscreen->pressKey(*window, "", SpecialKey::backspace, ModifierFlags::command);
    offscreen->pressKey(*window, "x");
    EXPECT_EQ(pane->deletions, 2);
    // Command-D without Shift, Command-Backspace and a plain x make three. The earlier keys, taken
    // by the menu, add nothing.
    EXPECT_EQ(view->keys, 3);
    Application::shared()->setMainMenu(nullptr);
}

// Follows one open and close of a menu without showing any window.
TEST_F(MenuTests, OpeningLetsTheDelegateRebuildThenEnablesItemsByValidation)
{
    auto pane = std::make_shared<Pane>();
    auto delegate = std::make_shared<Recorder>();
    auto menu = std::make_shared<Menu>();
    menu->setDelegate(delegate);
    // The delegate fills the empty menu during this call, so there are no items to give targets to
    // before it.
    menu->willOpen();
    for (auto& item : menu->items())
        item->setTarget(pane);
    menu->update();
    // Row 0 is refused by the pane for lack of a selection and row 2 has no handler. Row 3 has no
    // action to validate and stays enabled.
    EXPECT_FALSE(menu->itemAtIndex(0)->isEnabled());
    EXPECT_FALSE(menu->itemAtIndex(2)->isEnabled());
    EXPECT_TRUE(menu->itemAtIndex(3)->isEnabled());
    pane->hasSelection = true;
    menu->update();
    EXPECT_TRUE(menu->itemAtIndex(0)->isEnabled());
    EXPECT_TRUE(menu->itemAtIndex(0)->performAction());
    // A disabled item refuses to send its action, so the count below comes from row 0 alone.
    EXPECT_FALSE(menu->itemAtIndex(2)->performAction());
    EXPECT_EQ(pane->deletions, 1);
    menu->didClose();
    // Closing twice must tell the delegate once. The list below also shows that update() does not
    // ask the delegate to rebuild; otherwise "needsUpdate" would appear again.
    menu->didClose();
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "needsUpdate", "willOpen", "didClose" }));
}

// The bare delegate is created directly, so this also requires every hook to have a default body;
// a pure virtual one would stop the test compiling.
TEST_F(MenuTests, TheDelegatesDefaultsAreNeutral)
{
    MenuDelegate neutral;
    Menu menu;
    MenuItem item;
    std::weak_ptr<ActionTarget> target;
    std::string action;
    EXPECT_EQ(neutral.numberOfItemsInMenu(menu), 0);
    EXPECT_FALSE(neutral.menuUpdateItem(menu, item, 0, false));
    EXPECT_FALSE(neutral.menuHasKeyEquivalent(menu, Event::key(Event::Type::keyDown, "q"), &target, &action));
    EXPECT_EQ(neutral.confinementRectForMenu(menu, { 0, 0, 1280, 800 }), Rect {});
    neutral.menuNeedsUpdate(menu);
    neutral.menuWillOpen(menu);
    neutral.menuWillHighlightItem(menu, &item);
    neutral.menuDidClose(menu);
}

// An item belongs to one menu at a time: adding it to a second menu takes it out of the first.
TEST_F(MenuTests, ItemsMoveBetweenMenusAndChangesAreObserved)
{
    auto first = std::make_shared<Menu>();
    auto second = std::make_shared<Menu>();
    auto item = std::make_shared<MenuItem>("Battery Preferences…", "open");
    int changes = 0;
    auto observation = second->observeChanges([&] { ++changes; });
    first->addItem(item);
    second->addItem(item);
    EXPECT_EQ(first->numberOfItems(), 0);
    EXPECT_EQ(item->menu(), second.get());
    item->setTitle("Renamed");
    // One change is the item's arrival in the second menu and one is the new title. Adding it to
    // the first menu is not counted, since only the second is observed.
    EXPECT_EQ(changes, 2);
    // Dropping the subscription ends the callbacks, so the removal that follows leaves the count
    // at 2.
    observation.reset();
    second->removeItem(*item);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(item->menu(), nullptr);
}

// Goes the whole way from a right click on a view with a menu to the action and the closing of the
// popup.
TEST_F(MenuTests, AContextMenuWindowSendsTheChosenItemsActionAndCloses)
{
    auto window = makeWindow({ 100, 100, 200, 200 });
    auto pane = std::make_shared<Pane>();
    pane->hasSelection = true;
    auto delegate = std::make_shared<Recorder>();
    auto menu = std::make_shared<Menu>();
    menu->setDelegate(delegate);
    auto row = std::make_shared<View>(Rect { 0, 0, 300, 20 });
    auto target = window->contentView();
    target->setMenu(menu);
    offscreen->rightClick(*window, { 50, 150 });
    ASSERT_EQ(offscreen->visibleWindows().size(), 2u);
    // Visible windows are sorted by the number they got when first registered, so the popup,
    // created last, is at the back.
    Window& popup = *offscreen->visibleWindows().back();
    EXPECT_EQ(popup.kind(), WindowKind::popupMenu);
    // The window's origin is (100, 100) and the click is at (50, 150) inside it, so the popup's
    // top left corner belongs at (150, 250) on the screen.
    EXPECT_EQ(popup.frame().origin.x, 150);
    EXPECT_EQ(popup.frame().maxY(), 250);
    auto& view = static_cast<MenuView&>(*popup.contentView());
    for (auto& item : menu->items())
        item->setTarget(pane);
    menu->update();
    Rect deleteRow = view.rectOfItem(*menu->itemAtIndex(0));
    // The menu view fills the popup, so a row's centre in the view serves as a location in the
    // window too.
    offscreen->click(popup, deleteRow.center());
    EXPECT_EQ(pane->deletions, 1);
    EXPECT_EQ(offscreen->visibleWindows().size(), 1u);
    EXPECT_EQ(delegate->calls.back(), "didClose");
}

TEST_F(MenuTests, ThePointerAndArrowsHighlightSelectableItemsAndReturnChoosesOne)
{
    auto pane = std::make_shared<Pane>();
    pane->hasSelection = true;
    auto delegate = std::make_shared<Recorder>();
    auto menu = std::make_shared<Menu>();
    menu->setDelegate(delegate);
    auto window = MenuView::popUpAtScreenLocation(menu, { 10, 500 });
    EXPECT_EQ(window->frame().maxY(), 500);
    auto& view = static_cast<MenuView&>(*window->contentView());
    for (auto& item : menu->items())
        item->setTarget(pane);
    menu->update();
    // Drops the calls made by opening, so that only highlight changes are compared below.
    delegate->calls.clear();

    // Over the separator and the disabled item nothing is highlighted.
    window->sendEvent(Event::mouse(Event::Type::mouseMoved, view.rectOfItem(*menu->itemAtIndex(0)).center()));
    window->sendEvent(Event::mouse(Event::Type::mouseMoved, view.rectOfItem(*menu->itemAtIndex(1)).center()));
    window->sendEvent(Event::mouse(Event::Type::mouseMoved, view.rectOfItem(*menu->itemAtIndex(2)).center()));
    window->sendEvent(Event::mouse(Event::Type::mouseExited, { -5, -5 }));
    // With nothing highlighted, Up starts at the last row, 3. The next Up passes the disabled row
    // 2 and the separator at 1 and stops at row 0.
    offscreen->pressKey(*window, "", SpecialKey::upArrow);
    offscreen->pressKey(*window, "", SpecialKey::upArrow);
    // The disabled row and the pointer's exit add no entry, because the highlight was already none
    // after the separator.
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "highlight Delete", "highlight none", "highlight No action", "highlight Delete" }));
    offscreen->pressKey(*window, "\r", SpecialKey::returnKey);
    EXPECT_EQ(pane->deletions, 1);
    EXPECT_FALSE(window->isVisible());
}

// The popup starts 50 high: 4 padding, the 20 high view, a 22 high titled row and 4 padding.
// Growing the view to 66 makes it 96.
TEST_F(MenuTests, AnOpenMenuFitsARowThatResizesItselfAndKeepsItsTopLeftCorner)
{
    auto menu = std::make_shared<Menu>();
    auto summary = std::make_shared<View>(Rect { 0, 0, 300, 20 });
    menu->addItem(std::make_shared<MenuItem>());
    menu->itemAtIndex(0)->setView(summary);
    menu->addItem(std::make_shared<MenuItem>("Battery Preferences…", "open:"));
    auto window = MenuView::popUpAtScreenLocation(menu, { 10, 500 });
    const Rect opened = window->frame();
    auto& view = static_cast<MenuView&>(*window->contentView());
    const Rect lastRow = view.rectOfItem(*menu->itemAtIndex(1));

    // Measured after opening, as the battery summary does on the next turn of the run loop.
    summary->setFrame({ 0, 0, 320, 66 });
    // Resizing the view only marks the menu as needing layout; the window changes size when that
    // layout runs here.
    window->displayIfNeeded();
    // The 46 extra points are taken from the bottom: minY falls from 450 to 404 while the top
    // stays at 500.
    EXPECT_EQ(window->frame(), Rect(10, opened.minY() - 46, 320, opened.size.height + 46));
    EXPECT_EQ(view.rectOfItem(*menu->itemAtIndex(1)).minY(), lastRow.minY()) << "the last row stays at the bottom";
    EXPECT_EQ(summary->frame().origin, view.rectOfItem(*menu->itemAtIndex(0)).origin);
    ASSERT_TRUE(offscreen->presentedBitmap(*window));
    // The presented picture must have the new height as well, so the drawing followed the resize
    // and not just the frame.
    EXPECT_EQ(offscreen->presentedBitmap(*window)->pixelsHigh(), static_cast<int>(std::ceil(window->frame().size.height * window->backingScaleFactor())));
    // The open popup is kept in a static variable and would otherwise stay open into the next
    // test.
    MenuView::closeOpenMenu();
}

} // namespace
} // namespace platform
