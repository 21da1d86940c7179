#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Writes a Value as a binary property list ("bplist00") in one pass over the tree, without
// building an intermediate document. Equal strings and keys, small integers and UIDs are
// written once and shared; containers are written in full at every place. ASCII text is stored as
// single bytes, other text as UTF-16. Used by PropertyList for the binary format; one writer
// serves one call, so the entry point is thread-safe.
class BinaryPlistWriter {
public:
    // The bytes; nullopt with a reason for a none value anywhere in the tree, text that
    // isWritableText refuses, a date that isWritableDate refuses or nesting deeper than depthLimit.
    static std::optional<std::vector<uint8_t>> write(const Value&, size_t depthLimit, std::string* failureReason = nullptr);

    // Valid UTF-8 without NUL characters: what a property list (in either format) can hold.
    static bool isWritableText(std::string_view);
    // Finite and within the range of 32-bit seconds, as every reader of the files can take it.
    static bool isWritableDate(double secondsSinceReferenceDate);

private:
    struct Object {
        uint8_t marker;
        // Scalars: their encoded bytes in m_scalars. Containers: their references in m_references.
        size_t begin;
        size_t end;
    };

    explicit BinaryPlistWriter(size_t depthLimit);
    uint64_t add(const Value&, size_t depth);
    uint64_t addObject(size_t encodedStart);
    uint64_t addInteger(uint64_t bits, bool isUnsigned);
    uint64_t addUID(uint64_t uid);
    uint64_t addString(std::string_view text);
    uint64_t addContainer(const Value&, size_t depth);
    std::vector<uint8_t> finish() const;

    const size_t m_depthLimit;
    std::vector<Object> m_objects;
    std::vector<uint64_t> m_references;
    std::string m_scalars;
    // The references of the containers being written, innermost last.
    std::vector<uint64_t> m_pendingReferences;
    // Shared scalars: texts (views of the strings of the tree being written), small integers and
    // the UIDs of keyed archives, which are small and dense; notShared where none is written yet.
    static constexpr uint64_t notShared = UINT64_MAX;
    static constexpr size_t sharedIntegerLimit = 256;
    static constexpr size_t sharedUIDLimit = 1 << 16;
    std::unordered_map<std::string_view, uint64_t> m_strings;
    std::vector<uint64_t> m_integers;
    std::vector<uint64_t> m_uids;
};

} // namespace platform
