#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The observers registered on one Object, shared with the ObservationTokens that remove them.
// Thread-safe; handlers are called without the lock held, so they may add or remove observers.
class ObserverList {
public:
    using Handler = std::function<void(const std::string& key)>;

    uint64_t add(std::string key, Handler);
    void remove(uint64_t identifier);
    // Calls, in registration order, every handler registered for the key when the call began and
    // not removed before its turn.
    void notify(const std::string& key);

private:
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
