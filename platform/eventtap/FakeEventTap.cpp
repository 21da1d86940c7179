/*
 * Keeps callbacks in maps and calls them directly from post() and pressHotKey(), before these
 * return. Subscriptions hold a plain pointer to the fake, so it must outlive them.
 */
#include "platform/eventtap/FakeEventTap.h"

#include <vector>

namespace platform {

Subscription FakeEventTap::tapFlagsChanged(FlagsChangedCallback callback)
{
    const auto id = ++m_lastID;
    m_taps.emplace(id, std::move(callback));
    return Subscription([this, id] { m_taps.erase(id); });
}

Subscription FakeEventTap::registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, std::function<void()> pressed)
{
    const std::pair key { keyCode, carbonModifiers };
    // emplace() leaves an existing entry alone: the first registration stays and the second gets
    // an empty subscription.
    if (!m_hotKeys.emplace(key, std::move(pressed)).second)
        return {};
    return Subscription([this, key] { m_hotKeys.erase(key); });
}

void FakeEventTap::post(std::uint64_t flags)
{
    std::vector<FlagsChangedCallback> callbacks;
    for (auto& [id, callback] : m_taps)
        callbacks.push_back(callback);
    for (auto& callback : callbacks)
        callback({ flags });
}

bool FakeEventTap::pressHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers)
{
    auto found = m_hotKeys.find({ keyCode, carbonModifiers });
    if (found == m_hotKeys.end())
        return false;
    // Copied so that the callback may end its own subscription.
    auto pressed = found->second;
    pressed();
    return true;
}

}
