/*
 * Reads a binary property list held in memory, either building its Value or only checking it. The
 * trailer must be read first: it gives the layout and sizes the slot table that every later step
 * relies on. From the root, object() finds an object through the offset table, readObject() sends
 * it to the scalar or container code, and containers call object() again for their elements. Each
 * object is decoded once and kept in its slot, which also carries the state, height and node count
 * used to refuse cycles, deep nesting and excessive size. Any failure is thrown as Unreadable and
 * becomes nullopt in read() or check().
 */
#include "platform/foundation/BinaryPlistReader.h"

#include "platform/foundation/BigEndian.h"
#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/UTF8.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace platform {

namespace {

// Neither an object nor the offset table may start within these first bytes.
constexpr size_t headerSize = 8;
constexpr size_t trailerSize = 32;

// Carries a failure out of any depth of recursion. The reason must be a string with static
// lifetime, because it is read after the stack has unwound.
struct Unreadable {
    const char* reason;
};

// Shared by the UTF-8 check and the UTF-16 scan, so reading and checking report the same reason.
constexpr const char* unwritableTextReason = "binary property list has a string that is not valid UTF-8 or holds a NUL character";

// A string or date that could not be written back would make every later write of a file that holds
// it fail, so it makes the whole property list unreadable.
void checkWritableText(std::string_view text)
{
    if (!BinaryPlistWriter::isWritableText(text))
        throw Unreadable { unwritableTextReason };
}

Value writableText(std::string text)
{
    checkWritableText(text);
    return Value(std::move(text));
}

Value writableDate(double seconds)
{
    if (!BinaryPlistWriter::isWritableDate(seconds))
        throw Unreadable { "binary property list has a date outside the range a property list can store" };
    return Value::date(seconds);
}


} // namespace

// object() returns a reference into the reader's own slots, so the root value is copied out before
// the reader is destroyed.
std::optional<Value> BinaryPlistReader::read(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason)
{
    BinaryPlistReader reader(bytes, depthLimit, nodeLimit, true);
    try {
        reader.readTrailer();
        return reader.object(reader.m_layout.root, 0).value;
    } catch (const Unreadable& error) {
        if (failureReason)
            *failureReason = error.reason;
        return std::nullopt;
    }
}

// Walks the same objects under the same limits as read() but leaves the slots' values unset, and
// returns the trailer's layout instead. Only objects that can be reached from the root are
// visited.
std::optional<BinaryPlistReader::Layout> BinaryPlistReader::check(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, std::string* failureReason)
{
    BinaryPlistReader reader(bytes, depthLimit, nodeLimit, false);
    try {
        reader.readTrailer();
        reader.object(reader.m_layout.root, 0);
        return reader.m_layout;
    } catch (const Unreadable& error) {
        if (failureReason)
            *failureReason = error.reason;
        return std::nullopt;
    }
}

BinaryPlistReader::BinaryPlistReader(std::span<const uint8_t> bytes, size_t depthLimit, size_t nodeLimit, bool buildsValues)
    : m_bytes(bytes)
    , m_depthLimit(depthLimit)
    , m_nodeLimit(nodeLimit)
    , m_buildsValues(buildsValues)
{
}

void BinaryPlistReader::readTrailer()
{
    // Needs at least 40 bytes; without this test the subtraction below could wrap around.
    if (m_bytes.size() < headerSize + trailerSize)
        throw Unreadable { "binary property list is truncated" };
    const uint64_t trailer = m_bytes.size() - trailerSize;
    m_layout.offsetSize = m_bytes[trailer + 6];
    m_layout.referenceSize = m_bytes[trailer + 7];
    m_layout.objectCount = bigEndian(trailer + 8, 8);
    m_layout.root = bigEndian(trailer + 16, 8);
    m_layout.tableOffset = bigEndian(trailer + 24, 8);
    // The lower bound keeps the division below from dividing by zero; the upper one is the most
    // readBigEndian can take.
    if (m_layout.offsetSize < 1 || m_layout.offsetSize > 8 || m_layout.referenceSize < 1 || m_layout.referenceSize > 8)
        throw Unreadable { "binary property list has an invalid trailer" };
    if (m_layout.objectCount == 0 || m_layout.root >= m_layout.objectCount)
        throw Unreadable { "binary property list has an invalid root object" };
    // Dividing the room avoids the overflow that multiplying a huge count could cause. With the
    // table at 100, the trailer at 110 and 2-byte offsets, at most 5 objects pass. The test
    // against the trailer must come before the subtraction.
    if (m_layout.tableOffset < headerSize || m_layout.tableOffset > trailer || m_layout.objectCount > (trailer - m_layout.tableOffset) / m_layout.offsetSize)
        throw Unreadable { "binary property list has an invalid offset table" };
    // The count is now bounded by the file's size. The slots are sized once, here, because the
    // recursion holds references to them.
    m_slots.resize(m_layout.objectCount);
}

