/*
 * Checks the netlink source in three parts: route tables written to a temporary directory and read
 * by readStatus(), hand-built message buffers given to hasReachabilityEvent(), and a real socket
 * watched by the main run loop. The first two need no particular network on the machine, since
 * both functions take their input as arguments.
 */
#include "platform/network/NetworkStatusSourceNetlink.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The IPv4 reader throws away the first line, so without this header it would lose the first route
// of a case.
constexpr const char* ipv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Ends before the interface name, which the test case appends together with the newline.
constexpr const char* ipv6Default = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 ";
// Flags 00200200 contain RTF_REJECT (0200) but not RTF_UP (1), and the interface is "lo", so
// several conditions rule this route out.
constexpr const char* ipv6Unreachable = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";

class NetworkStatusSourceNetlink : public testing::Test {
protected:
    // Gives each wireless marker its own interface, "wireless" for wlan0 and "phy80211" for
    // wlp2s0, and leaves eth0 with neither, so both lookups in readStatus() are exercised.
    void SetUp() override
    {
        fs::create_directories(root / "proc");
        for (const char* interface : { "eth0", "wlan0", "wlp2s0" })
            fs::create_directories(root / "sys" / interface);
        fs::create_directories(root / "sys/wlan0/wireless");
        fs::create_directories(root / "sys/wlp2s0/phy80211");
    }

    platform::NetworkStatus statusWith(const std::string& ipv4Routes, const std::string& ipv6Routes)
    {
        // The temporary streams close at the end of each statement, so the text is on disk before
        // readStatus() opens it. Opening also truncates, so no routes remain from the previous
        // case.
        std::ofstream(root / "proc/route") << ipv4Header << ipv4Routes;
        std::ofstream(root / "proc/ipv6_route") << ipv6Routes;
        return platform::NetworkStatusSourceNetlink::readStatus(root / "proc", root / "sys");
    }

    // Must stay above `root`, which is initialised from it.
    platform::TemporaryDirectory directory;
    const fs::path& root = directory.path();
};

TEST_F(NetworkStatusSourceNetlink, DefaultRouteDecidesReachabilityAndWiFi)
{
    struct Case {
        const char* name;
        std::string ipv4;
        std::string ipv6;
        platform::NetworkStatus expected;
    };
    // The local network row fails on both its destination and its mask 00FFFFFF. In "lowest metric
    // wins" the better route, eth0 with 64 against 258, comes second, so taking the first match
    // would wrongly give Wi-Fi.
    const Case cases[] = {
        { "no routes", "", "", { false, false } },
        { "only a local network", "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", "", { false, false } },
        { "wired default", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", { true, false } },
        { "wireless default", "wlan0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", "", { true, true } },
        { "phy80211 default", "wlp2s0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", "", { true, true } },
        { "default that is down", "wlan0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "", { false, false } },
        { "lowest metric wins",
            "wlan0\t00000000\t010200C0\t0003\t0\t0\t258\t00000000\t0\t0\t0\neth0\t00000000\t010200C0\t0003\t0\t0\t64\t00000000\t0\t0\t0\n",
            "", { true, false } },
        { "IPv6 default only", "", std::string(ipv6Default) + "wlan0\n", { true, true } },
        { "IPv6 unreachable default on lo", "", ipv6Unreachable, { false, false } },
        { "interface name with a path", "../wlan0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", { false, false } },
        { "garbage lines", "eth0 nonsense\n\n", "short line\n", { false, false } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(statusWith(testCase.ipv4, testCase.ipv6), testCase.expected);
    }
}

// Builds one message whose declared length may be untrue. By default it is 24 bytes, a 16-byte
// header and an 8-byte ifaddrmsg; with a length of 4 the buffer still gets 16 bytes, so the header
// fits.
std::vector<uint8_t> message(uint16_t type, uint32_t length = NLMSG_LENGTH(sizeof(ifaddrmsg)))
{
    std::vector<uint8_t> bytes(std::max<size_t>(NLMSG_ALIGN(length), sizeof(nlmsghdr)));
    nlmsghdr header {};
    header.nlmsg_len = length;
    header.nlmsg_type = type;
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

// message() pads each part to the netlink alignment, so the next one starts exactly where the
// scanner looks for it.
std::vector<uint8_t> concatenated(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

TEST_F(NetworkStatusSourceNetlink, RecognisesLinkAddressAndRouteEvents)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool expected;
    };
    // The rows with a bad length keep the type RTM_NEWADDR, so only the length check can make them
    // false. Setting the first two bytes to 0 and 0x10 declares 4096 bytes on a little-endian
    // machine, in a buffer of 24.
    const Case cases[] = {
        { "new address", message(RTM_NEWADDR), true },
        { "deleted link", message(RTM_DELLINK), true },
        { "new route", message(RTM_NEWROUTE), true },
        { "neighbour only", message(RTM_NEWNEIGH), false },
        { "relevant second message", concatenated({ message(RTM_NEWNEIGH), message(RTM_DELADDR) }), true },
        { "truncated header", std::vector<uint8_t>(8, 0), false },
        { "length beyond the buffer", [] { auto bytes = message(RTM_NEWADDR); bytes[0] = 0; bytes[1] = 0x10; return bytes; }(), false },
        { "length below a header", message(RTM_NEWADDR, 4), false },
        { "empty", {}, false },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(platform::NetworkStatusSourceNetlink::hasReachabilityEvent(testCase.bytes), testCase.expected);
    }
}


// Has a suite name of its own because googletest does not allow TEST and TEST_F to share one.
TEST(NetworkStatusSourceNetlinkWatch, WatchesOnTheMainRunLoopWithoutAThreadUntilStopped)
{
    platform::TestEnvironment environment;
    auto source = platform::NetworkStatusSourceNetlink::create();
    ASSERT_TRUE(source);
    // /proc/self/task holds one entry per thread of the process.
    auto threads = [] { return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()); };
    const auto before = threads();
    ASSERT_TRUE(source->start([] { }));
    EXPECT_FALSE(source->start([] { })) << "already started";
    EXPECT_EQ(threads(), before);
    environment.runUntilIdle();
    source->stop();
    // A second stop() finds no watch and returns at once.
    source->stop();
    ASSERT_TRUE(source->start([] { })) << "again after stop()";
    // Destroyed while still started: the destructor has to end the watch, and the run loop then
    // runs once more without it.
    source.reset();
    environment.runUntilIdle();
}

}
