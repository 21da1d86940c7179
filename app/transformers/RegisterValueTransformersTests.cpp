/*
 * Checks the value transformers through the same name lookup that other code uses, after running
 * the real registration. A table of inputs and expected outputs covers the transformers whose
 * result needs no special set-up. Touch Bar availability is tested apart because it needs a window
 * system, and the full version text because it needs bundles with known contents, so that
 * transformer is built directly instead of being looked up.
 */
#include "app/transformers/FullSoftwareVersionValueTransformer.h"
#include "app/transformers/RegisterValueTransformers.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/WindowSystem.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/touchbar/TouchBar.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/NamedImages.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::AnyValue;
using platform::Value;

// Written out again here instead of being taken from the registration code, so that a changed name
// there makes a test fail.
const char* const names[] = { "StatusImageValueTransformer", "LowBatteryNotificationStatusInformativeTextValueTransformer",
    "PercentageValueTransformer", "SoftwareVersionValueTransformer", "ExplanatoryTextValueTransformer",
    "TouchBarAvailabilityValueTransformer", "FullSoftwareVersionValueTransformer" };

// Registers all seven again before each lookup, so no test relies on another having run first.
// Registering a name a second time must therefore stay allowed.
std::shared_ptr<const platform::ValueTransformer> transformer(const std::string& name)
{
    registerValueTransformers();
    return platform::ValueTransformer::valueTransformerForName(name);
}

TEST(RegisterValueTransformers, RegistersAllSevenUnderTheirNamesNoneReversing)
{
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto registered = transformer(name);
        // Ends the test at a name that is not found, because the next line dereferences the
        // pointer.
        ASSERT_TRUE(registered);
        EXPECT_FALSE(registered->allowsReverseTransformation());
    }
}

TEST(RegisterValueTransformers, TransformsEachInputAsTheInterfaceFilesExpect)
{
    const std::string note = "Note: Low Battery notifications are only available for iPhones, iPads and iPods with \"Show this device when on "
                             "Wi-Fi\" enabled in Finder, that are connected to the same Wi-Fi network as this computer.";
    // An empty AnyValue as output means that the transformer must give no value.
    struct Case {
        const char* transformer;
        AnyValue input;
        AnyValue output;
    };
    // A percentage is read as an unsigned 16-bit level: 65536 + 7 wraps round to 7, and 42.9 loses
    // its fraction and gives 42. Strings such as "20", "yes" and "1" are not parsed as numbers or
    // Booleans, and the number 1 is not accepted as a version.
    const Case cases[] = {
        { "PercentageValueTransformer", Value(20), Value("20%") },
        { "PercentageValueTransformer", Value(0), AnyValue() },
        { "PercentageValueTransformer", Value(65536 + 7), Value("7%") },
        { "PercentageValueTransformer", Value(42.9), Value("42%") },
        { "PercentageValueTransformer", Value("20"), AnyValue() },
        { "PercentageValueTransformer", AnyValue(), AnyValue() },
        { "LowBatteryNotificationStatusInformativeTextValueTransformer", Value(true), Value("Low Battery Notifications: On") },
        { "LowBatteryNotificationStatusInformativeTextValueTransformer", Value(0), Value("Low Battery Notifications: Off") },
        { "LowBatteryNotificationStatusInformativeTextValueTransformer", Value("yes"), AnyValue() },
        { "SoftwareVersionValueTransformer", Value("1.0.0"), Value("v1.0.0") },
        { "SoftwareVersionValueTransformer", Value(1), AnyValue() },
        { "ExplanatoryTextValueTransformer", AnyValue(), Value(note) },
        { "ExplanatoryTextValueTransformer", Value(3), Value(note) },
        { "StatusImageValueTransformer", Value(1), platform::NamedImages::image(platform::NamedImages::statusAvailable) },
        { "StatusImageValueTransformer", Value(false), platform::NamedImages::image(platform::NamedImages::statusUnavailable) },
        { "StatusImageValueTransformer", AnyValue(), AnyValue() },
        { "StatusImageValueTransformer", Value("1"), AnyValue() },
    };
    for (const auto& test : cases) {
        // The table shares one loop, so the trace names the transformer and the input of a failing
        // case.
        SCOPED_TRACE(std::string(test.transformer) + " of " + test.input.description());
        EXPECT_EQ(transformer(test.transformer)->transformedValue(test.input), test.output);
    }
}

TEST(RegisterValueTransformers, TouchBarAvailabilityAnswersWhetherTheStripCanBeShownWhateverItsInput)
{
    platform::TestEnvironment environment;
    // Puts an offscreen window system in place for this scope. The check below confirms that the
    // strip counts as available with it, before the transformer's answer is compared with true.
    platform::ScopedOverride windows(platform::WindowSystem::sharedOverride(), std::shared_ptr<platform::WindowSystem>(std::make_shared<platform::OffscreenWindowSystem>(1.0)));
    ASSERT_TRUE(platform::TouchBar::isTouchBarAvailable());
    for (const AnyValue& input : { AnyValue(), AnyValue(Value("x")) })
        EXPECT_EQ(transformer("TouchBarAvailabilityValueTransformer")->transformedValue(input), AnyValue(Value(true)));
}

TEST(FullSoftwareVersionValueTransformer, AnswersTheBundlesVersionWhateverItsInputAndNoneWithoutOne)
{
    platform::TemporaryDirectory folder;
    // Makes the smallest bundle the transformer needs, a Contents folder with an Info.plist, which
    // is written before atPath opens the bundle.
    auto makeBundle = [&](const char* name, Value::Dictionary info) {
        auto path = folder.path() / name;
        std::filesystem::create_directories(path / "Contents");
        platform::writePlistFile((path / "Contents/Info.plist").string(), Value(std::move(info)), platform::PlistFormat::xml);
        return platform::Bundle::atPath(path.string());
    };
    FullSoftwareVersionValueTransformer versioned(makeBundle("A.app", { { "CFBundleShortVersionString", "2.1" } }));
    // The input "3.0" looks like a version but must not appear; the text keeps the bundle's 2.1.
    for (const AnyValue& input : { AnyValue(), AnyValue(Value(7)), AnyValue(Value("3.0")) })
        EXPECT_EQ(versioned.transformedValue(input), AnyValue(Value("Version 2.1")));
    // The key is present but holds the integer 2, so this case reaches the check for a string and
    // not the one for a missing key.
    FullSoftwareVersionValueTransformer unversioned(makeBundle("B.app", { { "CFBundleShortVersionString", 2 } }));
    EXPECT_EQ(unversioned.transformedValue(AnyValue()), AnyValue());
}

}
}
