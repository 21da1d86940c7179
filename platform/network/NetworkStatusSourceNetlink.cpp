/*
 * Derives reachability from the kernel's route tables and uses an rtnetlink socket only as a hint
 * that they should be read again. The main run loop calls back when the socket is readable,
 * drainSocket() empties it and hasReachabilityEvent() decides whether `changed` is called; message
 * contents are never turned into a state. currentStatus() reads the files afresh on each call and
 * touches neither the socket nor the watch.
 */
#include "platform/network/NetworkStatusSourceNetlink.h"

#include "platform/dispatch/RunLoop.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/route.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform {

namespace {

struct DefaultRoute {
    std::string interface;
    unsigned long metric = ULONG_MAX;
};

// readStatus() appends the name to the sysClassNet path as one component, so a name that could
// lead elsewhere, such as "../wlan0", is refused and its route does not count.
bool isSafeInterfaceName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The comparison is strict, so of two routes with equal metrics the one listed first stays.
void consider(std::optional<DefaultRoute>& best, const std::string& interface, unsigned long metric)
{
    if (isSafeInterfaceName(interface) && (!best || metric < best->metric))
        best = DefaultRoute { interface, metric };
}

// /proc/net/route: Iface Destination Gateway Flags RefCnt Use Metric Mask ..., numbers in hex.
std::optional<DefaultRoute> ipv4DefaultRoute(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    // The IPv4 table opens with a line of column titles; the IPv6 table has none, so its reader
    // starts directly with routes.
    std::getline(file, line);
    std::optional<DefaultRoute> best;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, referenceCount, use, metric, mask;
        if (!(fields >> interface >> destination >> gateway >> flags >> referenceCount >> use >> metric >> mask))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        // A zero destination alone is not enough: the mask must be zero too for the route to match
        // every address. Flags 0003 contain RTF_UP (1), while 0002 do not, so such a route is
        // ignored.
        if (destination == "00000000" && mask == "00000000" && (flagBits & RTF_UP) && !(flagBits & RTF_REJECT))
            consider(best, interface, std::strtoul(metric.c_str(), nullptr, 16));
    }
    return best;
}

// /proc/net/ipv6_route: destination, prefix length, source, prefix length, next hop, metric,
// reference count, use, flags, interface; numbers in hex.
std::optional<DefaultRoute> ipv6DefaultRoute(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::optional<DefaultRoute> best;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, referenceCount, use, flags, interface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> referenceCount >> use >> flags >> interface))
            continue;
        unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        // Unreachable defaults are listed on "lo" or carry RTF_REJECT; counting them would make a
        // machine without IPv6 look connected.
        if (destination == std::string(32, '0') && prefix == "00" && (flagBits & RTF_UP) && !(flagBits & RTF_REJECT) && interface != "lo")
            consider(best, interface, std::strtoul(metric.c_str(), nullptr, 16));
    }
    return best;
}

}

std::unique_ptr<NetworkStatusSourceNetlink> NetworkStatusSourceNetlink::create()
{
    // Non-blocking, because drainSocket() reads until recv() fails; a blocking socket would hold
    // up the main run loop there.
    int netlinkSocket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (netlinkSocket < 0)
        return nullptr;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    // These groups deliver the link, address and route messages that hasReachabilityEvent() looks
    // for.
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(netlinkSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0) {
        close(netlinkSocket);
        return nullptr;
    }
    return std::unique_ptr<NetworkStatusSourceNetlink>(new NetworkStatusSourceNetlink(netlinkSocket));
}

NetworkStatusSourceNetlink::NetworkStatusSourceNetlink(int netlinkSocket)
    : m_socket(netlinkSocket)
    , m_watcher(std::make_shared<Watcher>())
{
}

NetworkStatusSourceNetlink::~NetworkStatusSourceNetlink()
{
    // The watch must end before the descriptor is closed, or the run loop would go on watching a
    // number the system may reuse.
    stop();
    close(m_socket);
}

