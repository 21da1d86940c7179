/*
 * Holds a menu item's state and sends its action through the application. Setters hand their
 * assignment to changed(), which wraps it in key-value notifications and then tells the owning
 * menu; setTarget assigns directly. valueForKey gives part of the state by name and leaves other
 * keys to Object.
 */
#include "platform/appkit/MenuItem.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/View.h"
#include "platform/dispatch/ThreadChecks.h"

namespace platform {

MenuItem::MenuItem(std::string title, std::string action, std::string keyEquivalent)
    : m_title(std::move(title))
    , m_action(std::move(action))
    , m_keyEquivalent(std::move(keyEquivalent))
{
    PLATFORM_ASSERT_MAIN_THREAD();
}

MenuItem::~MenuItem() = default;

std::shared_ptr<MenuItem> MenuItem::separatorItem()
{
    auto item = std::make_shared<MenuItem>();
    item->m_isSeparator = true;
    // Set directly, as a new item has no menu or observers to tell. Menu::update skips separators,
    // so it doesn't enable this one again.
    item->m_isEnabled = false;
    return item;
}

void MenuItem::changed(const std::string& key, const std::function<void()>& change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The assignment has to lie between the two calls, and the menu hears last, so its observers
    // already see the new value.
    willChangeValueForKey(key);
    change();
    didChangeValueForKey(key);
    if (m_menu)
        m_menu->itemDidChange();
}

void MenuItem::setTitle(std::string title)
{
    if (title != m_title)
        changed("title", [&] { m_title = std::move(title); });
}

void MenuItem::setAction(std::string action)
{
    if (action != m_action)
        changed("action", [&] { m_action = std::move(action); });
}

void MenuItem::setTarget(std::weak_ptr<ActionTarget> target)
{
    // Held weakly, so the item doesn't keep its target alive.
    m_target = std::move(target);
}

void MenuItem::setKeyEquivalent(std::string key)
{
    if (key != m_keyEquivalent)
        changed("keyEquivalent", [&] { m_keyEquivalent = std::move(key); });
}

void MenuItem::setKeyEquivalentModifierMask(std::uint64_t mask)
{
    if (mask != m_keyEquivalentModifierMask)
        changed("keyEquivalentModifierMask", [&] { m_keyEquivalentModifierMask = mask; });
}

void MenuItem::setEnabled(bool enabled)
{
    // Without this check each Menu::update would call the menu's observers even for items whose
    // state stays the same.
    if (enabled != m_isEnabled)
        changed("enabled", [&] { m_isEnabled = enabled; });
}

void MenuItem::setHidden(bool hidden)
{
    if (hidden != m_isHidden)
        changed("hidden", [&] { m_isHidden = hidden; });
}

void MenuItem::setState(int state)
{
    if (state != m_state)
        changed("state", [&] { m_state = state; });
}

void MenuItem::setImage(std::shared_ptr<Image> image)
{
    // No comparison here, nor for the view and submenu below: setting the same image again
    // notifies too.
    changed("image", [&] { m_image = std::move(image); });
}

void MenuItem::setView(std::shared_ptr<View> view)
{
    changed("view", [&] { m_view = std::move(view); });
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu)
{
    changed("submenu", [&] { m_submenu = std::move(submenu); });
}

bool MenuItem::performAction()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (!m_isEnabled || m_isSeparator || m_action.empty())
        return false;
    // Locking keeps the target alive during the call; an expired or unset one is passed as null.
    auto target = m_target.lock();
    return Application::shared()->sendAction(m_action, target.get(), this);
}

AnyValue MenuItem::valueForKey(const std::string& key) const
{
    if (key == "title")
        return Value(m_title);
    if (key == "action")
        return Value(m_action);
    if (key == "keyEquivalent")
        return Value(m_keyEquivalent);
    if (key == "enabled")
        return Value(m_isEnabled);
    if (key == "hidden")
        return Value(m_isHidden);
    if (key == "state")
        return Value(static_cast<int64_t>(m_state));
    if (key == "separatorItem")
        return Value(m_isSeparator);
    return Object::valueForKey(key);
}

} // namespace platform
