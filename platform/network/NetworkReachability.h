#pragma once

#include "platform/network/NetworkStatusSource.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class DispatchQueue;

// Watches general network reachability (no particular host) and reports it on a queue.
//
//     auto reachability = NetworkReachability::create();
//     reachability->setReachableHandler([](NetworkReachability::Connection connection) { ... });
//     reachability->setUnreachableHandler([] { ... });
//     if (!reachability->startNotifier(DispatchQueue::main())) ...
//
// Between startNotifier() and stopNotifier() the handlers run on the queue: once with the state at
// the start, then at every change between reachable over Wi-Fi, reachable over another connection
// and unreachable. Members may be called from any thread; stopNotifier() drops the reports still
// queued (a handler already running on the queue finishes).
class NetworkReachability : public std::enable_shared_from_this<NetworkReachability> {
public:
    enum class Connection { wifi, other };

    // Over the kernel's view of the network; nullptr when it cannot be watched.
    static std::shared_ptr<NetworkReachability> create();
    static std::shared_ptr<NetworkReachability> create(std::shared_ptr<NetworkStatusSource> source);

    void setReachableHandler(std::function<void(Connection)> handler);
    void setUnreachableHandler(std::function<void()> handler);

    // False when the network cannot be watched (or the notifier already runs).
    bool startNotifier(std::shared_ptr<DispatchQueue> queue);
    void stopNotifier();

private:
    explicit NetworkReachability(std::shared_ptr<NetworkStatusSource> source);
    void scheduleReport(uint64_t generation);
    void report(uint64_t generation);

    const std::shared_ptr<NetworkStatusSource> m_source;
    std::mutex m_mutex;
    std::function<void(Connection)> m_reachableHandler;
    std::function<void()> m_unreachableHandler;
    std::shared_ptr<DispatchQueue> m_queue;
    std::optional<NetworkStatus> m_lastReported;
    // Counts starts and stops; a queued report of an earlier one is dropped.
    uint64_t m_generation = 0;
};

}