NetworkStatus NetworkStatusSourceNetlink::currentStatus() const
{
    return readStatus("/proc/net", "/sys/class/net");
}

bool NetworkStatusSourceNetlink::start(std::function<void()> changed)
{
    if (m_watch)
        return false;
    // Discards events that piled up before this start, which would otherwise cause a call at once
    // for old changes.
    drainSocket(m_socket);
    m_watcher->changed = std::move(changed);
    try {
        // Captures the descriptor and the shared Watcher rather than `this`, so a callback that
        // runs late still finds a live mutex after the source is destroyed.
        m_watch = RunLoop::main().addFileDescriptor(m_socket, [socket = m_socket, watcher = m_watcher] {
            // Held while `changed` runs, which lets stop() wait for it. `changed` must therefore
            // not call stop() itself, as the mutex is not recursive.
            std::lock_guard lock(watcher->mutex);
            if (watcher->changed && drainSocket(socket))
                watcher->changed();
        });
    } catch (const std::system_error&) {
        m_watcher->changed = nullptr;
        return false;
    }
    return true;
}

void NetworkStatusSourceNetlink::stop()
{
    if (!m_watch)
        return;
    {
        // Waits for a call in progress; a later one finds no handler and leaves the socket alone.
        std::lock_guard lock(m_watcher->mutex);
        m_watcher->changed = nullptr;
    }
    m_watch.reset();
}

// Reads every message waiting on the socket; true when one of them, or a lost overflow, may have
// changed the state.
bool NetworkStatusSourceNetlink::drainSocket(int socket)
{
    bool mayHaveChanged = false;
    alignas(nlmsghdr) uint8_t buffer[16384];
    for (;;) {
        // Once the queue is empty this fails with EAGAIN, the usual way out of the loop, and the
        // result gathered so far is returned.
        ssize_t length = recv(socket, buffer, sizeof(buffer), 0);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            // ENOBUFS: the kernel dropped events; the state must be read again.
            return mayHaveChanged || errno == ENOBUFS;
        }
        if (length == 0)
            return mayHaveChanged;
        mayHaveChanged |= hasReachabilityEvent(std::span<const uint8_t>(buffer, static_cast<size_t>(length)));
    }
}

NetworkStatus NetworkStatusSourceNetlink::readStatus(const std::string& procNet, const std::string& sysClassNet)
{
    auto route = ipv4DefaultRoute(procNet + "/route");
    if (!route)
        route = ipv6DefaultRoute(procNet + "/ipv6_route");
    if (!route)
        return {};
    // With an error code, a failed lookup counts as "not wireless" instead of throwing.
    std::error_code error;
    const std::filesystem::path interface = std::filesystem::path(sysClassNet) / route->interface;
    bool isWiFi = std::filesystem::exists(interface / "wireless", error) || std::filesystem::exists(interface / "phy80211", error);
    return { true, isWiFi };
}

bool NetworkStatusSourceNetlink::hasReachabilityEvent(std::span<const uint8_t> messages)
{
    size_t offset = 0;
    // NLMSG_ALIGN can carry the offset past the end: a last message of 17 bytes moves it by 20.
    // The first test then stops the loop before the unsigned subtraction could wrap.
    while (offset < messages.size() && messages.size() - offset >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        // Copied out because a span of bytes promises no alignment for nlmsghdr.
        std::memcpy(&header, messages.data() + offset, sizeof(header));
        // A length of 0 would keep the loop at the same offset for ever, and one beyond the
        // remaining bytes would claim data that is not there.
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > messages.size() - offset)
            return false;
        switch (header.nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
        case RTM_NEWADDR:
        case RTM_DELADDR:
        case RTM_NEWROUTE:
        case RTM_DELROUTE:
            return true;
        default:
            break;
        }
        offset += NLMSG_ALIGN(header.nlmsg_len);
    }
    return false;
}

}
