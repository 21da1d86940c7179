/*
 * Flattens a graph of objects into a table of entries that refer to each other by index, the UID,
 * and then writes that table as a keyed archive. The constructor does the whole walk, calling
 * instance encoders that call back into the encode methods; write only reads the finished table.
 * Lists of UIDs and instance fields lie in shared arrays, and an entry keeps a begin and end into
 * them. Two pending stacks collect the parts of containers and instances still being built, so
 * nested ones must leave them at the height they found.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/BinaryPlistWriter.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

// Builds a Value from the calls a BinaryPlistWriter takes, for archive().
class ValueBuilder {
public:
    void addString(std::string_view text) { add(Value(text)); }
    void addInteger(int64_t number) { add(Value(number)); }
    void addReal(double number) { add(Value(number)); }
    void addBoolean(bool flag) { add(Value(flag)); }
    void addUID(uint64_t uid) { add(Value::uid(uid)); }
    // Puts a finished value where the innermost open container expects it. In a dictionary the
    // calls alternate: the first value is the key and must be a string, the next is stored under
    // it and clears the key again. With nothing open the value is the result.
    void add(const Value& value)
    {
        if (m_open.empty()) {
            m_result = value;
        } else if (m_open.back().isDictionary && !m_open.back().key) {
            m_open.back().key = *value.stringValue();
        } else if (m_open.back().isDictionary) {
            m_open.back().dictionary.insert_or_assign(std::move(*m_open.back().key), value);
            m_open.back().key.reset();
        } else {
            m_open.back().array.push_back(value);
        }
    }
    void beginArray() { m_open.push_back({ false }); }
    void beginDictionary() { m_open.push_back({ true }); }
    void endContainer()
    {
        // The container is taken off the stack before it is added, so that it lands in its parent
        // and not in itself.
        Open open = std::move(m_open.back());
        m_open.pop_back();
        add(open.isDictionary ? Value(std::move(open.dictionary)) : Value(std::move(open.array)));
    }
    // Moves the value out, so it can be taken once.
    Value result() { return std::move(m_result); }

private:
    // A container not yet ended; key is set only between a dictionary's key and its value.
    struct Open {
        bool isDictionary;
        Value::Array array {};
        Value::Dictionary dictionary {};
        std::optional<std::string> key {};
    };
    std::vector<Open> m_open;
    Value m_result;
};

} // namespace

KeyedArchiver::KeyedArchiver(const ArchiveObject& root)
{
    m_entries.reserve(64);
    // This entry must come first: UID 0 is what add returns for an object without a class. It is
    // not entered in m_strings, so an archived string "$null" gets an entry of its own.
    m_entries.push_back({ .kind = Entry::Kind::text, .text = "$null" });
    m_rootUID = add(root);
}

Value KeyedArchiver::archive(const ArchiveObject& root)
{
    ValueBuilder builder;
    KeyedArchiver(root).write(builder);
    return builder.result();
}

std::optional<std::vector<uint8_t>> KeyedArchiver::archivedData(const ArchiveObject& root, std::string* failureReason)
{
    // The writer is given the depth limit and reports failure through finish; the walk over the
    // objects itself has no failure result.
    BinaryPlistWriter writer(plistDepthLimit);
    writeArchive(root, writer);
    return writer.finish(0, failureReason);
}

void KeyedArchiver::writeArchive(const ArchiveObject& root, BinaryPlistWriter& writer)
{
    KeyedArchiver(root).write(writer);
}

// Works with any sink that has the calls of BinaryPlistWriter, so the Value and the binary data
// come from the same sequence of calls.
template <typename Sink>
void KeyedArchiver::write(Sink& sink) const
{
    // The keys in the byte order of a written dictionary.
    sink.beginDictionary();
    sink.addString("$archiver");
    sink.addString("NSKeyedArchiver");
    sink.addString("$objects");
    sink.beginArray();
    // The position in this array is the UID, so the entries must be written in table order with
    // none left out.
    for (const Entry& entry : m_entries)
        writeEntry(sink, entry);
    sink.endContainer();
    sink.addString("$top");
    sink.beginDictionary();
    sink.addString(rootKey);
    sink.addUID(m_rootUID);
    sink.endContainer();
    sink.addString("$version");
    sink.addInteger(100000);
    sink.endContainer();
}

template <typename Sink>
void KeyedArchiver::writeEntry(Sink& sink, const Entry& entry) const
{
    // Writes the half-open range from begin to end of m_uids as an array of references.
    auto addUIDs = [&](uint32_t begin, uint32_t end) {
        sink.beginArray();
        for (uint32_t index = begin; index < end; ++index)
            sink.addUID(m_uids[index]);
        sink.endContainer();
    };
    switch (entry.kind) {
    case Entry::Kind::text:
        return sink.addString(entry.text);
    case Entry::Kind::scalar:
        return sink.add(entry.scalar);
    case Entry::Kind::classRecord:
        sink.beginDictionary();
        // Byte order again: "$classes" sorts before "$classname" because e comes before n.
        sink.addString("$classes");
        sink.beginArray();
        for (const std::string& name : entry.objectClass->classNames())
            sink.addString(name);
        sink.endContainer();
        sink.addString("$classname");
        sink.addString(entry.objectClass->className());
        return sink.endContainer();
    case Entry::Kind::instance:
        sink.beginDictionary();
        // The fields were sorted and freed of duplicates in addInstance, so they can be written
        // straight through.
        for (uint32_t index = entry.begin; index < entry.end; ++index) {
            const Field& field = m_fields[index];
            sink.addString(field.key);
            switch (field.type) {
            case Field::Type::uid:
                sink.addUID(field.bits);
                break;
            case Field::Type::boolean:
                sink.addBoolean(field.bits != 0);
                break;
            case Field::Type::integer:
                sink.addInteger(static_cast<int64_t>(field.bits));
                break;
            case Field::Type::real:
                sink.addReal(std::bit_cast<double>(field.bits));
                break;
            }
        }
        return sink.endContainer();
    // These three kinds share the dictionary with a "$class" reference that is written after the
    // switch.
    case Entry::Kind::date:
    case Entry::Kind::array:
    case Entry::Kind::dictionary:
        break;
    }
    sink.beginDictionary();
    sink.addString("$class");
    sink.addUID(entry.classUID);
    if (entry.kind == Entry::Kind::date) {
        sink.addString("NS.time");
        sink.addReal(entry.time);
    } else if (entry.kind == Entry::Kind::array) {
        sink.addString("NS.objects");
        addUIDs(entry.begin, entry.end);
    } else {
        // The first half of the range holds the keys and the second half their values in the same
        // order: for 10 to 16 the middle is 13, so 10 to 12 are keys and 13 to 15 values.
        const uint32_t middle = entry.begin + (entry.end - entry.begin) / 2;
        sink.addString("NS.keys");
        addUIDs(entry.begin, middle);
        sink.addString("NS.objects");
        addUIDs(middle, entry.end);
    }
    sink.endContainer();
}

void KeyedArchiver::encodeObject(const ArchiveObject& object, std::string_view key)
{
    // The object is added in full before its field is pushed, so fields of nested instances are
    // already gone from the pending stack.
    addField(key, Field::Type::uid, add(object));
}

void KeyedArchiver::encodeString(std::string_view text, std::string_view key)
{
    addField(key, Field::Type::uid, addText(text));
}

void KeyedArchiver::encodeBool(bool value, std::string_view key)
{
    addField(key, Field::Type::boolean, value);
}

void KeyedArchiver::encodeInt64(int64_t value, std::string_view key)
{
    addField(key, Field::Type::integer, static_cast<uint64_t>(value));
}

void KeyedArchiver::encodeDouble(double value, std::string_view key)
{
    // The bit pattern is kept, so that the double comes back unchanged in writeEntry, negative
    // zero included.
    addField(key, Field::Type::real, std::bit_cast<uint64_t>(value));
}

void KeyedArchiver::addField(std::string_view key, Field::Type type, uint64_t bits)
{
    // The key is copied because the caller's view need not last until the archive is written.
    m_pendingFields.push_back({ m_texts.copy(key), type, bits });
}

// Returns the UID of the object, adding entries for it and what it holds as needed. Strings and
// instances are shared between places; numbers, data, dates and containers get a new entry each
// time they are met.
uint64_t KeyedArchiver::add(const ArchiveObject& object)
{
    const ArchiveClass* objectClass = object.archiveClass();
    if (!objectClass)
        return 0;
    switch (objectClass->kind()) {
    case ArchiveClass::Kind::string:
        return addText(*object.stringValue());
    case ArchiveClass::Kind::number:
    case ArchiveClass::Kind::data: {
        uint64_t uid = reserve(Entry::Kind::scalar);
        m_entries[uid].scalar = *object.scalarValue();
        return uid;
    }
    case ArchiveClass::Kind::date: {
        uint64_t uid = reserve(Entry::Kind::date);
        m_entries[uid].time = *object.scalarValue()->dateValue();
        // The right side of an assignment is evaluated first since C++17, so m_entries is indexed
        // only after classRecord may have made it grow. A reference held across that call could
        // dangle.
        m_entries[uid].classUID = classRecord(*objectClass);
        return uid;
    }
    case ArchiveClass::Kind::array:
    case ArchiveClass::Kind::dictionary:
        return addContainer(object);
    case ArchiveClass::Kind::instance:
        return addInstance(object.instanceObject().first, *objectClass);
    }
    return 0;
}

// A string is written once, however many places hold it.
uint64_t KeyedArchiver::addText(std::string_view text)
{
    std::string_view copy;
    // The number offered is the next free index, so the entry has to be pushed right after, with
    // nothing added in between.
    auto [uid, isNew] = m_strings.tryEmplace(text, m_entries.size(), [&] { return copy = m_texts.copy(text); });
    if (isNew)
        m_entries.push_back({ .kind = Entry::Kind::text, .text = copy });
    return uid;
}

// Reserves its own UID before visiting the children, so a container comes ahead of the entries it
// adds. Children may append to m_uids themselves, which is why this container's UIDs wait on the
// pending stack and are moved over in one run at the end.
uint64_t KeyedArchiver::addContainer(const ArchiveObject& object)
{
    const ArchiveObject::Array* elements = object.arrayValue();
    uint64_t uid = reserve(elements ? Entry::Kind::array : Entry::Kind::dictionary);
    // What lies below base belongs to the enclosing containers and must stay untouched.
    const size_t base = m_pendingUIDs.size();
    if (elements) {
        for (const ArchiveObject& element : *elements) {
            uint64_t elementUID = add(element);
            m_pendingUIDs.push_back(elementUID);
        }
        m_uids.insert(m_uids.end(), m_pendingUIDs.begin() + ptrdiff_t(base), m_pendingUIDs.end());
    } else {
        for (const auto& [key, value] : *object.dictionaryValue()) {
            uint64_t keyUID = addText(key);
            uint64_t valueUID = add(value);
            m_pendingUIDs.push_back(keyUID);
            m_pendingUIDs.push_back(valueUID);
        }
        // Pending UIDs alternate between key and value. Two passes, over even and then odd
        // positions, turn k1 v1 k2 v2 into k1 k2 v1 v2, the layout writeEntry splits in the
        // middle.
        for (size_t parity : { 0, 1 }) {
            for (size_t position = base + parity; position < m_pendingUIDs.size(); position += 2)
                m_uids.push_back(m_pendingUIDs[position]);
        }
    }
    m_entries[uid].end = static_cast<uint32_t>(m_uids.size());
    // The run was just appended, so it starts its own length before the end: with 16 UIDs in all
    // and 6 pending, begin is 10.
    m_entries[uid].begin = static_cast<uint32_t>(m_uids.size() - (m_pendingUIDs.size() - base));
    m_pendingUIDs.resize(base);
    m_entries[uid].classUID = classRecord(*object.archiveClass());
    return uid;
}

// Instances are told apart by address, so an object must stay in place during the walk. The
// address is registered before the encoder runs, so a cycle back to the object finds its UID and
// the recursion ends.
uint64_t KeyedArchiver::addInstance(const void* object, const ArchiveClass& objectClass)
{
    auto [known, isNew] = m_instances.tryEmplace(object, m_entries.size());
    if (!isNew)
        return known;
    uint64_t uid = reserve(Entry::Kind::instance);
    // The placeholder for "$class" goes to this position and gets its real UID once the encoder is
    // done.
    const size_t base = m_pendingFields.size();
    // "$class" first, so that a key of the same name written by the encoder wins, and its record
    // after everything the encoder writes.
    addField("$class", Field::Type::uid, 0);
    // The encoder may add nested instances, which push above this one's fields and shrink the
    // stack back to where it was. It may also reallocate the stack, so iterators are taken only
    // afterwards.
    objectClass.encoder()(object, *this);
    m_pendingFields[base].bits = classRecord(objectClass);
    // As a dictionary keeps them: in byte order of the keys, the last value written for a key.
    // An instance has a few keys: a stable insertion sort, without the buffer of std::stable_sort.
    auto fields = m_pendingFields.begin() + ptrdiff_t(base);
    // The strict comparison keeps equal keys in the order they were written, which the step below
    // relies on to find the last one.
    for (auto next = fields + 1; next < m_pendingFields.end(); ++next) {
        for (auto place = next; place != fields && place->key < place[-1].key; --place)
            std::iter_swap(place, place - 1);
    }
    m_entries[uid].begin = static_cast<uint32_t>(m_fields.size());
    for (auto field = fields; field != m_pendingFields.end(); ++field) {
        // Only the last field of a run of equal keys is kept: b, a, b written after "$class"
        // becomes "$class", a and the second b.
        if (field + 1 == m_pendingFields.end() || field[1].key != field->key)
            m_fields.push_back(*field);
    }
    m_entries[uid].end = static_cast<uint32_t>(m_fields.size());
    m_pendingFields.resize(base);
    return uid;
}

uint64_t KeyedArchiver::reserve(Entry::Kind kind)
{
    // The entry starts with just its kind; the caller fills in the rest through the returned
    // index.
    m_entries.push_back({ .kind = kind });
    return m_entries.size() - 1;
}

uint64_t KeyedArchiver::classRecord(const ArchiveClass& objectClass)
{
    // Classes are compared by address, so one ArchiveClass object gets one record. The search is
    // linear over the classes met so far.
    for (const auto& [known, uid] : m_classes) {
        if (known == &objectClass)
            return uid;
    }
    uint64_t uid = reserve(Entry::Kind::classRecord);
    m_entries[uid].objectClass = &objectClass;
    m_classes.emplace_back(&objectClass, uid);
    return uid;
}

} // namespace platform
