#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Walks the object graph of a binary plist ("bplist00") before libplist parses it, because
// libplist 2.2 recurses without bound, slows down quadratically with depth and copies shared
// objects: a small file could otherwise exhaust the stack, take minutes or expand exponentially.
// Checks the trailer and offset table, every reference, nesting depth, cycles and the number of
// values the parse would produce. Used by PropertyList; thread-safe (no state).
class BinaryPlistScanner {
public:
    // Answers nullopt when the graph is safe to hand to libplist, else the reason it is not.
    static std::optional<std::string> check(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit);
};

} // namespace platform
