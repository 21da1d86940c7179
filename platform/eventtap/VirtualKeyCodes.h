#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The original platform's virtual key codes of the ANSI keyboard, by the position of the key, as
// Linux's evdev key codes (an X server's key code is the evdev code + 8). Letters, digits,
// punctuation, space and the editing, arrow and function keys F1 to F12; none for other codes.
std::optional<std::uint32_t> evdevKeyCode(std::uint32_t virtualKeyCode);

}
