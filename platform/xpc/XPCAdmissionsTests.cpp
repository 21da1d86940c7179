/*
 * Checks that places are counted both in all and per peer, and come back when their token goes.
 */
#include "platform/xpc/XPCAdmissions.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(XPCAdmissions, RefusesPastEitherLimitAndFreesAPlaceWithItsToken)
{
    auto admissions = XPCAdmissions::create(5, 2);
    std::vector<Subscription> held;
    std::string refusal;
    for (pid_t peer : { 10, 10, 20, 20, 30 }) {
        held.push_back(admissions->admit(peer, &refusal));
        ASSERT_TRUE(held.back()) << peer;
    }
    // Process 40 holds nothing yet, so only the limit in all can refuse it.
    EXPECT_FALSE(admissions->admit(40, &refusal));
    EXPECT_NE(refusal.find("5 connections are open"), std::string::npos) << refusal;

    // This was process 30's only place: the total falls to 4 while process 10 stays at 2.
    held[4].reset();
    EXPECT_FALSE(admissions->admit(10, &refusal));
    EXPECT_NE(refusal.find("process 10 has 2 connections"), std::string::npos) << refusal;
    EXPECT_TRUE(admissions->admit(30, &refusal));
    // The token answered just above was a temporary and is already gone, so the count is back at
    // 4.
    EXPECT_EQ(admissions->openCount(), 4u);

    // A token may outlive whoever made the admissions.
    Subscription last = admissions->admit(30, &refusal);
    admissions.reset();
    last.reset();
}

}
} // namespace platform
