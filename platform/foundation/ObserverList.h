#pragma once

#include "platform/base/Subscription.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The observers registered on one Object (made with std::make_shared), each kept by the
// Subscription that add() returns; destroying it removes the observer, also after the list is gone.
// Removal does not wait for a call of the handler that is running on another thread.
// Thread-safe; handlers are called without the lock held, so they may add or remove observers.
class ObserverList : public std::enable_shared_from_this<ObserverList> {
public:
    using Handler = std::function<void(const std::string& key)>;

    [[nodiscard]] Subscription add(std::string key, Handler);
    // Calls, in registration order, every handler registered for the key when the call began and
    // not removed before its turn.
    void notify(const std::string& key);

private:
    void remove(uint64_t identifier);

    struct Entry {
        uint64_t identifier;
        std::string key;
        std::shared_ptr<const Handler> handler;
        std::shared_ptr<std::atomic<bool>> active;
    };

    std::mutex m_mutex;
    uint64_t m_nextIdentifier { 1 };
    std::vector<Entry> m_entries;
};

} // namespace platform
