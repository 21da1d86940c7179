/*
 * Converts modifier flags between the Carbon and platform forms through one table of pairs, and
 * tests them against masks of the same four modifiers. Bits outside those four are ignored by the
 * tests and dropped by the conversions, so a round trip keeps only the four. Glyph strings are
 * built from Carbon flags; platform flags are converted first.
 */
#include "helper/hotkeys/KeyTransformer.h"

#include "platform/appkit/Event.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace ampora {

namespace {

namespace Flags = platform::ModifierFlags;

// Command, Option, Control, Shift: the glyph order.
constexpr std::array<std::pair<CocoaModifiers, CarbonModifiers>, 4> modifierPairs { {
    { Flags::command, KeyTransformer::carbonCommand },
    { Flags::option, KeyTransformer::carbonOption },
    { Flags::control, KeyTransformer::carbonControl },
    { Flags::shift, KeyTransformer::carbonShift },
} };
// Matched to modifierPairs by index, so a change of order must be made in both.
constexpr std::array<const char*, 4> glyphs { "\u2318", "\u2325", "\u2303", "\u21e7" };
constexpr CocoaModifiers cocoaMask = Flags::command | Flags::option | Flags::control | Flags::shift;
constexpr CarbonModifiers carbonMask = KeyTransformer::carbonCommand | KeyTransformer::carbonOption | KeyTransformer::carbonControl | KeyTransformer::carbonShift;
// The same twenty codes carry the names F1 to F20 in KeyCodeTransformer's table; keep the two in
// step.
constexpr std::array<int, 20> functionKeyCodes { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90 };

}

bool KeyTransformer::containsFunctionKey(int keyCode)
{
    return std::find(functionKeyCodes.begin(), functionKeyCodes.end(), keyCode) != functionKeyCodes.end();
}

// True when any masked bit is left: Caps Lock alone gives 0 and so false.
bool KeyTransformer::supportedCocoaFlags(CocoaModifiers flags) { return flags & cocoaMask; }
bool KeyTransformer::supportedCarbonFlags(CarbonModifiers flags) { return flags & carbonMask; }
bool KeyTransformer::singleCocoaFlags(CocoaModifiers flags) { return modifierCount(flags) == 1; }
// Counts bits after masking, so Control, Shift and Caps Lock together give 2. HotKeyCenter tells a
// single press from a chord by this number.
int KeyTransformer::modifierCount(CocoaModifiers flags) { return std::popcount(flags & cocoaMask); }
bool KeyTransformer::singleCarbonFlags(CarbonModifiers flags) { return std::popcount(flags & carbonMask) == 1; }

CarbonModifiers KeyTransformer::carbonFlags(CocoaModifiers flags)
{
    // Command with Shift gives 0x100 | 0x200 = 0x300; flags without a pair add nothing.
    CarbonModifiers carbon = 0;
    for (auto [cocoa, carbonFlag] : modifierPairs)
        carbon |= (flags & cocoa) ? carbonFlag : 0;
    return carbon;
}

CocoaModifiers KeyTransformer::cocoaFlags(CarbonModifiers flags)
{
    // The function flag has no pair, so 0x800100 comes back as Command alone.
    CocoaModifiers cocoa = 0;
    for (auto [cocoaFlag, carbon] : modifierPairs)
        cocoa |= (flags & carbon) ? cocoaFlag : 0;
    return cocoa;
}

std::string KeyTransformer::modifiersToString(CarbonModifiers flags)
{
    std::string text;
    // Walks the table rather than the bits, which fixes the order: 0x1100 gives ⌘⌃. No modifiers
    // give the empty string.
    for (size_t index = 0; index < modifierPairs.size(); ++index) {
        if (flags & modifierPairs[index].second)
            text += glyphs[index];
    }
    return text;
}

std::string KeyTransformer::modifiersToString(CocoaModifiers flags)
{
    return modifiersToString(carbonFlags(flags));
}

}
