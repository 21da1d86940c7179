/*
 * Checks that key lookup follows the current pairing state, whatever kind of value it holds, and
 * gives nothing once it is cleared.
 */
#include "platform/sharing/ClassicPeer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ClassicPeer, PairingStateByKey)
{
    auto peer = ClassicPeer::create("UUID-1", "AA:BB:CC:DD:EE:FF", "Buds", Value(true));
    EXPECT_EQ(peer->valueForKey("pairingState"), Value(true));
    // The name has an accessor but is not offered by key.
    EXPECT_EQ(peer->valueForKey("name"), std::nullopt);

    peer->setPairingState(Value("yes"));
    EXPECT_EQ(peer->valueForKey("pairingState"), Value("yes"));
    peer->setPairingState(std::nullopt);
    EXPECT_EQ(peer->valueForKey("pairingState"), std::nullopt);
}

}
}
