/*
 * Decodes a keyed archive by following UIDs from "$top" into "$objects", reading entries from a
 * binary property list as they are reached. The public entry points end in one function that
 * checks the outer structure and then starts a recursive decode at the root. An instance's decoder
 * calls back into the decode members, which read from the dictionary in m_current. Failure is
 * recorded once in m_error; from then on lookups find nothing, and the partial result is dropped
 * at the end. A state per UID detects cycles and lets instances and scalars be shared.
 */
#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace platform {

namespace {

// Containers are decoded afresh at every reference (only instances and scalars are shared), so
// the number of references followed is bounded as well, against archives that share one
// container many times at every level.
constexpr size_t referenceLimit = 1 << 20;

// The reason is placed in the middle of a sentence, so it should start in lower case and have no
// full stop, as in "The archive could not be read: no root object."
Error decodingError(const std::string& reason)
{
    return Error(KeyedUnarchiver::errorDomain, KeyedUnarchiver::readCorruptErrorCode,
        { { Error::localizedDescriptionKey, Value("The archive could not be read: " + reason + ".") } });
}

}

// Members are initialised in the order the class declares them, so m_objectCount must be declared
// before m_slots and m_decoded, which take their sizes from it.
KeyedUnarchiver::KeyedUnarchiver(const BinaryPlistView& list, Object objects)
    : m_list(list)
    , m_objects(objects)
    , m_objectCount(list.count(objects))
    , m_slots(m_objectCount, Slot::pending)
    , m_decoded(m_objectCount)
{
}

std::optional<ArchiveObject> KeyedUnarchiver::unarchivedObject(const ArchiveClassSet& classes, std::span<const uint8_t> data, Error* error)
{
    std::string reason;
    // Declared before the view so that it outlives the view and the decoding that reads through
    // it.
    std::vector<uint8_t> storage;
    std::optional<BinaryPlistView> list = viewPlist(data, storage, &reason);
    if (!list) {
        if (error)
            *error = decodingError("not a property list (" + reason + ")");
        return std::nullopt;
    }
    return unarchivedObject(classes, *list, list->root(), error);
}

std::optional<ArchiveObject> KeyedUnarchiver::unarchivedObjectFromArchive(const ArchiveClassSet& classes, const Value& archive, Error* error)
{
    std::string reason;
    // Going through bytes gives a Value the same reading path and the same checks as an archive
    // that arrives as data.
    std::optional<std::vector<uint8_t>> data = serializePlist(archive, PlistFormat::binary, &reason);
    if (!data) {
        if (error)
            *error = decodingError("not a property list (" + reason + ")");
        return std::nullopt;
    }
    return unarchivedObject(classes, *data, error);
}

// The other overloads end here. The error is written only on failure and may be null; a returned
// nil object means the archive's root is nil, while nullopt means it could not be read.
std::optional<ArchiveObject> KeyedUnarchiver::unarchivedObject(const ArchiveClassSet& classes, const BinaryPlistView& list, Object archive, Error* error)
{
    auto fail = [error](const std::string& reason) -> std::optional<ArchiveObject> {
        if (error)
            *error = decodingError(reason);
        return std::nullopt;
    };
    std::optional<Object> archiver = list.find(archive, "$archiver");
    if (!archiver || !list.isText(*archiver, "NSKeyedArchiver"))
        return fail("not a keyed archive");
    std::optional<Object> objects = list.find(archive, "$objects");
    std::optional<Object> top = list.find(archive, "$top");
    if (!objects || list.type(*objects) != Value::Type::array || !list.count(*objects) || !top || list.type(*top) != Value::Type::dictionary)
        return fail("no objects or no top");
    // Checked before the unarchiver is built, because its constructor allocates a slot and a
    // decoded object for every element.
    if (list.count(*objects) > objectLimit)
        return fail("too many objects");
    std::optional<Object> root = list.find(*top, "root");
    if (!root)
        return fail("no root object");

    KeyedUnarchiver unarchiver(list, *objects);
    ArchiveObject result = unarchiver.decodeReference(*root, classes);
    // A failed decode also returns a nil object, so the recorded error is what separates it from a
    // nil root.
    if (unarchiver.m_error) {
        if (error)
            *error = *unarchiver.m_error;
        return std::nullopt;
    }
    return result;
}

