#pragma once

#include "platform/base/Subscription.h"
#include "platform/statusnotifier/StatusItemPresenter.h"

#include <memory>

namespace platform {

class Menu;
class StatusBar;
class StatusBarButton;
class Window;

// One item of the status bar: a button of a length (its content is what the status area shows),
// a menu and a visibility. The item keeps the state; its presenter (made by the status bar: the
// StatusNotifierItem export, or none on a test bar) shows it.
//
//     auto item = StatusBar::system()->statusItemWithLength(StatusItem::variableLength);
//     item->button()->addSubview(content);
//     item->setMenu(menu);
//
// The button lies in a window of its own that is never on screen: a change of its content
// (View::setNeedsDisplay anywhere below it) reaches the presenter once per run-loop turn. A
// variable-length item is as wide as its button's widest subview wants (22 points without one).
//
// Main thread only (checked in debug builds).
class StatusItem : public std::enable_shared_from_this<StatusItem> {
public:
    static constexpr double variableLength = -1;
    static constexpr double height = 22;

    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    double length() const { return m_length; }
    void setLength(double length);
    // The width the button has now, in points.
    double width() const;

    bool isVisible() const { return m_isVisible; }
    void setVisible(bool visible);

    // Always there on this platform; callers test it as the original interface allows none.
    const std::shared_ptr<StatusBarButton>& button() const { return m_button; }

    const std::shared_ptr<Menu>& menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Menu> menu);
    // What the menu's delegate would put in the menu has changed (the items it lists). A menu is
    // rebuilt as it opens; a presenter whose host keeps a copy of the menu has it rebuilt now.
    void setMenuNeedsUpdate();

    // Opens the menu (if any) in our popup-menu window with its top left corner at a position in the
    // screen's pixels from its top left corner: where the status area saw the click.
    void popUpMenu(int x, int y);

    StatusItemPresenter* presenter() const { return m_presenter.get(); }

private:
    friend class StatusBar;
    explicit StatusItem(double length);
    void makeButtonWindow();
    void buttonDidDisplay();
    void resizeButton();
    void notify(StatusItemPresenter::Change change);

    class ButtonCanvas;

    double m_length;
    bool m_isVisible = true;
    std::shared_ptr<StatusBarButton> m_button;
    std::shared_ptr<Window> m_buttonWindow;
    std::shared_ptr<Menu> m_menu;
    std::unique_ptr<StatusItemPresenter> m_presenter;
};

}
