/*
 * Answers questions about single objects of a binary property list by decoding their bytes on each
 * call. An accessor looks up the object's offset, takes the kind from the high nibble of the
 * marker byte there, and reads the payload behind it; a kind that does not match gives nullopt,
 * false or 0. Bounds are not tested again here, because open() lets a view come into being only
 * after BinaryPlistReader::check has accepted the bytes. value() builds a whole subtree from the
 * same accessors.
 */
#include "platform/foundation/BinaryPlistView.h"

#include "platform/foundation/UTF8.h"

#include <bit>
#include <climits>

namespace platform {

std::optional<BinaryPlistView> BinaryPlistView::open(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason)
{
    std::optional<BinaryPlistReader::Layout> layout = BinaryPlistReader::check(bytes, depthLimit, nodeLimit, failureReason);
    if (!layout)
        return std::nullopt;
    return BinaryPlistView(bytes, *layout);
}

BinaryPlistView::BinaryPlistView(std::span<const uint8_t> bytes, BinaryPlistReader::Layout layout)
    : m_bytes(bytes)
    , m_layout(layout)
{
}

Value::Type BinaryPlistView::type(Object object) const
{
    const uint64_t at = offset(object);
    switch (m_bytes[at] >> 4) {
    case 0x0:
        return Value::Type::boolean;
    // The low nibble is the base-2 logarithm of the width, so 4 means 16 bytes. The lower half
    // starts at at + 9, after the marker and the 8 upper bytes.
    case 0x1:
        // 16-byte integers beyond the signed range are unsigned.
        return (m_bytes[at] & 0xF) == 4 && bigEndian(at + 9, 8) > static_cast<uint64_t>(INT64_MAX) ? Value::Type::unsignedInteger : Value::Type::integer;
    case 0x2:
        return Value::Type::real;
    case 0x3:
        return Value::Type::date;
    case 0x4:
        return Value::Type::data;
    case 0x5:
    case 0x6:
        return Value::Type::string;
    case 0x8:
        return Value::Type::uid;
    case 0xD:
        return Value::Type::dictionary;
    // Arrays (0xA) and sets (0xC) end up here.
    default:
        return Value::Type::array;
    }
}

std::optional<int64_t> BinaryPlistView::integerValue(Object object) const
{
    const uint64_t at = offset(object);
    if (m_bytes[at] >> 4 != 0x1)
        return std::nullopt;
    const size_t size = size_t(1) << (m_bytes[at] & 0xF);
    // Widths of 1, 2 and 4 bytes are unsigned and only 8 bytes can carry a sign: the bytes 10 FF
    // mean 255, not -1.
    if (size < 16)
        return static_cast<int64_t>(bigEndian(at + 1, size));
    uint64_t bits = bigEndian(at + 9, 8);
    return bits > static_cast<uint64_t>(INT64_MAX) ? std::nullopt : std::optional<int64_t>(static_cast<int64_t>(bits));
}

std::optional<uint64_t> BinaryPlistView::unsignedValue(Object object) const
{
    const uint64_t at = offset(object);
    if (m_bytes[at] >> 4 != 0x1)
        return std::nullopt;
    const size_t size = size_t(1) << (m_bytes[at] & 0xF);
    if (size == 16)
        return bigEndian(at + 9, 8);
    // Only an 8-byte integer can turn out negative here, and it has no unsigned form.
    auto signedValue = static_cast<int64_t>(bigEndian(at + 1, size));
    return signedValue < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(signedValue));
}

std::optional<double> BinaryPlistView::realValue(Object object) const
{
    const uint64_t at = offset(object);
    switch (m_bytes[at] >> 4) {
    case 0x1:
        if (auto integer = integerValue(object))
            return static_cast<double>(*integer);
        // integerValue() fails on an integer only when it has 16 bytes and lies beyond the signed
        // range, which is the case unsignedValue() answers, so the dereference holds.
        return static_cast<double>(*unsignedValue(object));
    case 0x2:
        if ((m_bytes[at] & 0xF) == 2)
            return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bigEndian(at + 1, 4))));
        return std::bit_cast<double>(bigEndian(at + 1, 8));
    default:
        return std::nullopt;
    }
}

std::optional<bool> BinaryPlistView::boolValue(Object object) const
{
    const uint8_t byte = marker(object);
    return byte >> 4 == 0x0 ? std::optional<bool>(byte == 0x09) : std::nullopt;
}

