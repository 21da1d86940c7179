/*
 * Draws 128 random bits from a generator kept per thread, sets the version and variant bits and
 * prints them in groups.
 */
#include "platform/foundation/UUIDString.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace platform {

std::string randomUUIDString()
{
    thread_local std::mt19937_64 generator(std::random_device {}());
    std::uniform_int_distribution<std::uint64_t> distribution;
    std::uint64_t high = distribution(generator);
    std::uint64_t low = distribution(generator);
    high = (high & ~0xf000ull) | 0x4000ull;
    // Sets the top two bits to binary 10, so the fourth group starts with 8, 9, A or B: a drawn F
    // becomes B.
    low = (low & ~(0xcull << 60)) | (0x8ull << 60);
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xffff),
        static_cast<unsigned>(high & 0xffff), static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffull));
    return text;
}

} // namespace platform
