/*
 * Collects values as numbered objects, then lays them out as a binary property list in one buffer.
 * Scalars are encoded at once into m_scalars, while containers gather the indexes of their
 * elements in m_pendingReferences and move them to m_references when they close; an entry of
 * m_objects marks a range in one of the two. Small integers, small uids and strings that were
 * added before are referred to again instead of being stored twice. A failure is remembered, turns
 * later additions into no-ops and is reported by finish(). The first object added has index 0 and
 * becomes the root, and each begin call needs its endContainer().
 */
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

// Only the widths 1, 2, 4 and 8 are used, so that a width can be written as a power of two: 255
// takes 1 byte, 256 takes 2, and 65536 takes 4.
size_t byteCountFor(uint64_t value)
{
    return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
}

// Returns the position after the last byte written, which lets calls be chained.
uint8_t* putBigEndian(uint8_t* bytes, uint64_t value, size_t size)
{
    for (size_t index = size; index-- > 0;)
        *bytes++ = static_cast<uint8_t>(value >> (8 * index));
    return bytes;
}

// Counts below 15 share the marker byte. From 15 on the low nibble is 0xF and the count follows as
// an integer object: type 0x50 with count 300 gives 5F 11 01 2C. markerSize() must agree with this
// byte for byte, since finish() sizes its buffer by it.
uint8_t* putMarker(uint8_t* bytes, uint8_t type, uint64_t count)
{
    if (count < 0xF) {
        *bytes++ = static_cast<uint8_t>(type | count);
        return bytes;
    }
    *bytes++ = static_cast<uint8_t>(type | 0xF);
    size_t size = byteCountFor(count);
    *bytes++ = static_cast<uint8_t>(0x10 | std::countr_zero(size));
    return putBigEndian(bytes, count, size);
}

// The string forms put into a buffer of the longest encoding (a marker with an 8-byte count).
void appendBigEndian(std::string& bytes, uint64_t value, size_t size)
{
    uint8_t buffer[8];
    bytes.append(reinterpret_cast<const char*>(buffer), putBigEndian(buffer, value, size) - buffer);
}

void appendMarker(std::string& bytes, uint8_t type, uint64_t count)
{
    // Two marker bytes and a count of at most 8 bytes.
    uint8_t buffer[10];
    bytes.append(reinterpret_cast<const char*>(buffer), putMarker(buffer, type, count) - buffer);
}

