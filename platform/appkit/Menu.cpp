/*
 * Keeps the item list and each item's raw m_menu pointer in step, and reports changes to
 * observers. Insertions and removals end in itemDidChange, which MenuItem also calls when a
 * property changes. Around showing, willOpen lets the delegate rebuild the items before update
 * enables them, and didClose ends the open state.
 */
#include "platform/appkit/Menu.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/MenuDelegate.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/MenuView.h"
#include "platform/appkit/View.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>

namespace platform {

Menu::Menu(std::string title)
    : m_title(std::move(title))
{
    PLATFORM_ASSERT_MAIN_THREAD();
}

Menu::~Menu()
{
    // Items may outlive the menu in other hands; clearing the raw pointer keeps them from calling
    // a destroyed menu.
    for (auto& item : m_items)
        item->m_menu = nullptr;
}

std::shared_ptr<MenuItem> Menu::itemAtIndex(int index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[index] : nullptr;
}

int Menu::indexOfItem(const MenuItem& item) const
{
    for (int index = 0; index < numberOfItems(); ++index) {
        if (m_items[index].get() == &item)
            return index;
    }
    return -1;
}

void Menu::attach(MenuItem& item)
{
    if (item.m_menu && item.m_menu != this)
        item.m_menu->removeItem(item);
    item.m_menu = this;
}

void Menu::addItem(std::shared_ptr<MenuItem> item)
{
    insertItem(std::move(item), numberOfItems());
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, int index)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!item)
        return;
    // Moving within the menu removes first, so the index then meets the shortened list: in a menu
    // of three, adding its first item again asks for index 3, clamped to 2, the end. Observers are
    // called for both steps.
    if (item->m_menu == this)
        removeItem(*item);
    attach(*item);
    index = std::clamp(index, 0, numberOfItems());
    m_items.insert(m_items.begin() + index, std::move(item));
    itemDidChange();
}

void Menu::removeItem(const MenuItem& item)
{
    removeItemAtIndex(indexOfItem(item));
}

void Menu::removeItemAtIndex(int index)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= numberOfItems())
        return;
    // Holds the item so that erasing its entry can't destroy it before m_menu is cleared.
    auto item = m_items[index];
    m_items.erase(m_items.begin() + index);
    item->m_menu = nullptr;
    itemDidChange();
}

void Menu::removeAllItems()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_items.empty())
        return;
    for (auto& item : m_items)
        item->m_menu = nullptr;
    m_items.clear();
    itemDidChange();
}

void Menu::update()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_autoenablesItems)
        return;
    auto application = Application::shared();
    // Runs over a copy, because setEnabled notifies observers, and one that edits the menu would
    // invalidate the iteration.
    for (auto& item : std::vector(m_items)) {
        if (item->isSeparatorItem() || item->action().empty())
            continue;
        auto target = item->target();
        ActionTarget* receiver = application->targetForAction(item->action(), target.get());
        item->setEnabled(receiver && receiver->validateMenuItem(*item));
    }
}

void Menu::willOpen()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // Keeps the menu alive if a delegate callback drops the last other reference; the menu must be
    // owned by a shared_ptr for this.
    auto protectedThis = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->menuNeedsUpdate(*this);
    update();
    m_isOpen = true;
    if (auto delegate = m_delegate.lock())
        delegate->menuWillOpen(*this);
}

void Menu::didClose()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_isOpen)
        return;
    m_isOpen = false;
    if (auto delegate = m_delegate.lock())
        delegate->menuDidClose(*this);
}

OverrideSlot<Menu::ContextMenuPresenter>& Menu::contextMenuPresenterOverride()
{
    static OverrideSlot<ContextMenuPresenter> slot;
    return slot;
}

void Menu::popUpContextMenu(const std::shared_ptr<Menu>& menu, const Event& event, View& view)
{
    if (auto presenter = contextMenuPresenterOverride().get()) {
        presenter(menu, event.locationInWindow, view);
        return;
    }
    MenuView::popUp(menu, event.locationInWindow, view);
}

Subscription Menu::observeChanges(std::function<void()> observer)
{
    auto id = ++m_lastObserverID;
    m_observers.emplace_back(id, std::move(observer));
    // Holds the menu weakly, so ending a subscription after the menu is gone does nothing. The id
    // finds the entry even when earlier ones were erased.
    return Subscription([weakThis = weak_from_this(), id] {
        if (auto menu = weakThis.lock())
            std::erase_if(menu->m_observers, [id](const auto& entry) { return entry.first == id; });
    });
}

void Menu::itemDidChange()
{
    // Copied so that an observer may add or end subscriptions while the loop runs.
    for (auto& [id, observer] : std::vector(m_observers))
        observer();
}

} // namespace platform
