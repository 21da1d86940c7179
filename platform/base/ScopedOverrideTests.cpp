/*
 * Checks that overrides of one slot nest, and that leaving a scope brings back what the slot held
 * before, down to the empty value.
 */
#include "platform/base/ScopedOverride.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace platform {
namespace {

TEST(ScopedOverride, NestsAndRestoresThePreviousValue)
{
    OverrideSlot<std::shared_ptr<int>> slot;
    EXPECT_EQ(slot.get(), nullptr);
    {
        ScopedOverride outer(slot, std::make_shared<int>(1));
        EXPECT_EQ(*slot.get(), 1);
        {
            ScopedOverride inner(slot, std::make_shared<int>(2));
            EXPECT_EQ(*slot.get(), 2);
        }
        EXPECT_EQ(*slot.get(), 1);
    }
    EXPECT_EQ(slot.get(), nullptr);
}

TEST(ScopedOverride, HoldsPlainValues)
{
    OverrideSlot<std::optional<double>> slot;
    {
        // The slot alone decides the template argument, so the plain 2.0 is converted to
        // std::optional<double>.
        ScopedOverride scale(slot, 2.0);
        EXPECT_EQ(slot.get(), 2.0);
    }
    EXPECT_EQ(slot.get(), std::nullopt);
}

} // namespace
} // namespace platform
