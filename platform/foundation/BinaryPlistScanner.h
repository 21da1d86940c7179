#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

// Walks the object graph of a binary plist ("bplist00") before BinaryPlistReader reads it, so that
// the reader's recursion is bounded and a small file can neither exhaust the stack nor loop nor
// expand into a huge tree for whoever walks the result. Checks the trailer and offset table,
// every reference, nesting depth, cycles, dictionary keys (strings without NUL) and the number of
// values the tree holds once shared objects are counted at every place. Thread-safe (no state).
class BinaryPlistScanner {
public:
    // Answers nullopt when the graph is safe to read, else the reason it is not.
    static std::optional<std::string> check(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit);
};

} // namespace platform
