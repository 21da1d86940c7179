#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/base/Subscription.h"
#include "platform/graphics/Point.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MenuDelegate;
class MenuItem;
class View;
struct Event;

// An ordered list of menu items with a delegate. Presenters (a popup window, an exported D-Bus
// menu) call willOpen() before they show it, which asks the delegate to update it, enables its
// items and tells the delegate it opens; didClose() when it goes.
//
//     auto menu = std::make_shared<Menu>();
//     menu->setDelegate(controller);              // std::weak_ptr<MenuDelegate>
//     menu->addItem(MenuItem::separatorItem());
//
// With autoenablesItems (the default) update() sets each item's enabled state: an item with an
// action is enabled when its target, or the responder chain that the application would send it
// along, has the action method and that object's validateMenuItem answers yes; an item without an
// action keeps the state it has. A presenter hears of every change of the items through
// observeChanges.
//
// Main thread only (checked in debug builds).
class Menu : public Object, public std::enable_shared_from_this<Menu> {
public:
    explicit Menu(std::string title = {});
    ~Menu() override;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    const std::vector<std::shared_ptr<MenuItem>>& items() const { return m_items; }
    int numberOfItems() const { return static_cast<int>(m_items.size()); }
    std::shared_ptr<MenuItem> itemAtIndex(int index) const;
    // -1 when the item is not in this menu.
    int indexOfItem(const MenuItem& item) const;
    // An item that is in another menu is moved.
    void addItem(std::shared_ptr<MenuItem> item);
    void insertItem(std::shared_ptr<MenuItem> item, int index);
    void removeItem(const MenuItem& item);
    void removeItemAtIndex(int index);
    void removeAllItems();

    std::shared_ptr<MenuDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MenuDelegate> delegate) { m_delegate = std::move(delegate); }
    bool autoenablesItems() const { return m_autoenablesItems; }
    void setAutoenablesItems(bool autoenables) { m_autoenablesItems = autoenables; }

    // Enables and disables the items (see above).
    void update();
    // The presenter's calls around showing the menu.
    void willOpen();
    void didClose();
    bool isOpen() const { return m_isOpen; }

    // Shows the menu as a context menu of `view` where the event happened (a right click), through
    // the presenter: a test's override, else a popup-menu window (MenuView).
    using ContextMenuPresenter = std::function<void(const std::shared_ptr<Menu>& menu, Point locationInWindow, View& view)>;
    static OverrideSlot<ContextMenuPresenter>& contextMenuPresenterOverride();
    static void popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, View& view);

    // Called after every change of the items (added, removed, or a property of one).
    [[nodiscard]] Subscription observeChanges(std::function<void()> observer);
    void itemDidChange();

private:
    void attach(MenuItem& item);

    std::string m_title;
    std::vector<std::shared_ptr<MenuItem>> m_items;
    std::weak_ptr<MenuDelegate> m_delegate;
    bool m_autoenablesItems = true;
    bool m_isOpen = false;
    std::uint64_t m_lastObserverID = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> m_observers;
};

} // namespace platform
