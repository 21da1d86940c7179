#pragma once

#include "helper/hotkeys/KeyTransformer.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace ampora {

// A key combination: a key code with Carbon modifiers, or a double tap of one modifier (key code
// 0, `doubledModifiers` set). The factories answer none for a combination that cannot be one.
// A value type; any thread.
class KeyCombo {
public:
    // None for a negative key code or modifiers; a function key adds the function flag.
    static std::optional<KeyCombo> withCarbonModifiers(int keyCode, int carbonModifiers);
    // None for a negative key code or flags without any of the four modifiers.
    static std::optional<KeyCombo> withCocoaModifiers(int keyCode, CocoaModifiers cocoaModifiers);
    // None unless exactly one of the four modifiers is given.
    static std::optional<KeyCombo> doubledCarbonModifiers(CarbonModifiers);
    static std::optional<KeyCombo> doubledCocoaModifiers(CocoaModifiers);

    int keyCode() const { return m_keyCode; }
    int modifiers() const { return m_modifiers; }
    bool doubledModifiers() const { return m_doubledModifiers; }
    // Empty for a double tap, else the key's name (KeyCodeTransformer).
    std::string characters() const;

    // The keyed form: a dictionary of "keyCode", "modifiers" and "doubledModifiers". Decoding
    // answers none for a dictionary that lacks one of them or holds a value of the wrong kind.
    platform::Value encoded() const;
    static std::optional<KeyCombo> decoded(const platform::Value&);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;

private:
    KeyCombo(int keyCode, int modifiers, bool doubledModifiers);

    int m_keyCode;
    int m_modifiers;
    bool m_doubledModifiers;
};

}
