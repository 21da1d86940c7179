#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Appends the UTF-8 bytes of a Unicode code point (at most U+10FFFF; callers check). Any thread.
void appendUTF8(std::string& text, char32_t point);
// The UTF-8 form of `count` big-endian UTF-16 code units at `units` (as binary property lists
// store text); a surrogate that does not pair becomes U+FFFD. Any thread.
std::string utf8FromBigEndianUTF16(const uint8_t* units, size_t count);

} // namespace platform
