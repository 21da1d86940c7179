#pragma once

#include "platform/base/Subscription.h"
#include "platform/network/NetworkStatusSource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <mutex>

namespace platform {

// The network's state from the kernel: reachable when there is a default route (IPv4 first, else
// IPv6; the one with the lowest metric) that is up, Wi-Fi when the interface of that route is
// wireless (/sys/class/net/<interface>/wireless or /phy80211 exists). Changes are watched on an
// rtnetlink socket (link, address and route events) by the main run loop, from start() to stop()
// (no thread of its own): `changed` runs on the main thread. stop() and the destructor may be
// called on any thread; they wait for a call of `changed` in progress.
class NetworkStatusSourceNetlink final : public NetworkStatusSource {
public:
    // nullptr when the rtnetlink socket cannot be opened.
    static std::unique_ptr<NetworkStatusSourceNetlink> create();
    ~NetworkStatusSourceNetlink() override;

    NetworkStatus currentStatus() const override;
    bool start(std::function<void()> changed) override;
    void stop() override;

    // The state described by the route tables in `procNet` ("route", "ipv6_route") and the
    // interfaces in `sysClassNet`.
    static NetworkStatus readStatus(const std::string& procNet, const std::string& sysClassNet);
    // Whether a buffer of rtnetlink messages holds a link, address or route event. Stops at the
    // first malformed message.
    static bool hasReachabilityEvent(std::span<const uint8_t> messages);

private:
    // What the run loop's callback shares with the source: the handler, cleared by stop().
    struct Watcher {
        std::mutex mutex;
        std::function<void()> changed;
    };

    explicit NetworkStatusSourceNetlink(int netlinkSocket);
    static bool drainSocket(int socket);

    const int m_socket;
    const std::shared_ptr<Watcher> m_watcher;
    Subscription m_watch;
};

}