std::optional<uint64_t> BinaryPlistView::uidValue(Object object) const
{
    const uint64_t at = offset(object);
    if (m_bytes[at] >> 4 != 0x8)
        return std::nullopt;
    // A uid stores its width less one in the low nibble: 80 is followed by 1 byte, 83 by 4.
    return bigEndian(at + 1, size_t(m_bytes[at] & 0xF) + 1);
}

std::optional<std::string> BinaryPlistView::text(Object object) const
{
    const uint64_t at = offset(object);
    const uint8_t kind = m_bytes[at] >> 4;
    if (kind != 0x5 && kind != 0x6)
        return std::nullopt;
    // The count is in bytes for kind 0x5 but in 2-byte code units for kind 0x6.
    Extent text = extent(at);
    const uint8_t* start = m_bytes.data() + text.start;
    if (kind == 0x5)
        return std::string(reinterpret_cast<const char*>(start), text.count);
    return utf8FromBigEndianUTF16(start, text.count);
}

bool BinaryPlistView::isText(Object object, std::string_view expected) const
{
    const uint64_t at = offset(object);
    // Single-byte text is compared where it lies, which spares find() a string for each such key.
    // UTF-16 text has to be converted first.
    if (m_bytes[at] >> 4 == 0x5) {
        Extent text = extent(at);
        return std::string_view(reinterpret_cast<const char*>(m_bytes.data() + text.start), text.count) == expected;
    }
    std::optional<std::string> converted = text(object);
    return converted && *converted == expected;
}

size_t BinaryPlistView::count(Object object) const
{
    const uint64_t at = offset(object);
    const uint8_t kind = m_bytes[at] >> 4;
    // For a dictionary this is the number of pairs, half the number of its references.
    return kind == 0xA || kind == 0xC || kind == 0xD ? extent(at).count : 0;
}

// Neither the type nor the index is tested, so the caller must have an array and an index below
// count().
BinaryPlistView::Object BinaryPlistView::element(Object array, size_t index) const
{
    return reference(extent(offset(array)).start, index);
}

std::optional<BinaryPlistView::Object> BinaryPlistView::find(Object dictionary, std::string_view key) const
{
    const uint64_t at = offset(dictionary);
    if (m_bytes[at] >> 4 != 0xD)
        return std::nullopt;
    Extent entries = extent(at);
    // Going backwards makes the last of several equal keys win. All keys come before all values:
    // in a dictionary of 3 pairs, a match at index 1 has its value at position 4. Each call
    // searches linearly.
    for (uint64_t index = entries.count; index-- > 0;) {
        if (isText(reference(entries.start, index), key))
            return reference(entries.start, entries.count + index);
    }
    return std::nullopt;
}

// Recursion goes as deep as the containers nest. An object referred to from two places is built
// twice, so the work follows the size of the tree and not that of the file. The dereferences below
// hold because type() picks the accessor that matches the marker.
Value BinaryPlistView::value(Object object) const
{
    switch (type(object)) {
    case Value::Type::boolean:
        return Value(*boolValue(object));
    case Value::Type::integer:
        return Value(*integerValue(object));
    case Value::Type::unsignedInteger:
        return Value(*unsignedValue(object));
    case Value::Type::real:
        return Value(*realValue(object));
    case Value::Type::date:
        return Value::date(std::bit_cast<double>(bigEndian(offset(object) + 1, 8)));
    case Value::Type::data: {
        Extent data = extent(offset(object));
        const uint8_t* start = m_bytes.data() + data.start;
        return Value(Value::Data(start, start + data.count));
    }
    case Value::Type::string:
        return Value(*text(object));
    case Value::Type::uid:
        return Value::uid(*uidValue(object));
    case Value::Type::array: {
        Value::Array elements;
        elements.reserve(count(object));
        for (size_t index = 0; index < count(object); ++index)
            elements.push_back(value(element(object, index)));
        return Value(std::move(elements));
    }
    case Value::Type::dictionary: {
        Value::Dictionary entries;
        Extent pairs = extent(offset(object));
        // Assigning over an earlier entry keeps the last value of a repeated key, as find() does.
        for (uint64_t index = 0; index < pairs.count; ++index)
            entries.insert_or_assign(*text(reference(pairs.start, index)), value(reference(pairs.start, pairs.count + index)));
        return Value(std::move(entries));
    }
    case Value::Type::none:
        break;
    }
    return Value();
}

} // namespace platform
