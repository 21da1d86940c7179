#pragma once

#include <cstdint>
#include <string>

namespace ampora {

// Carbon modifier flags (Command 0x100, Shift 0x200, Option 0x800, Control 0x1000, function key
// 0x800000) and the platform's event modifier flags (platform::ModifierFlags) are kept apart by
// type: Carbon flags are 32-bit, platform flags 64-bit.
using CarbonModifiers = std::uint32_t;
using CocoaModifiers = std::uint64_t;

// Conversions and tests of modifier flags and key codes. Pure functions, any thread.
struct KeyTransformer {
    static constexpr CarbonModifiers carbonCommand = 0x100, carbonShift = 0x200, carbonOption = 0x800,
                                     carbonControl = 0x1000, carbonFunction = 0x800000;

    // True exactly for the key codes of F1 to F20.
    static bool containsFunctionKey(int keyCode);
    // At least one of Command, Option, Control and Shift.
    static bool supportedCocoaFlags(CocoaModifiers);
    static bool supportedCarbonFlags(CarbonModifiers);
    // Exactly one of them.
    static bool singleCocoaFlags(CocoaModifiers);
    static bool singleCarbonFlags(CarbonModifiers);
    // How many of the four are present (Caps Lock, Fn and the keypad flag are not counted).
    static int modifierCount(CocoaModifiers);
    static CarbonModifiers carbonFlags(CocoaModifiers);
    static CocoaModifiers cocoaFlags(CarbonModifiers);
    // The glyphs of the modifiers present, in the order ⌘ ⌥ ⌃ ⇧.
    static std::string modifiersToString(CarbonModifiers);
    static std::string modifiersToString(CocoaModifiers);
};

}
