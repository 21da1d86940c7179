#include "platform/foundation/BinaryPlistWriter.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr uint8_t arrayMarker = 0xA0;
constexpr uint8_t dictionaryMarker = 0xD0;

struct Unwritable {
    const char* reason;
};

size_t byteCountFor(uint64_t value)
{
    return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
}

void appendBigEndian(std::string& bytes, uint64_t value, size_t size)
{
    for (size_t index = size; index-- > 0;)
        bytes.push_back(static_cast<char>(value >> (8 * index)));
}

void appendBigEndian(std::vector<uint8_t>& bytes, uint64_t value, size_t size)
{
    for (size_t index = size; index-- > 0;)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

// An integer object in the fewest bytes: 1, 2 or 4 unsigned bytes, 8 signed bytes, or 16 bytes for
// an unsigned value beyond the signed range.
void appendInteger(std::string& bytes, uint64_t value, bool isUnsigned)
{
    if (isUnsigned && value > static_cast<uint64_t>(INT64_MAX)) {
        bytes.push_back(static_cast<char>(0x14));
        appendBigEndian(bytes, 0, 8);
        appendBigEndian(bytes, value, 8);
        return;
    }
    size_t size = static_cast<int64_t>(value) < 0 ? 8 : byteCountFor(value);
    bytes.push_back(static_cast<char>(0x10 | std::countr_zero(size)));
    appendBigEndian(bytes, value, size);
}

template <typename Bytes>
void appendMarker(Bytes& bytes, uint8_t type, uint64_t count)
{
    if (count < 0xF) {
        bytes.push_back(static_cast<typename Bytes::value_type>(type | count));
        return;
    }
    bytes.push_back(static_cast<typename Bytes::value_type>(type | 0xF));
    size_t size = byteCountFor(count);
    bytes.push_back(static_cast<typename Bytes::value_type>(0x10 | std::countr_zero(size)));
    appendBigEndian(bytes, count, size);
}

void appendDouble(std::string& bytes, uint8_t marker, double value)
{
    bytes.push_back(static_cast<char>(marker));
    appendBigEndian(bytes, std::bit_cast<uint64_t>(value), 8);
}

size_t markerSize(uint64_t count)
{
    return count < 0xF ? 1 : 2 + byteCountFor(count);
}

// The UTF-16 code units of text that isWritableText accepted.
std::u16string utf16(std::string_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        auto lead = static_cast<unsigned char>(text[index]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t continuation = 1; continuation < length; ++continuation)
            point = (point << 6) | (static_cast<unsigned char>(text[index + continuation]) & 0x3F);
        index += length;
        if (point < 0x10000) {
            units.push_back(static_cast<char16_t>(point));
        } else {
            point -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 | (point >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 | (point & 0x3FF)));
        }
    }
    return units;
}

} // namespace

