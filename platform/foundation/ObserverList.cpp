/*
 * Keeps registrations in the order they were added and calls the matching ones from a copy taken
 * under the lock. A copied entry shares its active flag with the original, so remove() also stops
 * a handler that a running notify() has copied but not yet reached.
 */
#include "platform/foundation/ObserverList.h"

#include <algorithm>

namespace platform {

Subscription ObserverList::add(std::string key, Handler handler)
{
    uint64_t identifier;
    {
        std::lock_guard lock(m_mutex);
        // Identifiers are not reused, so a late removal cannot hit a newer observer.
        identifier = m_nextIdentifier++;
        m_entries.push_back({ identifier, std::move(key), std::make_shared<const Handler>(std::move(handler)),
            std::make_shared<std::atomic<bool>>(true) });
    }
    return Subscription([weakList = weak_from_this(), identifier] {
        if (auto list = weakList.lock())
            list->remove(identifier);
    });
}

void ObserverList::remove(uint64_t identifier)
{
    std::lock_guard lock(m_mutex);
    auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.identifier == identifier; });
    if (entry == m_entries.end())
        return;
    entry->active->store(false);
    m_entries.erase(entry);
}

void ObserverList::notify(const std::string& key)
{
    // The copies share ownership of the handlers, so one that removes itself stays alive until its
    // call returns.
    std::vector<Entry> matching;
    {
        std::lock_guard lock(m_mutex);
        std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(matching), [&](const Entry& entry) { return entry.key == key; });
    }
    for (const Entry& entry : matching) {
        if (entry.active->load())
            (*entry.handler)(key);
    }
}

} // namespace platform
