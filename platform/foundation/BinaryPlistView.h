#pragma once

#include "platform/foundation/BigEndian.h"
#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A binary property list read where it lies: objects are found through the offset table when
// asked for, nothing is built. open() first makes every check that BinaryPlistReader makes, so a
// view exists only for bytes that read() accepts, and every accessor then answers as the Value
// that read() would build answers (types, integer widths, duplicate keys keep the last value).
//
//   auto view = BinaryPlistView::open(bytes, plistDepthLimit, plistNodeLimit, &reason);
//   if (auto kind = view->find(view->root(), "kind"); kind && view->integerValue(*kind)) ...
//
// The view refers to the bytes, which must outlive it. Immutable; usable from any thread.
class BinaryPlistView {
public:
    // An object of the list, by its index in the offset table.
    using Object = uint64_t;

    static std::optional<BinaryPlistView> open(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason = nullptr);

    Object root() const { return m_layout.root; }
    // The type of the Value that read() builds for the object (sets are arrays).
    Value::Type type(Object) const;

    // As Value's accessors of the same names answer.
    std::optional<int64_t> integerValue(Object) const;
    std::optional<uint64_t> unsignedValue(Object) const;
    std::optional<double> realValue(Object) const;
    std::optional<bool> boolValue(Object) const;
    std::optional<uint64_t> uidValue(Object) const;
    // The text of a string object (nullopt for others).
    std::optional<std::string> text(Object) const;
    bool isText(Object object, std::string_view text) const;

    // Elements of an array, entries of a dictionary; 0 for other objects.
    size_t count(Object) const;
    // The element at `index` < count() of an array.
    Object element(Object array, size_t index) const;
    // The value under `key` in a dictionary (the last one when a key repeats).
    std::optional<Object> find(Object dictionary, std::string_view key) const;

    // The object as the Value that read() builds.
    Value value(Object) const;

private:
    struct Extent {
        uint64_t start;
        uint64_t count;
    };

    BinaryPlistView(std::span<const uint8_t> bytes, BinaryPlistReader::Layout layout);
    // Every offset, extent and reference was checked by open(); objects that the root does not
    // reach are never asked for, since every object is found through the root.
    uint64_t bigEndian(uint64_t offset, size_t size) const { return readBigEndian(m_bytes.data() + offset, size); }
    uint64_t offset(Object object) const { return bigEndian(m_layout.tableOffset + object * m_layout.offsetSize, m_layout.offsetSize); }
    uint8_t marker(Object object) const { return m_bytes[offset(object)]; }
    Extent extent(uint64_t offset) const
    {
        const uint64_t count = m_bytes[offset] & 0xF;
        if (count != 0xF)
            return { offset + 1, count };
        const size_t size = size_t(1) << (m_bytes[offset + 1] & 0xF);
        return { offset + 2 + size, bigEndian(offset + 2, size) };
    }
    Object reference(uint64_t start, uint64_t position) const { return bigEndian(start + position * m_layout.referenceSize, m_layout.referenceSize); }

    std::span<const uint8_t> m_bytes;
    BinaryPlistReader::Layout m_layout;
};

} // namespace platform