// An integer object in the fewest bytes: 1, 2 or 4 unsigned bytes, 8 signed bytes, or 16 bytes for
// an unsigned value beyond the signed range.
void appendInteger(std::string& bytes, uint64_t value, bool isUnsigned)
{
    // Eight bytes would be read as a negative number, so the value becomes the lower half of a
    // 16-byte integer whose upper half is zero.
    if (isUnsigned && value > static_cast<uint64_t>(INT64_MAX)) {
        bytes.push_back(static_cast<char>(0x14));
        appendBigEndian(bytes, 0, 8);
        appendBigEndian(bytes, value, 8);
        return;
    }
    // Shorter widths are read as unsigned, so a negative number needs all 8 bytes: 200 becomes 10
    // C8, while -1 becomes 13 followed by eight FF bytes.
    size_t size = static_cast<int64_t>(value) < 0 ? 8 : byteCountFor(value);
    bytes.push_back(static_cast<char>(0x10 | std::countr_zero(size)));
    appendBigEndian(bytes, value, size);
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
    // UTF-16 never needs more units than UTF-8 needs bytes, so this is enough.
    units.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        auto lead = static_cast<unsigned char>(text[index]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths of 2, 3
        // or 4.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t continuation = 1; continuation < length; ++continuation)
            point = (point << 6) | (static_cast<unsigned char>(text[index + continuation]) & 0x3F);
        index += length;
        if (point < 0x10000) {
            units.push_back(static_cast<char16_t>(point));
        } else {
            // A point beyond 16 bits becomes a surrogate pair. U+1F600 leaves 0xF600, whose upper
            // bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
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
        // Length 0 stands for a byte that cannot lead a sequence, such as a stray continuation
        // byte. C0 and C1 are refused because they would spell an ASCII character in two bytes.
        // The last test keeps the loop below, and later utf16(), from reading past the end.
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
    // Both bounds are exclusive, and NaN and the infinities are refused.
    return std::isfinite(seconds) && seconds > INT32_MIN && seconds < INT32_MAX;
}

std::optional<std::vector<uint8_t>> BinaryPlistWriter::write(const Value& value, size_t depthLimit, std::string* failureReason)
{
    BinaryPlistWriter writer(depthLimit);
    // The result of add() needs no test here, since finish() reports a failure that it recorded.
    writer.add(value);
    return writer.finish(0, failureReason);
}

BinaryPlistWriter::BinaryPlistWriter(size_t depthLimit)
    : m_depthLimit(depthLimit)
{
    // Room for a small list (a frame, a settings file) without growing step by step.
    m_objects.reserve(256);
    m_references.reserve(512);
    m_scalars.reserve(4096);
    m_pendingReferences.reserve(64);
    // Index 0 is a real object, so an unused slot needs a mark of its own.
    std::fill(std::begin(m_integers), std::end(m_integers), notShared);
}

bool BinaryPlistWriter::admit()
{
    if (m_failure)
        return false;
    // With a limit of 2, a third nested container can still be opened, but the first thing put
    // into it fails. An empty container may therefore sit one level below the limit.
    if (m_open.size() > m_depthLimit) {
        fail("property list is nested too deeply");
        return false;
    }
    return true;
}

void BinaryPlistWriter::fail(const char* reason)
{
    // The first reason is kept, because later ones may only follow from it. Just the pointer is
    // stored, so the text must outlive the writer; the callers here pass literals.
    if (!m_failure)
        m_failure = reason;
}

// The object at `index` is the next element of the innermost open container.
void BinaryPlistWriter::place(uint64_t index)
{
    // Without an open container the object is a top-level one, and no reference leads to it.
    if (!m_open.empty())
        m_pendingReferences.push_back(index);
}

void BinaryPlistWriter::add(const Value& value)
{
    // Testing before the switch also ends the recursion: once the limit is passed or something has
    // failed, nested values return here without being walked.
    if (!admit())
        return;
    switch (value.type()) {
    case Value::Type::none:
        return fail("a property list cannot hold a none value");
    case Value::Type::string:
        return addString(*value.stringValue());
    case Value::Type::integer:
        return addInteger(static_cast<uint64_t>(*value.integerValue()), false);
    case Value::Type::unsignedInteger:
        return addInteger(*value.unsignedValue(), true);
    case Value::Type::uid:
        return addUID(*value.uidValue());
    case Value::Type::real:
        return addReal(*value.realValue());
    case Value::Type::boolean:
        return addBoolean(*value.boolValue());
    case Value::Type::data:
        return addData(*value.dataValue());
    case Value::Type::date:
        return addDate(*value.dateValue());
    case Value::Type::array:
        beginArray();
        for (const Value& item : *value.arrayValue())
            add(item);
        return endContainer();
    case Value::Type::dictionary:
        beginDictionary();
        for (const auto& [key, item] : *value.dictionaryValue()) {
            // Key and value must alternate, since endContainer() tells them apart by position.
            addString(key);
            add(item);
        }
        return endContainer();
    }
}

// The scalar just encoded at the end of m_scalars, from `encodedStart`.
void BinaryPlistWriter::addScalar(size_t encodedStart)
{
    // Marker 0 says that the range lies in m_scalars and is already encoded; other markers are
    // containers with a range in m_references.
    m_objects.push_back({ 0, encodedStart, m_scalars.size() });
    place(m_objects.size() - 1);
}

void BinaryPlistWriter::addInteger(int64_t value)
{
    addInteger(static_cast<uint64_t>(value), false);
}

void BinaryPlistWriter::addUnsigned(uint64_t value)
{
    addInteger(value, true);
}

void BinaryPlistWriter::addInteger(uint64_t bits, bool isUnsigned)
{
    if (!admit())
        return;
    // A number below the limit has the same encoding whether signed or unsigned, so both share one
    // slot. Negative numbers arrive as huge bit patterns and are not shared.
    uint64_t* shared = bits < sharedIntegerLimit ? &m_integers[bits] : nullptr;
    if (shared && *shared != notShared)
        return place(*shared);
    // This is the index that addScalar() is about to give the object, so no other object may be
    // added in between.
    if (shared)
        *shared = m_objects.size();
    size_t start = m_scalars.size();
    appendInteger(m_scalars, bits, isUnsigned);
    addScalar(start);
}

void BinaryPlistWriter::addReal(double value)
{
    if (!admit())
        return;
    size_t start = m_scalars.size();
    // The low nibble 3 means 2^3 = 8 bytes, here and in the date marker 0x33.
    appendDouble(m_scalars, 0x23, value);
    addScalar(start);
}

void BinaryPlistWriter::addBoolean(bool value)
{
    if (!admit())
        return;
    size_t start = m_scalars.size();
    m_scalars.push_back(value ? 0x09 : 0x08);
    addScalar(start);
}

void BinaryPlistWriter::addData(std::span<const uint8_t> data)
{
    if (!admit())
        return;
    size_t start = m_scalars.size();
    appendMarker(m_scalars, 0x40, data.size());
    m_scalars.append(reinterpret_cast<const char*>(data.data()), data.size());
    addScalar(start);
}

void BinaryPlistWriter::addDate(double seconds)
{
    if (!admit())
        return;
    if (!isWritableDate(seconds))
        return fail("date is outside the range a property list can store");
    size_t start = m_scalars.size();
    appendDouble(m_scalars, 0x33, seconds);
    addScalar(start);
}

void BinaryPlistWriter::addUID(uint64_t uid)
{
    if (!admit())
        return;
    // The table grows on demand and at least doubles, so rising uids do not resize it each time:
    // from empty, uid 5 makes 6 slots and uid 6 then makes 12.
    if (uid < sharedUIDLimit && uid >= m_uids.size())
        m_uids.resize(std::max<size_t>(uid + 1, 2 * m_uids.size()), notShared);
    if (uid < sharedUIDLimit && m_uids[uid] != notShared)
        return place(m_uids[uid]);
    if (uid < sharedUIDLimit)
        m_uids[uid] = m_objects.size();
    size_t start = m_scalars.size();
    size_t size = byteCountFor(uid);
    // The low nibble holds the width less one: uid 300 becomes 81 01 2C.
    m_scalars.push_back(static_cast<char>(0x80 | (size - 1)));
    appendBigEndian(m_scalars, uid, size);
    addScalar(start);
}

void BinaryPlistWriter::addString(std::string_view text)
{
    if (!admit())
        return;
    // The index is handed over before the object exists, so nothing may be added to m_objects
    // until addScalar() below. If the text is then refused, the entry points to no object, which
    // does no harm: the failure blocks later additions and finish() gives no bytes.
    auto [shared, isNew] = m_strings.tryEmplace(text, m_objects.size(), [&] { return m_texts.copy(text); });
    if (!isNew)
        return place(shared);
    if (!isWritableText(text))
        return fail("text is not valid UTF-8 or holds a NUL character");
    size_t start = m_scalars.size();
    // ASCII text is stored by the byte and counted in bytes. Other text is stored as UTF-16 and
    // counted in code units, so "é", two bytes in UTF-8, becomes 61 00 E9.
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
    addScalar(start);
}

void BinaryPlistWriter::beginArray()
{
    beginContainer(arrayMarker);
}

void BinaryPlistWriter::beginDictionary()
{
    beginContainer(dictionaryMarker);
}

void BinaryPlistWriter::beginContainer(uint8_t marker)
{
    // A container past the limit, or after a failure, is still opened, so that its endContainer
    // pairs with it.
    const bool admitted = admit();
    uint64_t index = m_objects.size();
    // The slot is taken before the elements are added, which gives an outermost container index 0.
    // Its range is filled in by endContainer().
    m_objects.push_back({ marker, 0, 0 });
    if (admitted)
        place(index);
    // The base is taken after place(), so the container's own reference stays with its parent and
    // only its elements lie from the base on.
    m_open.push_back({ index, m_pendingReferences.size(), marker });
}

void BinaryPlistWriter::endContainer()
{
    // Needs an open container, as nothing tests for one. The entry is copied because it is removed
    // at once.
    const Open open = m_open.back();
    m_open.pop_back();
    if (open.marker == arrayMarker) {
        m_references.insert(m_references.end(), m_pendingReferences.begin() + ptrdiff_t(open.base), m_pendingReferences.end());
    } else {
        // Pairs of key and value here; written as every key, then every value.
        for (size_t parity : { 0, 1 }) {
            // Pending k1 v1 k2 v2 is written as k1 k2 v1 v2: the first pass takes the even
            // positions from the base, the second the odd ones.
            for (size_t position = open.base + parity; position < m_pendingReferences.size(); position += 2)
                m_references.push_back(m_pendingReferences[position]);
        }
    }
    size_t count = m_pendingReferences.size() - open.base;
    // The references that remain belong to the enclosing containers.
    m_pendingReferences.resize(open.base);
    // Nested containers closed earlier and appended theirs first, so this container's references
    // are the last `count` in m_references.
    m_objects[open.index] = { open.marker, m_references.size() - count, m_references.size() };
}

std::optional<std::vector<uint8_t>> BinaryPlistWriter::finish(size_t prefixSize, std::string* failureReason) const
{
    if (m_failure || m_objects.empty()) {
        if (failureReason)
            *failureReason = m_failure ? m_failure : "a property list needs a value";
        return std::nullopt;
    }
    // The largest index decides the width: 256 objects still fit 1-byte references, 257 need 2.
    const size_t referenceSize = byteCountFor(m_objects.size() - 1);
    // Must give exactly the bytes that the loop below writes, or objects would run into the offset
    // table. A dictionary's marker counts pairs, while its range holds two references for each.
    auto sizeOf = [&](const Object& object) {
        if (!object.marker)
            return object.end - object.begin;
        size_t count = object.end - object.begin;
        return markerSize(object.marker == dictionaryMarker ? count / 2 : count) + count * referenceSize;
    };
    size_t tableOffset = 8;
    for (const Object& object : m_objects)
        tableOffset += sizeOf(object);
    // The table starts after the last object, so a width that holds its offset holds every
    // object's offset as well.
    const size_t offsetSize = byteCountFor(tableOffset);

    static constexpr std::string_view header = "bplist00";
    // The prefix is left zeroed for the caller. A single boolean gives 8 header bytes, 1 object
    // byte, 1 table byte and the 32-byte trailer, 42 in all.
    std::vector<uint8_t> bytes(prefixSize + tableOffset + m_objects.size() * offsetSize + 32);
    uint8_t* const start = bytes.data() + prefixSize;
    uint8_t* offsets = start + tableOffset;
    uint8_t* cursor = std::copy(header.begin(), header.end(), start);
    // Objects and their table entries are written side by side in index order. Offsets count from
    // `start` and not from the buffer, so the list can be read on its own once the prefix is cut
    // off.
    for (const Object& object : m_objects) {
        offsets = putBigEndian(offsets, uint64_t(cursor - start), offsetSize);
        if (!object.marker) {
            cursor = std::copy(m_scalars.begin() + ptrdiff_t(object.begin), m_scalars.begin() + ptrdiff_t(object.end), cursor);
            continue;
        }
        size_t count = object.end - object.begin;
        cursor = putMarker(cursor, object.marker, object.marker == dictionaryMarker ? count / 2 : count);
        for (size_t reference = object.begin; reference < object.end; ++reference)
            cursor = putBigEndian(cursor, m_references[reference], referenceSize);
    }
    // `offsets` has reached the end of the table, where the trailer begins. Its first 6 bytes stay
    // zero.
    uint8_t* trailer = offsets + 6;
    *trailer++ = static_cast<uint8_t>(offsetSize);
    *trailer++ = static_cast<uint8_t>(referenceSize);
    trailer = putBigEndian(trailer, m_objects.size(), 8);
    // The root is object 0, the first one added.
    trailer = putBigEndian(trailer, 0, 8);
    putBigEndian(trailer, tableOffset, 8);
    return bytes;
}

} // namespace platform
