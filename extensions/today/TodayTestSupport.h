/*
 * Gives tests ready-made devices, comparable image bytes and a fixture with the extension's
 * surroundings in place. Images become PNG data at scale 2, so two of them can be compared as
 * plain byte vectors. A class derived from TodayTest finds the classes, both transformers and the
 * bundle override ready before its own members are constructed.
 */
#pragma once

// For the Today extension's tests only (header only): devices, the extension's classes and
// transformers, and the built extension bundle in place of the test program's own.

#include "extensions/today/BatteryPercentLevelToImageValueTransformer.h"
#include "extensions/today/ExtensionBundle.h"
#include "extensions/today/TodayExtensionClasses.h"
#include "framework/model/ConcreteDevice.h"
#include "framework/model/FakeDevice.h"
#include "framework/support/PercentageValueTransformer.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"

#include <string>

namespace ampora {

inline std::shared_ptr<ConcreteDevice> makeDevice(std::string identifier, std::string name, std::uint16_t level,
    bool isCharging = false, std::shared_ptr<const platform::Image> icon = nullptr)
{
    return ConcreteDevice::create(*FakeDevice::create({ .identifier = std::move(identifier), .deviceName = std::move(name),
        .batteryPercentLevel = level, .isCharging = isCharging, .icon = std::move(icon) }));
}

inline std::vector<std::uint8_t> pixelsOfImageValue(const platform::AnyValue& image)
{
    // A value without an image gives an empty vector, so two missing images compare equal; a test
    // that expects an image must also check for bytes.
    auto reference = image.reference<platform::Image>();
    return reference ? reference->renderBitmap(2.0).pngData() : std::vector<std::uint8_t> {};
}

inline std::vector<std::uint8_t> pixelsOf(const std::shared_ptr<const platform::Image>& image)
{
    return image ? image->renderBitmap(2.0).pngData() : std::vector<std::uint8_t> {};
}

// Offscreen windows on mock time, with the extension's classes, transformers and bundle.
class TodayTest : public platform::OffscreenWindowTest {
protected:
    TodayTest()
        : OffscreenWindowTest(2.0)
    {
        // Runs again for each test, since gtest constructs a new fixture every time.
        registerTodayExtensionClasses(platform::InterfaceClassRegistry::shared());
        platform::ValueTransformer::setValueTransformer(std::make_shared<PercentageValueTransformer>(), PercentageValueTransformer::name);
        platform::ValueTransformer::setValueTransformer(std::make_shared<BatteryPercentLevelToImageValueTransformer>(),
            BatteryPercentLevelToImageValueTransformer::name);
    }

    // TodayViewController takes its bundle in its constructor, so a controller must be made after
    // this member, as members of derived fixtures are.
    platform::ScopedOverride<std::shared_ptr<const platform::Bundle>> m_bundle { ExtensionBundle::bundleOverride(),
        std::shared_ptr<const platform::Bundle>(platform::Bundle::atPath(AMPORA_TODAY_BUNDLE)) };
};

}
