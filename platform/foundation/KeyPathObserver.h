#pragma once

#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class AnyValue;
class Object;

// What Object::observeKeyPath keeps alive: one observer per object along the path, level by
// level. Level 0 is the root, observed for the first key; the objects its value leads to (an
// object, or every object of an array) form level 1, observed for the second key, and so on.
// When an object of level n announces a change, levels above n are hooked anew from the current
// values, and then the handler runs.
//
// Holds the root by plain pointer (only the root's own notifications reach level 0, so it is alive
// whenever they arrive) and every other object weakly. Thread-safe; the handler is called without
// the lock held, on the thread that announced the change.
class KeyPathObserver : public std::enable_shared_from_this<KeyPathObserver> {
public:
    static std::shared_ptr<KeyPathObserver> create(Object& root, std::vector<std::string> keys, std::function<void()> handler);

    // No further calls of the handler begin.
    void cancel();

    KeyPathObserver(Object& root, std::vector<std::string> keys, std::function<void()> handler);

private:
    void changed(size_t level);
    void hookFrom(size_t level);
    void observe(size_t level, Object& target);
    void collectObjects(const AnyValue& value, std::vector<std::weak_ptr<Object>>& objects);

    Object& m_root;
    const std::vector<std::string> m_keys;
    const std::function<void()> m_handler;
    std::mutex m_mutex;
    bool m_cancelled { false };
    std::vector<std::vector<std::weak_ptr<Object>>> m_targets;
    std::vector<std::vector<Subscription>> m_tokens;
};

} // namespace platform