// Does no bounds check; the caller must have shown that the bytes exist.
uint64_t BinaryPlistReader::bigEndian(uint64_t offset, size_t size) const
{
    return readBigEndian(m_bytes.data() + offset, size);
}

// The object at `index`, met at nesting `level` (the root is at 0).
const BinaryPlistReader::Slot& BinaryPlistReader::object(uint64_t index, size_t level)
{
    if (index >= m_layout.objectCount)
        throw Unreadable { "binary property list refers to a missing object" };
    Slot& slot = m_slots[index];
    switch (slot.state) {
    // Still being read means the object is its own ancestor on the current path.
    case Slot::State::reading:
        throw Unreadable { "binary property list contains a cycle" };
    // With a limit of 3, an object of height 2 first met at level 1 fits (1 + 2), but meeting it
    // again at level 2 is refused (2 + 2).
    case Slot::State::read:
        // A shared object is read where it is first met; elsewhere it may reach deeper.
        if (level + slot.height > m_depthLimit)
            throw Unreadable { "property list is nested too deeply" };
        return slot;
    case Slot::State::unread:
        break;
    }
    uint64_t offset = bigEndian(m_layout.tableOffset + index * m_layout.offsetSize, m_layout.offsetSize);
    // Objects must lie before the offset table, so the marker byte at this offset can be read, and
    // later subtractions from tableOffset cannot wrap.
    if (offset < headerSize || offset >= m_layout.tableOffset)
        throw Unreadable { "binary property list has an object outside the file" };
    // Must be set before descending, or a container that holds itself would recurse without end.
    slot.state = Slot::State::reading;
    readObject(slot, offset, level);
    slot.state = Slot::State::read;
    return slot;
}

// The start and element count of the object at `offset`, whose elements take `unitSize` bytes each.
BinaryPlistReader::Extent BinaryPlistReader::extent(uint64_t offset, uint64_t unitSize) const
{
    // The marker's low four bits hold the count, and 15 means that an integer with the real count
    // follows. For bytes 5F 11 01 00 the second marker gives a size of 2, the count is 256 and the
    // contents start at offset + 4.
    Extent extent { offset + 1, static_cast<uint64_t>(m_bytes[offset] & 0xF) };
    if (extent.count == 0xF) {
        if (offset + 2 > m_layout.tableOffset || (m_bytes[offset + 1] >> 4) != 0x1)
            throw Unreadable { "binary property list has an invalid length" };
        size_t size = size_t(1) << (m_bytes[offset + 1] & 0xF);
        if (size > 8 || offset + 2 + size > m_layout.tableOffset)
            throw Unreadable { "binary property list has an invalid length" };
        extent = { offset + 2 + size, bigEndian(offset + 2, size) };
    }
    // The start is at most tableOffset here, so the subtraction cannot wrap, and dividing avoids
    // overflow from a huge count.
    if (extent.count > (m_layout.tableOffset - extent.start) / unitSize)
        throw Unreadable { "binary property list has an object outside the file" };
    return extent;
}

void BinaryPlistReader::readObject(Slot& slot, uint64_t offset, size_t level)
{
    const uint8_t type = m_bytes[offset] >> 4;
    // Recorded in both modes, since a check has no value from which to tell whether a key is a
    // string.
    slot.isText = type == 0x5 || type == 0x6;
    if (type == 0xA || type == 0xC || type == 0xD)
        return readContainer(slot, type, offset, level);
    Value value = readScalar(offset);
    if (m_buildsValues)
        slot.value = std::move(value);
}

