#pragma once

#include "helper/hotkeys/KeyTransformer.h"

#include <string>

namespace ampora {

// Names a key for display: a fixed name for 37 special keys (the function keys, Space, the
// editing and arrow keys, Escape, Return, Tab, Help), else the text the key types in the current
// keyboard layout with the given modifiers, upper-cased; the empty string when it types none or
// no layout can be read (no display). One shared instance; main thread only.
class KeyCodeTransformer {
public:
    static KeyCodeTransformer& shared();

    std::string transformValue(int keyCode, CarbonModifiers carbonModifiers) const;
    std::string transformValue(int keyCode, CocoaModifiers cocoaModifiers) const;

private:
    KeyCodeTransformer() = default;
};

}
