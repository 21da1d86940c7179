#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// The unsigned number in the `size` (at most 8) bytes at `bytes`, most significant first, as
// binary property lists store numbers, lengths and references.
inline uint64_t readBigEndian(const uint8_t* bytes, size_t size)
{
    switch (size) {
    case 1:
        return bytes[0];
    case 2:
        return uint64_t(bytes[0]) << 8 | bytes[1];
    case 4: {
        uint32_t value;
        std::memcpy(&value, bytes, 4);
        return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
    }
    case 8: {
        uint64_t value;
        std::memcpy(&value, bytes, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(value) : value;
    }
    default: {
        uint64_t value = 0;
        for (size_t index = 0; index < size; ++index)
            value = (value << 8) | bytes[index];
        return value;
    }
    }
}

} // namespace platform
