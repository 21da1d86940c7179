/*
 * Keeps subscriptions on the objects along a key path, one list of targets and one of tokens per
 * key. A change at one level rebuilds the deeper levels under the mutex and then calls the
 * handler. The mutex guards the lists and the cancelled flag.
 */
#include "platform/foundation/KeyPathObserver.h"

#include "platform/foundation/Object.h"

namespace platform {

std::shared_ptr<KeyPathObserver> KeyPathObserver::create(Object& root, std::vector<std::string> keys, std::function<void()> handler)
{
    // Hooking happens here and not in the constructor because observe calls weak_from_this, which
    // needs a shared owner to exist already.
    auto observer = std::make_shared<KeyPathObserver>(root, std::move(keys), std::move(handler));
    std::lock_guard lock(observer->m_mutex);
    if (!observer->m_keys.empty()) {
        observer->observe(0, root);
        observer->hookFrom(1);
    }
    return observer;
}

KeyPathObserver::KeyPathObserver(Object& root, std::vector<std::string> keys, std::function<void()> handler)
    : m_root(root)
    , m_keys(std::move(keys))
    , m_handler(std::move(handler))
    , m_targets(m_keys.size())
    , m_tokens(m_keys.size())
{
}

void KeyPathObserver::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_tokens.clear();
    m_targets.clear();
}

void KeyPathObserver::changed(size_t level)
{
    {
        std::lock_guard lock(m_mutex);
        // After cancel the lists are empty, so this check also keeps hookFrom from indexing into
        // them.
        if (m_cancelled)
            return;
        // The level that changed keeps its own subscriptions. For the last key the loops in
        // hookFrom have nothing to do.
        hookFrom(level + 1);
    }
    m_handler();
}

void KeyPathObserver::hookFrom(size_t level)
{
    // The old levels are dropped first, so objects that have left the path are no longer observed.
    for (size_t index = level; index < m_keys.size(); ++index) {
        m_tokens[index].clear();
        m_targets[index].clear();
    }
    for (size_t index = level; index < m_keys.size(); ++index) {
        const std::string& parentKey = m_keys[index - 1];
        // The root is not stored in m_targets[0], so level 1 is read from m_root and the loop
        // below finds no parents for it.
        if (index == 1)
            collectObjects(m_root.valueForKey(parentKey), m_targets[index]);
        for (const auto& parent : m_targets[index - 1]) {
            if (auto locked = parent.lock())
                collectObjects(locked->valueForKey(parentKey), m_targets[index]);
        }
        for (const auto& target : m_targets[index]) {
            if (auto locked = target.lock())
                observe(index, *locked);
        }
    }
}

void KeyPathObserver::observe(size_t level, Object& target)
{
    // The callback holds the observer weakly, so a subscription does not keep it alive.
    m_tokens[level].push_back(target.addObserver(m_keys[level], [weakThis = weak_from_this(), level](const std::string&) {
        if (auto self = weakThis.lock())
            self->changed(level);
    }));
}

void KeyPathObserver::collectObjects(const AnyValue& value, std::vector<std::weak_ptr<Object>>& objects)
{
    if (auto object = value.object()) {
        objects.push_back(object);
        return;
    }
    if (const auto* array = value.arrayValue()) {
        // Recursion flattens nested arrays; elements that are neither objects nor arrays are
        // skipped.
        for (const auto& element : *array)
            collectObjects(element, objects);
    }
}

} // namespace platform
