/*
 * Checks how modifier flags convert between the Cocoa and Carbon layouts, which key and modifier
 * pairs form a combination, and how a key code gets its display name. The first test runs a table
 * through the conversions, the second makes combinations from either layout and passes them
 * through their dictionary form, and the third asks the shared transformer for names. That last
 * test swaps in a fake event tap, so its results do not hang on the keyboard layout of the
 * machine.
 */
#include "helper/hotkeys/KeyCodeTransformer.h"
#include "helper/hotkeys/KeyCombo.h"
#include "helper/hotkeys/KeyTransformer.h"

#include "platform/appkit/Event.h"
#include "platform/eventtap/FakeEventTap.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

namespace Flags = platform::ModifierFlags;

TEST(KeyTransformer, ConvertsAndNamesModifiers)
{
    struct Case {
        CocoaModifiers cocoa;
        CarbonModifiers carbon;
        const char* glyphs;
        bool single;
    };
    // Each row gives one set of flags in both layouts. The last adds up as 0x100 command + 0x200
    // shift + 0x800 option + 0x1000 control = 0x1b00, and its glyphs come in the order command,
    // option, control, shift, whatever order the flags were combined in.
    const Case cases[] {
        { 0, 0, "", false },
        { Flags::command, 0x100, "\u2318", true },
        { Flags::shift | Flags::capsLock, 0x200, "\u21e7", true },
        { Flags::control | Flags::option, 0x1800, "\u2325\u2303", false },
        { Flags::shift | Flags::control | Flags::option | Flags::command, 0x1b00, "\u2318\u2325\u2303\u21e7", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyphs);
        EXPECT_EQ(KeyTransformer::carbonFlags(c.cocoa), c.carbon);
        // Caps lock has no Carbon bit and is lost on the way: shift with caps lock becomes 0x200,
        // which comes back as shift alone.
        EXPECT_EQ(KeyTransformer::cocoaFlags(c.carbon), c.cocoa & ~Flags::capsLock);
        EXPECT_EQ(KeyTransformer::modifiersToString(c.carbon), c.glyphs);
        EXPECT_EQ(KeyTransformer::modifiersToString(c.cocoa), c.glyphs);
        EXPECT_EQ(KeyTransformer::supportedCocoaFlags(c.cocoa), c.carbon != 0);
        EXPECT_EQ(KeyTransformer::singleCarbonFlags(c.carbon), c.single);
        EXPECT_EQ(KeyTransformer::singleCocoaFlags(c.cocoa), c.single);
    }
    EXPECT_TRUE(KeyTransformer::containsFunctionKey(122));
    EXPECT_TRUE(KeyTransformer::containsFunctionKey(90));
    EXPECT_FALSE(KeyTransformer::containsFunctionKey(49));
}

TEST(KeyCombo, FactoriesRefuseWhatCannotBeACombination)
{
    EXPECT_FALSE(KeyCombo::withCarbonModifiers(-1, 0));
    EXPECT_FALSE(KeyCombo::withCarbonModifiers(0, -1));
    // Key code 0 without modifiers is a valid combination, so zero must not be read as "none".
    EXPECT_EQ(KeyCombo::withCarbonModifiers(0, 0)->modifiers(), 0);
    EXPECT_FALSE(KeyCombo::withCocoaModifiers(0, Flags::capsLock));
    // 0x800100 is 0x100 for command plus 0x800000 for the function flag.
    EXPECT_EQ(KeyCombo::withCocoaModifiers(122, Flags::command)->modifiers(), 0x800100) << "F1 adds the function flag";
    EXPECT_FALSE(KeyCombo::doubledCocoaModifiers(Flags::shift | Flags::control));
    auto doubled = KeyCombo::doubledCarbonModifiers(0x800);
    ASSERT_TRUE(doubled);
    EXPECT_TRUE(doubled->doubledModifiers());
    // A doubled modifier carries key code 0, which is also a real key code; only
    // doubledModifiers() tells the two apart.
    EXPECT_EQ(doubled->keyCode(), 0);
    EXPECT_EQ(doubled->characters(), "");
    EXPECT_EQ(doubled, KeyCombo::doubledCocoaModifiers(Flags::option));

    // The keyed form round-trips; a dictionary with a missing or mistyped field decodes to none.
    for (const auto& combo : { *doubled, *KeyCombo::withCocoaModifiers(122, Flags::command) })
        EXPECT_EQ(KeyCombo::decoded(combo.encoded()), combo);
    // Here doubledModifiers is missing; in the next case the key code is a string, which is not
    // converted to a number.
    EXPECT_FALSE(KeyCombo::decoded(platform::Value::Dictionary { { "keyCode", 1 }, { "modifiers", 256 } }));
    EXPECT_FALSE(KeyCombo::decoded(platform::Value::Dictionary { { "keyCode", "1" }, { "modifiers", 256 }, { "doubledModifiers", false } }));
    EXPECT_FALSE(KeyCombo::decoded(platform::Value("not a dictionary")));
}

TEST(KeyCodeTransformer, NamesSpecialKeysByTableAndOthersByTheLayout)
{
    auto tap = std::make_shared<platform::FakeEventTap>();
    platform::ScopedOverride chosen(platform::EventTap::sharedOverride(), std::shared_ptr<platform::EventTap>(tap));
    auto& transformer = KeyCodeTransformer::shared();
    EXPECT_EQ(transformer.transformValue(122, CarbonModifiers(0)), "F1");
    EXPECT_EQ(transformer.transformValue(90, CarbonModifiers(0)), "F20");
    EXPECT_EQ(transformer.transformValue(49, CocoaModifiers(Flags::command)), "Space");
    EXPECT_EQ(transformer.transformValue(51, CarbonModifiers(0)), "\u232b");
    EXPECT_EQ(transformer.transformValue(114, CarbonModifiers(0)), "?\u20dd");
    // The fake input system names no key: the empty string, as for a failed translation.
    EXPECT_EQ(transformer.transformValue(0, CarbonModifiers(0)), "");
    EXPECT_EQ(KeyCombo::withCarbonModifiers(122, 0x100)->characters(), "F1");
}

}
}