// A key whose value is UID 0 counts as present even though decoding it gives nil. After a failure
// the answer is false for any key.
bool KeyedUnarchiver::containsValueForKey(std::string_view key) const
{
    return !hasFailed() && field(key);
}

ArchiveObject KeyedUnarchiver::decodeObjectOfClasses(const ArchiveClassSet& classes, std::string_view key)
{
    return decodeObjectForKey(classes, key);
}

ArchiveObject KeyedUnarchiver::decodeObjectOfClass(const ArchiveClass& objectClass, std::string_view key)
{
    // A one-element list on the stack is enough, since it is used only while the call below runs,
    // including the nested decodes that pass it on.
    const ArchiveClass* const classes[] = { &objectClass };
    return decodeObjectForKey(classes, key);
}

// A missing key, a stored nil and a failure all give a nil object; the first two leave no error
// behind.
ArchiveObject KeyedUnarchiver::decodeObjectForKey(Classes classes, std::string_view key)
{
    std::optional<Object> reference = hasFailed() ? std::nullopt : field(key);
    return reference ? decodeReference(*reference, classes) : ArchiveObject();
}

bool KeyedUnarchiver::decodeBool(std::string_view key) const
{
    std::optional<Object> value = hasFailed() ? std::nullopt : field(key);
    if (!value)
        return false;
    if (auto flag = m_list.boolValue(*value))
        return *flag;
    // Signed and unsigned readings are both tried, so an integer too large for int64_t still
    // counts as true.
    return m_list.integerValue(*value).value_or(0) != 0 || m_list.unsignedValue(*value).value_or(0) != 0;
}

int64_t KeyedUnarchiver::decodeInt64(std::string_view key) const
{
    std::optional<Object> value = hasFailed() ? std::nullopt : field(key);
    if (!value)
        return 0;
    if (auto integer = m_list.integerValue(*value))
        return *integer;
    // An unsigned value above the signed range keeps its bits: two to the power 63 comes back as
    // the smallest int64_t.
    if (auto number = m_list.unsignedValue(*value))
        return static_cast<int64_t>(*number);
    if (auto flag = m_list.boolValue(*value))
        return *flag;
    double real = m_list.realValue(*value).value_or(0);
    // Converting a real outside the int64_t range is undefined, and the bound lies just below two
    // to the power 63 (about 9.22e18). A real of 2.9 gives 2; NaN, infinities and 1e19 give 0.
    return std::isfinite(real) && std::fabs(real) < 9.2e18 ? static_cast<int64_t>(real) : 0;
}

double KeyedUnarchiver::decodeDouble(std::string_view key) const
{
    std::optional<Object> value = hasFailed() ? std::nullopt : field(key);
    return value ? m_list.realValue(*value).value_or(0) : 0;
}

// The first error wins. Later ones tend to be consequences, such as a decoder returning null
// because a nested object failed.
void KeyedUnarchiver::failWithError(Error error)
{
    if (!m_error)
        m_error = std::move(error);
}

void KeyedUnarchiver::failWithReason(std::string reason)
{
    failWithError(decodingError(reason));
}

// Finds nothing when no instance is being decoded, because m_current is then unset.
std::optional<KeyedUnarchiver::Object> KeyedUnarchiver::field(std::string_view key) const
{
    return m_current ? m_list.find(*m_current, key) : std::nullopt;
}

ArchiveObject KeyedUnarchiver::decodeReference(Object reference, Classes classes)
{
    std::optional<uint64_t> uid = m_list.uidValue(reference);
    if (!uid) {
        failWithReason("an object reference is not a UID");
        return {};
    }
    return decodeUID(*uid, classes);
}