// The scalar at `offset`, checked; a none value when the reader only checks.
Value BinaryPlistReader::readScalar(uint64_t offset)
{
    const uint8_t marker = m_bytes[offset];
    const uint8_t type = marker >> 4;
    const uint8_t info = marker & 0xF;
    // Reads a number of fixed size just after the marker, once it is known to end before the
    // offset table.
    auto fixed = [&](size_t size) {
        if (size > m_layout.tableOffset - offset - 1)
            throw Unreadable { "binary property list is truncated" };
        return bigEndian(offset + 1, size);
    };
    // Calls its argument only when values are built, so a check skips copying data.
    auto made = [&](auto make) { return m_buildsValues ? Value(make()) : Value(); };
    switch (type) {
    case 0x0:
        if (info == 0x8 || info == 0x9)
            return made([&] { return info == 0x9; });
        break;
    case 0x1: {
        if (info > 4)
            break;
        size_t size = size_t(1) << info;
        if (size < 16) {
            // Shorter integers are extended with zeros, so one byte FF gives 255, while eight
            // bytes FF give -1.
            uint64_t bits = fixed(size);
            return made([&] { return static_cast<int64_t>(bits); });
        }
        // 16-byte integers hold unsigned values beyond the signed range in their low 8 bytes.
        fixed(16);
        uint64_t bits = bigEndian(offset + 9, 8);
        // Low bytes of 2 to the 63rd or more stay unsigned; anything smaller becomes signed, like
        // the shorter integers.
        return made([&] { return bits > static_cast<uint64_t>(INT64_MAX) ? Value(bits) : Value(static_cast<int64_t>(bits)); });
    }
    case 0x2:
        if (info == 2) {
            uint64_t bits = fixed(4);
            return made([&] { return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits))); });
        }
        if (info == 3) {
            uint64_t bits = fixed(8);
            return made([&] { return std::bit_cast<double>(bits); });
        }
        break;
    case 0x3:
        if (info == 3) {
            // The date is made even when only checking, because its range test has to run in both
            // modes.
            Value date = writableDate(std::bit_cast<double>(fixed(8)));
            return m_buildsValues ? date : Value();
        }
        break;
    case 0x4: {
        Extent data = extent(offset, 1);
        const uint8_t* begin = m_bytes.data() + data.start;
        return made([&] { return Value::Data(begin, begin + data.count); });
    }
    case 0x5: {
        Extent extent = this->extent(offset, 1);
        // A view into the input, so a check can test the text without copying it.
        std::string_view text(reinterpret_cast<const char*>(m_bytes.data() + extent.start), extent.count);
        if (!m_buildsValues) {
            checkWritableText(text);
            return Value();
        }
        return writableText(std::string(text));
    }
    case 0x6: {
        // The count is in 16-bit units, not bytes, hence the unit size of 2.
        Extent text = extent(offset, 2);
        if (!m_buildsValues) {
            // Surrogates that do not pair become U+FFFD, so only a NUL makes such text unwritable.
            for (uint64_t index = 0; index < text.count; ++index) {
                if (bigEndian(text.start + 2 * index, 2) == 0)
                    throw Unreadable { unwritableTextReason };
            }
            return Value();
        }
        return writableText(utf8FromBigEndianUTF16(m_bytes.data() + text.start, text.count));
    }
    case 0x8:
        if (info < 8) {
            // The low bits hold the size less one: marker 80 has one byte, 87 has eight.
            uint64_t uid = fixed(size_t(info) + 1);
            return m_buildsValues ? Value::uid(uid) : Value();
        }
        break;
    default:
        break;
    }
    // Each break above ends here, so a known type with an unsupported size is refused as well.
    throw Unreadable { "property list has a value of an unknown type" };
}

void BinaryPlistReader::readContainer(Slot& slot, uint8_t type, uint64_t offset, size_t level)
{
    // A dictionary stores all its key references, then all its value references. With 3 entries
    // and 2-byte references that is 12 bytes, and the value for key 1 is at position 4.
    const uint64_t perEntry = type == 0xD ? 2 : 1;
    Extent entries = extent(offset, m_layout.referenceSize * perEntry);
    // An empty container adds no level, so it may sit exactly at the limit.
    if (entries.count && level >= m_depthLimit)
        throw Unreadable { "property list is nested too deeply" };
    // Reads one child and adds its totals to this slot. A shared child counts again at each
    // reference: ten arrays that each list the next one twice lead to the last object by 1024
    // paths, though the file stays tiny. The sum is capped just past the limit.
    auto element = [&](uint64_t position) -> const Slot& {
        const Slot& child = object(bigEndian(entries.start + position * m_layout.referenceSize, m_layout.referenceSize), level + 1);
        slot.nodes = std::min<uint64_t>(slot.nodes + child.nodes, m_nodeLimit + 1);
        if (slot.nodes > m_nodeLimit)
            throw Unreadable { "property list holds too many values" };
        slot.height = std::max(slot.height, child.height + 1);
        return child;
    };
    if (!m_buildsValues) {
        for (uint64_t index = 0; index < entries.count; ++index) {
            // The key is tested before its value is read, as in the building loop below, so both
            // modes stop at the same failure.
            if (type == 0xD && !element(index).isText)
                throw Unreadable { "binary property list has a dictionary key that is not a valid string" };
            if (type == 0xD)
                element(entries.count + index);
            else
                element(index);
        }
        return;
    }
    if (type != 0xD) {
        Value::Array array;
        // extent() has already shown that this many references fit in the file, which bounds the
        // reservation.
        array.reserve(entries.count);
        for (uint64_t index = 0; index < entries.count; ++index)
            array.push_back(element(index).value);
        slot.value = Value(std::move(array));
        return;
    }
    // When a key occurs twice, the later entry replaces the earlier one.
    Value::Dictionary dictionary;
    for (uint64_t index = 0; index < entries.count; ++index) {
        // Points into the key's slot, which stays in place while the value is read because the
        // slot table is not resized.
        const std::string* key = element(index).value.stringValue();
        if (!key)
            throw Unreadable { "binary property list has a dictionary key that is not a valid string" };
        // Keys come sorted from our writer: the hint makes each insertion constant time.
        dictionary.insert_or_assign(dictionary.end(), *key, element(entries.count + index).value);
    }
    slot.value = Value(std::move(dictionary));
}

} // namespace platform
