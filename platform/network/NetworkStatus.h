#pragma once

namespace platform {

// What the network looks like for reachability: whether there is a default route, and whether the
// interface it leaves through is a wireless one.
struct NetworkStatus {
    bool isReachable = false;
    bool isWiFi = false;
    bool operator==(const NetworkStatus&) const = default;
};

}
