/*
 * Builds key combinations from either kind of modifier flags and stores them all with Carbon
 * flags, so combinations compare by the same numbers whichever factory made them. The checks sit
 * in the factories, as the private constructor makes none. Names come from KeyCodeTransformer, and
 * the keyed form carries the three stored fields unchanged.
 */
#include "helper/hotkeys/KeyCombo.h"

#include "helper/hotkeys/KeyCodeTransformer.h"

namespace ampora {

namespace {

// Key code 122 is F1, so with Command (0x100) it gives 0x800100; a code that is no function key
// returns its modifiers unchanged.
int withFunctionFlag(int keyCode, int carbonModifiers)
{
    return KeyTransformer::containsFunctionKey(keyCode) ? carbonModifiers | static_cast<int>(KeyTransformer::carbonFunction) : carbonModifiers;
}

}

KeyCombo::KeyCombo(int keyCode, int modifiers, bool doubledModifiers)
    : m_keyCode(keyCode)
    , m_modifiers(modifiers)
    , m_doubledModifiers(doubledModifiers)
{
}

std::optional<KeyCombo> KeyCombo::withCarbonModifiers(int keyCode, int carbonModifiers)
{
    // Zero modifiers pass, so a bare key can be made here, whereas the Cocoa factory demands at
    // least one of the four.
    if (keyCode < 0 || carbonModifiers < 0)
        return std::nullopt;
    return KeyCombo(keyCode, withFunctionFlag(keyCode, carbonModifiers), false);
}

std::optional<KeyCombo> KeyCombo::withCocoaModifiers(int keyCode, CocoaModifiers cocoaModifiers)
{
    if (keyCode < 0 || !KeyTransformer::supportedCocoaFlags(cocoaModifiers))
        return std::nullopt;
    return KeyCombo(keyCode, withFunctionFlag(keyCode, static_cast<int>(KeyTransformer::carbonFlags(cocoaModifiers))), false);
}

std::optional<KeyCombo> KeyCombo::doubledCarbonModifiers(CarbonModifiers modifiers)
{
    if (!KeyTransformer::singleCarbonFlags(modifiers))
        return std::nullopt;
    return KeyCombo(0, static_cast<int>(modifiers), true);
}

std::optional<KeyCombo> KeyCombo::doubledCocoaModifiers(CocoaModifiers modifiers)
{
    if (!KeyTransformer::singleCocoaFlags(modifiers))
        return std::nullopt;
    // The conversion leaves a single bit, such as 0x1000 for Control, which HotKeyCenter compares
    // for equality with the tapped modifier.
    return KeyCombo(0, static_cast<int>(KeyTransformer::carbonFlags(modifiers)), true);
}

std::string KeyCombo::characters() const
{
    // The key code 0 of a double tap only fills the field; looked up, it would name a real key.
    if (m_doubledModifiers)
        return {};
    return KeyCodeTransformer::shared().transformValue(m_keyCode, static_cast<CarbonModifiers>(m_modifiers));
}

}

namespace ampora {

platform::Value KeyCombo::encoded() const
{
    return platform::Value::Dictionary { { "keyCode", m_keyCode }, { "modifiers", m_modifiers }, { "doubledModifiers", m_doubledModifiers } };
}

std::optional<KeyCombo> KeyCombo::decoded(const platform::Value& value)
{
    const auto* keyCode = value.find("keyCode");
    const auto* modifiers = value.find("modifiers");
    const auto* doubled = value.find("doubledModifiers");
    // The pointers are tested before they are used, and the optionals before they are dereferenced
    // below, so a missing key or a wrong kind ends here.
    if (!keyCode || !modifiers || !doubled || !keyCode->integerValue() || !modifiers->integerValue() || !doubled->boolValue())
        return std::nullopt;
    return KeyCombo(static_cast<int>(*keyCode->integerValue()), static_cast<int>(*modifiers->integerValue()), *doubled->boolValue());
}

}