// Returns nil both for UID 0 and on failure, so callers for whom nil matters check hasFailed
// first. The slot moves from pending to decoding, and then to done or back to pending.
ArchiveObject KeyedUnarchiver::decodeUID(uint64_t uid, Classes classes)
{
    if (hasFailed() || uid == 0)
        return {};
    if (uid >= m_objectCount) {
        failWithReason("UID " + std::to_string(uid) + " is out of range");
        return {};
    }
    // Counts cached references too. Seven nested arrays that each hold the next one ten times
    // would ask for ten million decodes from a handful of entries, well past the limit of 1048576.
    if (++m_references > referenceLimit) {
        failWithReason("too many object references");
        return {};
    }
    switch (m_slots[uid]) {
    // The slot has this state only while the object is further up the current call chain, so
    // meeting it again means a cycle, directly or through other objects.
    case Slot::decoding:
        failWithReason("object " + std::to_string(uid) + " refers to itself");
        return {};
    case Slot::done: {
        const ArchiveObject& cached = m_decoded[uid];
        // The object may have been decoded first at a place that allowed other classes, so its
        // class is checked again for this one.
        if (!cached.isNil() && !allows(classes, *cached.archiveClass()))
            return {};
        return cached;
    }
    case Slot::pending:
        break;
    }
    if (m_depth >= depthLimit) {
        failWithReason("objects are nested too deeply");
        return {};
    }
    // Must be set before recursing, or a cycle would run on until the depth limit instead of being
    // reported as one.
    m_slots[uid] = Slot::decoding;
    ++m_depth;
    // The new variable hides the member function of the same name within its own initialiser,
    // hence the explicit this.
    ArchiveObject object = decodeObject(this->object(uid), classes);
    --m_depth;
    const ArchiveClass* objectClass = object.archiveClass();
    // Containers are not cached because their elements were checked against the classes of one
    // place. The check on a cached object looks at its outer class only, so elements could reach a
    // caller that does not allow them.
    bool shared = objectClass && objectClass->kind() != ArchiveClass::Kind::array && objectClass->kind() != ArchiveClass::Kind::dictionary;
    // Returning a container to pending also clears the decoding mark; otherwise a second reference
    // from a sibling would be taken for a cycle.
    m_slots[uid] = shared ? Slot::done : Slot::pending;
    if (shared)
        m_decoded[uid] = object;
    return object;
}

// Strings, numbers and data take their class from the property-list type. Anything else must be a
// dictionary naming its class, so a bare array, date or UID fails.
ArchiveObject KeyedUnarchiver::decodeObject(Object object, Classes classes)
{
    const ArchiveClass* scalarClass = nullptr;
    const Value::Type type = m_list.type(object);
    switch (type) {
    case Value::Type::string:
        scalarClass = &ArchiveClass::string();
        break;
    case Value::Type::integer:
    case Value::Type::unsignedInteger:
    case Value::Type::real:
    case Value::Type::boolean:
        scalarClass = &ArchiveClass::number();
        break;
    case Value::Type::data:
        scalarClass = &ArchiveClass::data();
        break;
    case Value::Type::dictionary:
        break;
    default:
        failWithReason("an object of type " + std::string(Value::typeName(type)) + " is not allowed in \"$objects\"");
        return {};
    }
    if (scalarClass)
        return allows(classes, *scalarClass) ? ArchiveObject(m_list.value(object)) : ArchiveObject();

    const ArchiveClass* objectClass = allowedClass(object, classes);
    if (!objectClass)
        return {};
    switch (objectClass->kind()) {
    case ArchiveClass::Kind::date: {
        std::optional<Object> found = m_list.find(object, "NS.time");
        std::optional<double> time = found ? m_list.realValue(*found) : std::nullopt;
        if (!time || !std::isfinite(*time)) {
            failWithReason("a date has no time");
            return {};
        }
        return ArchiveObject(Value::date(*time));
    }
    case ArchiveClass::Kind::array:
        return decodeArray(object, classes);
    case ArchiveClass::Kind::dictionary:
        return decodeDictionary(object, classes);
    case ArchiveClass::Kind::instance:
        return decodeInstance(object, *objectClass);
    // Reached when a dictionary claims a class whose values belong in "$objects" directly, such as
    // a string.
    default:
        failWithReason("a " + objectClass->className() + " must be stored as it is");
        return {};
    }
}

// The elements are decoded with the same classes as the array, so a caller expecting an array of
// some class has to allow both.
ArchiveObject KeyedUnarchiver::decodeArray(Object fields, Classes classes)
{
    std::optional<Object> references = m_list.find(fields, "NS.objects");
    if (!references || m_list.type(*references) != Value::Type::array) {
        failWithReason("an array has no \"NS.objects\"");
        return {};
    }
    const size_t count = m_list.count(*references);
    ArchiveObject::Array elements;
    elements.reserve(count);
    for (size_t index = 0; index < count; ++index) {
        ArchiveObject element = decodeReference(m_list.element(*references, index), classes);
        if (hasFailed())
            return {};
        // UID 0 is a valid reference but not a valid element, since this container has no nil
        // entries.
        if (element.isNil()) {
            failWithReason("an array holds nil");
            return {};
        }
        elements.push_back(std::move(element));
    }
    return ArchiveObject::array(std::move(elements));
}

