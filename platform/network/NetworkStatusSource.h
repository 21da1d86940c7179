#pragma once

#include "platform/network/NetworkStatus.h"

#include <functional>

namespace platform {

// Where NetworkReachability learns the network's state: rtnetlink on Linux
// (NetworkStatusSourceNetlink), a fake in tests (FakeNetworkStatusSource).
class NetworkStatusSource {
public:
    virtual ~NetworkStatusSource() = default;

    // The state now. Any thread.
    virtual NetworkStatus currentStatus() const = 0;
    // Calls `changed` whenever the state may have changed, until stop(), on a thread the source
    // names; false when it cannot watch. Called at most once before each stop().
    virtual bool start(std::function<void()> changed) = 0;
    // After stop() returns, `changed` is not called any more.
    virtual void stop() = 0;
};

}
