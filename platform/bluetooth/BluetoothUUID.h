#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A 128-bit Bluetooth UUID: a GATT service or characteristic type, or the identifier of a
// low-energy peripheral.
//
//     auto battery = BluetoothUUID::fromString("0x180F");   // Battery Service
//     battery->string();                                      // "0000180F-0000-1000-8000-00805F9B34FB"
//
// A value type, comparable and ordered by its bytes; safe to read from any thread.
class BluetoothUUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // Accepts a 16- or 32-bit short form of 4 or 8 hexadecimal digits (optionally after "0x"),
    // which stands for that number on the Bluetooth base UUID, or the full
    // 8-4-4-4-12 form; digits in either case. Nothing for any other text.
    static std::optional<BluetoothUUID> fromString(std::string_view text);

    explicit BluetoothUUID(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

    const Bytes& bytes() const { return m_bytes; }
    // The full form in upper case.
    std::string string() const;
    std::string description() const { return string(); }

    auto operator<=>(const BluetoothUUID&) const = default;

private:
    Bytes m_bytes;
};

}
