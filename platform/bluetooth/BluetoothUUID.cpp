/*
 * Converts Bluetooth UUIDs between text and their 16 bytes. Parsing starts from a copy of the base
 * UUID and overwrites the bytes the digits cover, so a short form and its full spelling end up as
 * equal values. Printing goes the other way and gives the full form whatever was parsed.
 */
#include "platform/bluetooth/BluetoothUUID.h"

namespace platform {

namespace {

// 00000000-0000-1000-8000-00805F9B34FB
constexpr BluetoothUUID::Bytes baseUUID { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB };

std::optional<std::uint8_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// The bytes of an even number of hexadecimal digits, written into `bytes` from `offset`.
bool readHex(std::string_view digits, BluetoothUUID::Bytes& bytes, size_t offset)
{
    // Reads two digits at a time, so an odd length would run past the end; callers pass 4, 8 or
    // 12. On failure, bytes already written stay changed, and the callers discard the array.
    for (size_t index = 0; index < digits.size(); index += 2) {
        auto high = hexDigit(digits[index]);
        auto low = hexDigit(digits[index + 1]);
        if (!high || !low)
            return false;
        bytes[offset + index / 2] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return true;
}

}

std::optional<BluetoothUUID> BluetoothUUID::fromString(std::string_view text)
{
    Bytes bytes = baseUUID;
    // Removed before the length checks, so "0x180F" counts as four digits and "0x" alone as none.
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    // Four digits fill bytes 2 and 3: "180F" becomes 0000180F followed by the rest of the base.
    if (text.size() == 4)
        return readHex(text, bytes, 2) ? std::optional(BluetoothUUID(bytes)) : std::nullopt;
    if (text.size() == 8)
        return readHex(text, bytes, 0) ? std::optional(BluetoothUUID(bytes)) : std::nullopt;
    // The length is tested first, which keeps the indexing after it in bounds.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    bool valid = readHex(text.substr(0, 8), bytes, 0) && readHex(text.substr(9, 4), bytes, 4)
        && readHex(text.substr(14, 4), bytes, 6) && readHex(text.substr(19, 4), bytes, 8)
        && readHex(text.substr(24, 12), bytes, 10);
    return valid ? std::optional(BluetoothUUID(bytes)) : std::nullopt;
}

std::string BluetoothUUID::string() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t index = 0; index < m_bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10)
            text += '-';
        text += digits[m_bytes[index] >> 4];
        text += digits[m_bytes[index] & 0xF];
    }
    return text;
}

}
