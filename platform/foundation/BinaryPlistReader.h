#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Reads a binary property list ("bplist00") straight into a Value, in one pass. The bytes are
// outside input: the trailer and offset table, every reference and every object's extent are
// checked as they are read; cycles, nesting deeper than depthLimit, trees of more than nodeLimit
// values once shared objects are counted at every place they appear, dictionary keys that are not
// strings, and strings and dates that no writer could store again (invalid UTF-8, NUL, dates that
// BinaryPlistWriter::isWritableDate refuses) are refused. An object referred to from several places is read once and
// shared (Values are immutable), so the work is bounded by the size of the file, not by the size of
// the tree it describes. Sets read as arrays, UTF-16 text is turned into UTF-8 (an unpaired
// surrogate becomes U+FFFD), duplicate keys keep the last value. Used by PropertyList; one reader
// serves one call, so the entry point is thread-safe.
class BinaryPlistReader {
public:
    // Where the parts of a list lie, from its trailer.
    struct Layout {
        size_t offsetSize = 0;
        size_t referenceSize = 0;
        uint64_t objectCount = 0;
        uint64_t root = 0;
        // Objects lie between the header and the offset table.
        uint64_t tableOffset = 0;
    };

    static std::optional<Value> read(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason = nullptr);
    // Makes every check that read() makes, without building the values: the layout when read()
    // would give a value.
    static std::optional<Layout> check(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason = nullptr);

private:
    struct Extent {
        uint64_t start;
        uint64_t count;
    };
    struct Slot {
        enum class State : uint8_t { unread, reading, read };
        Value value;
        // Values in the tree below and including this object, capped at the node limit plus one.
        uint64_t nodes = 1;
        // Levels of containers with elements below and including this object.
        uint32_t height = 0;
        State state = State::unread;
        bool isText = false;
    };

    BinaryPlistReader(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, bool buildsValues);
    void readTrailer();
    const Slot& object(uint64_t index, size_t level);
    void readObject(Slot&, uint64_t offset, size_t level);
    // A scalar, or none for a container.
    Value readScalar(uint64_t offset);
    void readContainer(Slot&, uint8_t type, uint64_t offset, size_t level);
    Extent extent(uint64_t offset, uint64_t unitSize) const;
    uint64_t bigEndian(uint64_t offset, size_t size) const;

    const std::span<const uint8_t> m_bytes;
    const size_t m_depthLimit;
    const size_t m_nodeLimit;
    const bool m_buildsValues;
    Layout m_layout;
    std::vector<Slot> m_slots;
};

} // namespace platform
