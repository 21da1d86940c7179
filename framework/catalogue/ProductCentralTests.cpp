/*
 * Tests the battery glyph and device picture lookups with a fake class registered under the
 * private cache's name. The fake records the requested names, which shows how a level was rounded.
 * Most tests build their own ProductCentral, because an instance keeps its first cache lookup for
 * good and the shared one would carry it from test to test.
 */
#include "framework/catalogue/ProductCentral.h"

#include "framework/images/DeviceImages.h"
#include "platform/graphics/NamedImages.h"
#include "platform/log/LogCapture.h"
#include "platform/system/RuntimeClass.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace ampora {
namespace {

// A stand-in for the private image cache: answers every name with a new image and records it.
class FakeImageCache final : public platform::NamedImageSource {
public:
    std::shared_ptr<platform::Image> imageNamed(std::string_view name) const override
    {
        std::lock_guard lock(m_mutex);
        m_names.emplace_back(name);
        return platform::Image::createWithDrawingHandler({ 26, 12 }, false, nullptr);
    }
    std::vector<std::string> names() const
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }

private:
    mutable std::mutex m_mutex;
    // Mutable because imageNamed() is const in the interface yet has to record the name.
    mutable std::vector<std::string> m_names;
};

// Stands in for the private class. The two flags are read at lookup time, so a test can change
// them after registering the fake but before the first non-zero level is asked for.
class FakeImageCacheClass final : public platform::RuntimeClass {
public:
    bool conforms = true;
    bool answers = true;
    std::shared_ptr<FakeImageCache> sharedCache = std::make_shared<FakeImageCache>();

    bool conformsToObjectProtocol() const override { return conforms; }
    std::shared_ptr<platform::RuntimeObject> perform(std::string_view selector) const override
    {
        return answers && selector == "sharedImageCache" ? sharedCache : nullptr;
    }
    // Compares identity, so only the very object that perform() returns is accepted.
    bool isInstance(const platform::RuntimeObject& object) const override { return &object == sharedCache.get(); }
};

class ProductCentralTest : public testing::Test {
protected:
    // The class registry outlives a test, so the fake is removed to keep the next test from
    // finding it.
    void TearDown() override { platform::RuntimeClass::registerClass("CWImageCache", nullptr); }

    std::shared_ptr<FakeImageCacheClass> registerFakeClass()
    {
        auto fake = std::make_shared<FakeImageCacheClass>();
        platform::RuntimeClass::registerClass("CWImageCache", fake);
        return fake;
    }
};

TEST_F(ProductCentralTest, WithoutThePrivateClassEveryNonZeroLevelGetsNoneAndTheLookupIsLoggedOnce)
{
    platform::LogCapture capture;
    ProductCentral central;
    // Level 0 comes from the named images and must not trigger the cache lookup, hence the count
    // of 0 that follows.
    EXPECT_TRUE(central.batteryImage(0));
    EXPECT_EQ(capture.count("cannot get CWImageCache class object"), 0u);
    for (std::uint8_t level : { 1, 50, 100, 255 })
        EXPECT_EQ(central.batteryImage(level), nullptr);
    EXPECT_EQ(capture.count("cannot get CWImageCache class object"), 1u);
    EXPECT_EQ(capture.entries().front().level, platform::LogLevel::error);

    // The absent result stays: a class appearing later is not looked up again.
    registerFakeClass();
    EXPECT_EQ(central.batteryImage(50), nullptr);
}

TEST_F(ProductCentralTest, LevelZeroIsTheAmbiguousBatteryAsATemplate)
{
    ProductCentral central;
    auto image = central.batteryImage(0);
    ASSERT_TRUE(image);
    // The same object as the registered one, so the template mark is set on the shared image.
    EXPECT_EQ(image, platform::NamedImages::image("battery_ambiguous"));
    EXPECT_TRUE(image->isTemplate());
    EXPECT_EQ(image->size(), (platform::Size { 26, 12 }));
    // 26 points at scale 2.0 make 52 pixels.
    EXPECT_EQ(image->renderBitmap(2.0).pixelsWide(), 52);
}

TEST_F(ProductCentralTest, LevelsAreRoundedUpToTensCappedAtAHundred)
{
    auto fake = registerFakeClass();
    ProductCentral central;
    // Covers both sides of a step (10 and 11, 90 and 91) and a level above 100.
    const std::pair<std::uint8_t, const char*> cases[] = {
        { 1, "battery_10" }, { 10, "battery_10" }, { 11, "battery_20" }, { 55, "battery_60" },
        { 90, "battery_90" }, { 91, "battery_100" }, { 100, "battery_100" }, { 200, "battery_100" },
    };
    for (const auto& [level, name] : cases) {
        SCOPED_TRACE(int(level));
        auto image = central.batteryImage(level);
        ASSERT_TRUE(image);
        // The glyph from the cache is passed on without the template mark that level 0 gets.
        EXPECT_FALSE(image->isTemplate());
        EXPECT_EQ(fake->sharedCache->names().back(), name);
    }
    EXPECT_EQ(central.coreWLANKitImageCache(), fake->sharedCache);
}

TEST_F(ProductCentralTest, ClassThatCannotBeMessagedOrAnswersNothingGivesNoCache)
{
    {
        // First way to fail: the class is found but can't be messaged, which is logged.
        auto fake = registerFakeClass();
        fake->conforms = false;
        platform::LogCapture capture;
        ProductCentral central;
        EXPECT_EQ(central.batteryImage(20), nullptr);
        EXPECT_TRUE(capture.contains("cannot cast CWImageCache class as NSObjectProtocol"));
    }
    {
        // Second way to fail: the message returns nothing, which gives no cache and logs nothing.
        auto fake = registerFakeClass();
        fake->answers = false;
        platform::LogCapture capture;
        ProductCentral central;
        EXPECT_EQ(central.coreWLANKitImageCache(), nullptr);
        EXPECT_TRUE(capture.messages().empty());
    }
}

TEST_F(ProductCentralTest, DeviceImageIsTheDeviceImagesPicture)
{
    auto& central = ProductCentral::shared();
    EXPECT_EQ(&ProductCentral::shared(), &central);
    // Equal pointers mean that deviceImage() hands on the DeviceImages picture itself and not a
    // copy.
    EXPECT_EQ(central.deviceImage(DeviceImageKind::keyboard), DeviceImages::image(DeviceImageKind::keyboard));
}

} // namespace
} // namespace ampora
