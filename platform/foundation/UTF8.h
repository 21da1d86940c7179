#pragma once

#include <string>

namespace platform {

// Appends the UTF-8 bytes of a Unicode code point (at most U+10FFFF; callers check). Any thread.
void appendUTF8(std::string& text, char32_t point);

} // namespace platform
