/*
 * Encodes code points as UTF-8 and converts big-endian UTF-16 by joining surrogate pairs before
 * each code point is appended.
 */
#include "platform/foundation/UTF8.h"

namespace platform {

void appendUTF8(std::string& text, char32_t point)
{
    if (point < 0x80) {
        text.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        // The lead byte's top bits tell the length of the sequence, and each later byte holds six
        // bits: U+00E9 becomes C3 A9.
        text.push_back(static_cast<char>(0xC0 | (point >> 6)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (point >> 12)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (point >> 18)));
        text.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}

std::string utf8FromBigEndianUTF16(const uint8_t* units, size_t count)
{
    auto unitAt = [units](size_t index) { return static_cast<char32_t>((units[2 * index] << 8) | units[2 * index + 1]); };
    std::string utf8;
    // Each unit yields at least one byte on average, so this is a lower bound, exact for ASCII.
    utf8.reserve(count);
    for (size_t index = 0; index < count; ++index) {
        char32_t unit = unitAt(index);
        // Zero is no low surrogate, so a high surrogate in last place counts as unpaired.
        char32_t next = index + 1 < count ? unitAt(index + 1) : 0;
        if (isHighSurrogate(unit) && isLowSurrogate(next)) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the low half is then skipped.
            appendUTF8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++index;
        } else {
            appendUTF8(utf8, isHighSurrogate(unit) || isLowSurrogate(unit) ? 0xFFFD : unit);
        }
    }
    return utf8;
}

} // namespace platform
