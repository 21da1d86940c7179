#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Reads a binary property list ("bplist00") straight into a Value. The bytes are outside input:
// BinaryPlistScanner first checks the whole object graph (trailer, offsets, references, cycles,
// nesting deeper than depthLimit, more than nodeLimit values once shared objects are counted at
// every place, dictionary keys that are not strings), then every scalar is bounds-checked as it is
// read. An object referred to from several places is read once and shared (Values are immutable).
// Sets read as arrays, UTF-16 text is turned into UTF-8 (an unpaired surrogate becomes U+FFFD),
// duplicate keys keep the last value. Used by PropertyList; one reader serves one call, so the
// entry point is thread-safe.
class BinaryPlistReader {
public:
    static std::optional<Value> read(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason = nullptr);

private:
    struct Extent {
        uint64_t start;
        uint64_t count;
    };

    explicit BinaryPlistReader(std::span<const uint8_t> bytes);
    const Value& object(uint64_t index);
    Value readObject(uint64_t offset);
    Extent extent(uint64_t offset, uint64_t unitSize) const;
    uint64_t bigEndian(uint64_t offset, size_t size) const;
    Value readContainer(uint8_t type, uint64_t offset);

    std::span<const uint8_t> m_bytes;
    size_t m_offsetSize;
    size_t m_referenceSize;
    uint64_t m_objectCount;
    uint64_t m_root;
    uint64_t m_tableOffset;
    // Objects lie between the header and the offset table.
    uint64_t m_objectsEnd;
    std::vector<Value> m_values;
};

} // namespace platform