ArchiveObject KeyedUnarchiver::decodeDictionary(Object fields, Classes classes)
{
    std::optional<Object> keys = m_list.find(fields, "NS.keys");
    std::optional<Object> objects = m_list.find(fields, "NS.objects");
    auto isArray = [&](const std::optional<Object>& field) { return field && m_list.type(*field) == Value::Type::array; };
    if (!isArray(keys) || !isArray(objects) || m_list.count(*keys) != m_list.count(*objects)) {
        failWithReason("a dictionary's keys and objects do not pair up");
        return {};
    }
    ArchiveObject::Dictionary entries;
    // Keys must be strings whatever the caller allows, and the caller need not list strings for
    // their sake.
    const ArchiveClass* const stringClass[] = { &ArchiveClass::string() };
    const size_t count = m_list.count(*keys);
    for (size_t index = 0; index < count; ++index) {
        ArchiveObject key = decodeReference(m_list.element(*keys, index), stringClass);
        ArchiveObject value = decodeReference(m_list.element(*objects, index), classes);
        if (hasFailed())
            return {};
        if (!key.stringValue() || value.isNil()) {
            failWithReason("a dictionary holds a nil key or value");
            return {};
        }
        // With a repeated key the later value wins: keys "a", "a" with values 1, 2 give one entry
        // holding 2.
        entries.insert_or_assign(*key.stringValue(), std::move(value));
    }
    return ArchiveObject::dictionary(std::move(entries));
}

// Runs the class's decoder with m_current pointing at this instance's dictionary. The previous one
// is kept and put back, because a decoder may decode further instances and then go on reading its
// own keys.
ArchiveObject KeyedUnarchiver::decodeInstance(Object fields, const ArchiveClass& objectClass)
{
    const std::optional<Object> outer = m_current;
    m_current = fields;
    std::shared_ptr<void> object;
    try {
        object = objectClass.decoder()(*this);
    } catch (const std::exception& exception) {
        failWithReason("decoding a " + objectClass.className() + " threw: " + exception.what());
    }
    m_current = outer;
    // A decoder may carry on after a nested failure with nil and zero values, so an object it
    // returns is discarded here.
    if (hasFailed())
        return {};
    if (!object) {
        failWithReason("the " + objectClass.className() + " could not be decoded");
        return {};
    }
    return ArchiveObject::instance(std::move(object), objectClass);
}

// Resolves the class before any decoder runs. Only "$classname" is compared, not the list in
// "$classes", so a subclass is not accepted where just its parent is allowed.
const ArchiveClass* KeyedUnarchiver::allowedClass(Object fields, Classes classes)
{
    std::optional<Object> found = m_list.find(fields, "$class");
    std::optional<uint64_t> uid = found ? m_list.uidValue(*found) : std::nullopt;
    // UID 0 is the "$null" entry and cannot be a class record.
    if (!uid || *uid == 0 || *uid >= m_objectCount) {
        failWithReason("an object has no valid \"$class\"");
        return nullptr;
    }
    std::optional<Object> name = m_list.find(object(*uid), "$classname");
    if (!name || m_list.type(*name) != Value::Type::string) {
        failWithReason("a class record has no \"$classname\"");
        return nullptr;
    }
    auto allowed = std::find_if(classes.begin(), classes.end(), [&](const ArchiveClass* candidate) {
        return m_list.isText(*name, candidate->className());
    });
    if (allowed == classes.end()) {
        failWithReason("an object of class " + *m_list.text(*name) + " is not allowed here");
        return nullptr;
    }
    return *allowed;
}

// Compares addresses, unlike the lookup by name above, so a class must be represented by a single
// ArchiveClass object throughout. A mismatch records the failure as well as returning false.
bool KeyedUnarchiver::allows(Classes classes, const ArchiveClass& objectClass)
{
    if (std::find(classes.begin(), classes.end(), &objectClass) != classes.end())
        return true;
    failWithReason("an object of class " + objectClass.className() + " is not allowed here");
    return false;
}

} // namespace platform
