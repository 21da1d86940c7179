/*
 * Checks the registry from an unknown name through registration to removal, with a class that
 * answers nothing itself.
 */
#include "platform/system/RuntimeClass.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class FakeClass final : public RuntimeClass {
public:
    bool conformsToObjectProtocol() const override { return true; }
    std::shared_ptr<RuntimeObject> perform(std::string_view) const override { return nullptr; }
    bool isInstance(const RuntimeObject&) const override { return false; }
};

TEST(RuntimeClass, AnswersOnlyRegisteredClasses)
{
    EXPECT_EQ(RuntimeClass::named("PrivateImageCache"), nullptr);

    auto fake = std::make_shared<FakeClass>();
    RuntimeClass::registerClass("FakeClass", fake);
    EXPECT_EQ(RuntimeClass::named("FakeClass"), fake);
    // Names are compared exactly, including case.
    EXPECT_EQ(RuntimeClass::named("fakeclass"), nullptr);

    // The registry is shared by the whole process, so this also leaves no fake behind for other
    // tests.
    RuntimeClass::registerClass("FakeClass", nullptr);
    EXPECT_EQ(RuntimeClass::named("FakeClass"), nullptr);
}

} // namespace
} // namespace platform