bool BinaryPlistWriter::isWritableText(std::string_view text)
{
    size_t index = 0;
    while (index < text.size()) {
        auto lead = static_cast<unsigned char>(text[index]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (lead == 0 || length == 0 || (length > 1 && lead < 0xC2) || index + length > text.size())
            return false;
        for (size_t continuation = 1; continuation < length; ++continuation) {
            if ((static_cast<unsigned char>(text[index + continuation]) >> 6) != 0x2)
                return false;
        }
        index += length;
    }
    return true;
}

bool BinaryPlistWriter::isWritableDate(double seconds)
{
    return std::isfinite(seconds) && seconds > INT32_MIN && seconds < INT32_MAX;
}

std::optional<std::vector<uint8_t>> BinaryPlistWriter::write(const Value& value, size_t depthLimit, std::string* failureReason)
{
    BinaryPlistWriter writer(depthLimit);
    try {
        writer.add(value, 0);
    } catch (const Unwritable& error) {
        if (failureReason)
            *failureReason = error.reason;
        return std::nullopt;
    }
    return writer.finish();
}

BinaryPlistWriter::BinaryPlistWriter(size_t depthLimit)
    : m_depthLimit(depthLimit)
    , m_integers(sharedIntegerLimit, notShared)
{
    m_strings.reserve(64);
}

uint64_t BinaryPlistWriter::add(const Value& value, size_t depth)
{
    if (depth > m_depthLimit)
        throw Unwritable { "property list is nested too deeply" };
    const size_t start = m_scalars.size();
    switch (value.type()) {
    case Value::Type::none:
        throw Unwritable { "a property list cannot hold a none value" };
    case Value::Type::string:
        return addString(*value.stringValue());
    case Value::Type::integer:
        return addInteger(static_cast<uint64_t>(*value.integerValue()), false);
    case Value::Type::unsignedInteger:
        return addInteger(*value.unsignedValue(), true);
    case Value::Type::uid:
        return addUID(*value.uidValue());
    case Value::Type::real:
        appendDouble(m_scalars, 0x23, *value.realValue());
        break;
    case Value::Type::boolean:
        m_scalars.push_back(*value.boolValue() ? 0x09 : 0x08);
        break;
    case Value::Type::data: {
        const Value::Data& data = *value.dataValue();
        appendMarker(m_scalars, 0x40, data.size());
        m_scalars.append(reinterpret_cast<const char*>(data.data()), data.size());
        break;
    }
    case Value::Type::date:
        if (!isWritableDate(*value.dateValue()))
            throw Unwritable { "date is outside the range a property list can store" };
        appendDouble(m_scalars, 0x33, *value.dateValue());
        break;
    case Value::Type::array:
    case Value::Type::dictionary:
        return addContainer(value, depth);
    }
    return addObject(start);
}

// The scalar just encoded at the end of m_scalars, from `encodedStart`.
uint64_t BinaryPlistWriter::addObject(size_t encodedStart)
{
    m_objects.push_back({ 0, encodedStart, m_scalars.size() });
    return m_objects.size() - 1;
}

uint64_t BinaryPlistWriter::addInteger(uint64_t bits, bool isUnsigned)
{
    uint64_t* shared = bits < sharedIntegerLimit ? &m_integers[bits] : nullptr;
    if (shared && *shared != notShared)
        return *shared;
    size_t start = m_scalars.size();
    appendInteger(m_scalars, bits, isUnsigned);
    uint64_t index = addObject(start);
    if (shared)
        *shared = index;
    return index;
}

uint64_t BinaryPlistWriter::addUID(uint64_t uid)
{
    if (uid < sharedUIDLimit && uid >= m_uids.size())
        m_uids.resize(std::max<size_t>(uid + 1, 2 * m_uids.size()), notShared);
    if (uid < sharedUIDLimit && m_uids[uid] != notShared)
        return m_uids[uid];
    size_t start = m_scalars.size();
    size_t size = byteCountFor(uid);
    m_scalars.push_back(static_cast<char>(0x80 | (size - 1)));
    appendBigEndian(m_scalars, uid, size);
    uint64_t index = addObject(start);
    if (uid < sharedUIDLimit)
        m_uids[uid] = index;
    return index;
}

uint64_t BinaryPlistWriter::addString(std::string_view text)
{
    auto [shared, isNew] = m_strings.try_emplace(text, m_objects.size());
    if (!isNew)
        return shared->second;
    if (!isWritableText(text))
        throw Unwritable { "text is not valid UTF-8 or holds a NUL character" };
    size_t start = m_scalars.size();
    bool isASCII = std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
    if (isASCII) {
        appendMarker(m_scalars, 0x50, text.size());
        m_scalars.append(text);
    } else {
        std::u16string units = utf16(text);
        appendMarker(m_scalars, 0x60, units.size());
        for (char16_t unit : units)
            appendBigEndian(m_scalars, unit, 2);
    }
    return addObject(start);
}

uint64_t BinaryPlistWriter::addContainer(const Value& value, size_t depth)
{
    uint64_t index = m_objects.size();
    m_objects.push_back({});
    const size_t base = m_pendingReferences.size();
    uint8_t marker = arrayMarker;
    if (const Value::Array* array = value.arrayValue()) {
        for (const Value& item : *array) {
            uint64_t reference = add(item, depth + 1);
            m_pendingReferences.push_back(reference);
        }
        m_references.insert(m_references.end(), m_pendingReferences.begin() + ptrdiff_t(base), m_pendingReferences.end());
    } else {
        // Pairs of key and value here; written as every key, then every value.
        marker = dictionaryMarker;
        for (const auto& [key, item] : *value.dictionaryValue()) {
            uint64_t keyReference = addString(key);
            uint64_t itemReference = add(item, depth + 1);
            m_pendingReferences.push_back(keyReference);
            m_pendingReferences.push_back(itemReference);
        }
        for (size_t parity : { 0, 1 }) {
            for (size_t position = base + parity; position < m_pendingReferences.size(); position += 2)
                m_references.push_back(m_pendingReferences[position]);
        }
    }
    size_t count = m_pendingReferences.size() - base;
    m_pendingReferences.resize(base);
    m_objects[index] = { marker, m_references.size() - count, m_references.size() };
    return index;
}

std::vector<uint8_t> BinaryPlistWriter::finish() const
{
    const size_t referenceSize = byteCountFor(m_objects.size() - 1);
    auto sizeOf = [&](const Object& object) {
        if (!object.marker)
            return object.end - object.begin;
        size_t count = object.end - object.begin;
        return markerSize(object.marker == dictionaryMarker ? count / 2 : count) + count * referenceSize;
    };
    size_t tableOffset = 8;
    for (const Object& object : m_objects)
        tableOffset += sizeOf(object);
    const size_t offsetSize = byteCountFor(tableOffset);

    static constexpr std::string_view header = "bplist00";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.reserve(tableOffset + m_objects.size() * offsetSize + 32);
    std::vector<uint64_t> offsets;
    offsets.reserve(m_objects.size());
    for (const Object& object : m_objects) {
        offsets.push_back(bytes.size());
        if (!object.marker) {
            bytes.insert(bytes.end(), m_scalars.begin() + ptrdiff_t(object.begin), m_scalars.begin() + ptrdiff_t(object.end));
            continue;
        }
        size_t count = object.end - object.begin;
        appendMarker(bytes, object.marker, object.marker == dictionaryMarker ? count / 2 : count);
        for (size_t reference = object.begin; reference < object.end; ++reference)
            appendBigEndian(bytes, m_references[reference], referenceSize);
    }
    for (uint64_t offset : offsets)
        appendBigEndian(bytes, offset, offsetSize);
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back(static_cast<uint8_t>(offsetSize));
    bytes.push_back(static_cast<uint8_t>(referenceSize));
    appendBigEndian(bytes, m_objects.size(), 8);
    appendBigEndian(bytes, 0, 8);
    appendBigEndian(bytes, tableOffset, 8);
    return bytes;
}

} // namespace platform
