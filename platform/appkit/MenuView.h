#pragma once

#include "platform/appkit/View.h"
#include "platform/base/Subscription.h"

#include <memory>

namespace platform {

class Menu;
class MenuItem;

// Shows a menu as a column of rows: titled items (22 points, a check mark for state on, the key
// equivalent at the right), separators (9 points) and items' custom views (their own height),
// hidden items left out. The pointer highlights the enabled titled item under it (the delegate
// hears menuWillHighlightItem, with none when it leaves them), as do the up and down arrows; a
// click on an enabled titled item, or Return on the highlighted one, closes the menu and sends the
// item's action; Escape closes it. The rows follow changes of the menu while it is shown.
//
//     MenuView::popUp(menu, event.locationInWindow, *tableView);   // a context menu
//
// popUp() opens the menu (Menu::willOpen, which lets the delegate rebuild it) in a popup-menu
// window whose top left corner is at the location (in the view's window, or on the screen for
// popUpAtScreenLocation), and which keeps fitting the rows when they change (a custom view that
// resizes itself); one popup menu is open at a time (a new one closes the last). Closing calls
// Menu::didClose. Main thread only (checked in debug builds).
class MenuView : public View {
public:
    explicit MenuView(std::shared_ptr<Menu> menu);
    ~MenuView() override;

    static std::shared_ptr<Window> popUp(const std::shared_ptr<Menu>& menu, Point locationInWindow, View& view);
    static std::shared_ptr<Window> popUpAtScreenLocation(const std::shared_ptr<Menu>& menu, Point topLeft);
    // Closes the open popup menu, if any.
    static void closeOpenMenu();

    std::string className() const override { return "MenuView"; }
    const std::shared_ptr<Menu>& menu() const { return m_menu; }

    // The item whose row is under a point of the view, or none.
    std::shared_ptr<MenuItem> itemAtPoint(Point point) const;
    std::shared_ptr<MenuItem> highlightedItem() const { return m_highlighted.lock(); }
    Rect rectOfItem(const MenuItem& item) const;

    Size fittingSize() const override;
    void layout() override;
    void draw(GraphicsContext& context) override;
    void mouseUp(const Event& event) override;
    void mouseDown(const Event& event) override;
    void mouseMoved(const Event& event) override;
    void keyDown(const Event& event) override;
    bool acceptsFirstResponder() const override { return true; }

    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::menu; }

    static constexpr double itemHeight = 22;
    static constexpr double separatorHeight = 9;
    static constexpr double minimumWidth = 160;

private:
    double rowHeight(const MenuItem& item) const;
    // The popup window takes the menu's fitting size, its top left corner staying where it is.
    void fitWindow();
    void choose(const std::shared_ptr<MenuItem>& item);
    static bool isSelectable(const MenuItem& item);
    void highlight(const std::shared_ptr<MenuItem>& item);
    void moveHighlight(int direction);

    std::shared_ptr<Menu> m_menu;
    Subscription m_changes;
    std::vector<Subscription> m_rowFrames;
    std::weak_ptr<MenuItem> m_highlighted;
};

} // namespace platform
