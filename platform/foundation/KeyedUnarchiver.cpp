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

Error decodingError(const std::string& reason)
{
    return Error(KeyedUnarchiver::errorDomain, KeyedUnarchiver::readCorruptErrorCode,
        { { Error::localizedDescriptionKey, Value("The archive could not be read: " + reason + ".") } });
}

}

KeyedUnarchiver::KeyedUnarchiver(const Value::Array& objects)
    : m_objects(objects)
    , m_slots(objects.size(), Slot::pending)
    , m_decoded(objects.size())
{
}

std::optional<ArchiveObject> KeyedUnarchiver::unarchivedObject(const ArchiveClassSet& classes, std::span<const uint8_t> data, Error* error)
{
    std::string reason;
    std::optional<Value> archive = parsePlist(data, &reason);
    if (!archive) {
        if (error)
            *error = decodingError("not a property list (" + reason + ")");
        return std::nullopt;
    }
    return unarchivedObjectFromArchive(classes, *archive, error);
}

std::optional<ArchiveObject> KeyedUnarchiver::unarchivedObjectFromArchive(const ArchiveClassSet& classes, const Value& archive, Error* error)
{
    auto fail = [error](const std::string& reason) -> std::optional<ArchiveObject> {
        if (error)
            *error = decodingError(reason);
        return std::nullopt;
    };
    const Value* archiver = archive.find("$archiver");
    if (!archiver || !archiver->stringValue() || *archiver->stringValue() != "NSKeyedArchiver")
        return fail("not a keyed archive");
    const Value* objects = archive.find("$objects");
    const Value* top = archive.find("$top");
    if (!objects || !objects->arrayValue() || objects->arrayValue()->empty() || !top || !top->dictionaryValue())
        return fail("no objects or no top");
    if (objects->arrayValue()->size() > objectLimit)
        return fail("too many objects");
    const Value* root = top->find("root");
    if (!root)
        return fail("no root object");

    KeyedUnarchiver unarchiver(*objects->arrayValue());
    ArchiveObject result = unarchiver.decodeReference(*root, classes);
    if (unarchiver.m_error) {
        if (error)
            *error = *unarchiver.m_error;
        return std::nullopt;
    }
    return result;
}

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
    const ArchiveClass* const classes[] = { &objectClass };
    return decodeObjectForKey(classes, key);
}

ArchiveObject KeyedUnarchiver::decodeObjectForKey(Classes classes, std::string_view key)
{
    const Value* reference = hasFailed() ? nullptr : field(key);
    return reference ? decodeReference(*reference, classes) : ArchiveObject();
}

bool KeyedUnarchiver::decodeBool(std::string_view key) const
{
    const Value* value = hasFailed() ? nullptr : field(key);
    if (!value)
        return false;
    if (auto flag = value->boolValue())
        return *flag;
    return value->integerValue().value_or(0) != 0 || value->unsignedValue().value_or(0) != 0;
}

int64_t KeyedUnarchiver::decodeInt64(std::string_view key) const
{
    const Value* value = hasFailed() ? nullptr : field(key);
    if (!value)
        return 0;
    if (auto integer = value->integerValue())
        return *integer;
    if (auto number = value->unsignedValue())
        return static_cast<int64_t>(*number);
    if (auto flag = value->boolValue())
        return *flag;
    double real = value->realValue().value_or(0);
    return std::isfinite(real) && std::fabs(real) < 9.2e18 ? static_cast<int64_t>(real) : 0;
}

double KeyedUnarchiver::decodeDouble(std::string_view key) const
{
    const Value* value = hasFailed() ? nullptr : field(key);
    return value ? value->realValue().value_or(0) : 0;
}

void KeyedUnarchiver::failWithError(Error error)
{
    if (!m_error)
        m_error = std::move(error);
}

void KeyedUnarchiver::failWithReason(std::string reason)
{
    failWithError(decodingError(reason));
}

const Value* KeyedUnarchiver::field(std::string_view key) const
{
    if (!m_current)
        return nullptr;
    auto found = m_current->find(key);
    return found == m_current->end() ? nullptr : &found->second;
}

ArchiveObject KeyedUnarchiver::decodeReference(const Value& reference, Classes classes)
{
    std::optional<uint64_t> uid = reference.uidValue();
    if (!uid) {
        failWithReason("an object reference is not a UID");
        return {};
    }
    return decodeUID(*uid, classes);
}

ArchiveObject KeyedUnarchiver::decodeUID(uint64_t uid, Classes classes)
{
    if (hasFailed() || uid == 0)
        return {};
    if (uid >= m_objects.size()) {
        failWithReason("UID " + std::to_string(uid) + " is out of range");
        return {};
    }
    if (++m_references > referenceLimit) {
        failWithReason("too many object references");
        return {};
    }
    switch (m_slots[uid]) {
    case Slot::decoding:
        failWithReason("object " + std::to_string(uid) + " refers to itself");
        return {};
    case Slot::done: {
        const ArchiveObject& cached = m_decoded[uid];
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
    m_slots[uid] = Slot::decoding;
    ++m_depth;
    ArchiveObject object = decodeObject(m_objects[uid], classes);
    --m_depth;
    const ArchiveClass* objectClass = object.archiveClass();
    bool shared = objectClass && objectClass->kind() != ArchiveClass::Kind::array && objectClass->kind() != ArchiveClass::Kind::dictionary;
    m_slots[uid] = shared ? Slot::done : Slot::pending;
    if (shared)
        m_decoded[uid] = object;
    return object;
}

ArchiveObject KeyedUnarchiver::decodeObject(const Value& object, Classes classes)
{
    const ArchiveClass* scalarClass = nullptr;
    switch (object.type()) {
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
        failWithReason("an object of type " + std::string(Value::typeName(object.type())) + " is not allowed in \"$objects\"");
        return {};
    }
    if (scalarClass)
        return allows(classes, *scalarClass) ? ArchiveObject(object) : ArchiveObject();

    const Value::Dictionary& fields = *object.dictionaryValue();
    const ArchiveClass* objectClass = allowedClass(fields, classes);
    if (!objectClass)
        return {};
    switch (objectClass->kind()) {
    case ArchiveClass::Kind::date: {
        auto found = fields.find("NS.time");
        std::optional<double> time = found == fields.end() ? std::nullopt : found->second.realValue();
        if (!time || !std::isfinite(*time)) {
            failWithReason("a date has no time");
            return {};
        }
        return ArchiveObject(Value::date(*time));
    }
    case ArchiveClass::Kind::array:
        return decodeArray(fields, classes);
    case ArchiveClass::Kind::dictionary:
        return decodeDictionary(fields, classes);
    case ArchiveClass::Kind::instance:
        return decodeInstance(fields, *objectClass);
    default:
        failWithReason("a " + objectClass->className() + " must be stored as it is");
        return {};
    }
}

ArchiveObject KeyedUnarchiver::decodeArray(const Value::Dictionary& fields, Classes classes)
{
    auto found = fields.find("NS.objects");
    const Value::Array* references = found == fields.end() ? nullptr : found->second.arrayValue();
    if (!references) {
        failWithReason("an array has no \"NS.objects\"");
        return {};
    }
    ArchiveObject::Array elements;
    elements.reserve(references->size());
    for (const Value& reference : *references) {
        ArchiveObject element = decodeReference(reference, classes);
        if (hasFailed())
            return {};
        if (element.isNil()) {
            failWithReason("an array holds nil");
            return {};
        }
        elements.push_back(std::move(element));
    }
    return ArchiveObject::array(std::move(elements));
}

ArchiveObject KeyedUnarchiver::decodeDictionary(const Value::Dictionary& fields, Classes classes)
{
    auto keysField = fields.find("NS.keys");
    auto objectsField = fields.find("NS.objects");
    const Value::Array* keys = keysField == fields.end() ? nullptr : keysField->second.arrayValue();
    const Value::Array* objects = objectsField == fields.end() ? nullptr : objectsField->second.arrayValue();
    if (!keys || !objects || keys->size() != objects->size()) {
        failWithReason("a dictionary's keys and objects do not pair up");
        return {};
    }
    ArchiveObject::Dictionary entries;
    const ArchiveClass* const stringClass[] = { &ArchiveClass::string() };
    for (size_t index = 0; index < keys->size(); ++index) {
        ArchiveObject key = decodeReference((*keys)[index], stringClass);
        ArchiveObject value = decodeReference((*objects)[index], classes);
        if (hasFailed())
            return {};
        if (!key.stringValue() || value.isNil()) {
            failWithReason("a dictionary holds a nil key or value");
            return {};
        }
        entries.insert_or_assign(*key.stringValue(), std::move(value));
    }
    return ArchiveObject::dictionary(std::move(entries));
}

ArchiveObject KeyedUnarchiver::decodeInstance(const Value::Dictionary& fields, const ArchiveClass& objectClass)
{
    const Value::Dictionary* outer = m_current;
    m_current = &fields;
    std::shared_ptr<void> object;
    try {
        object = objectClass.decoder()(*this);
    } catch (const std::exception& exception) {
        failWithReason("decoding a " + objectClass.className() + " threw: " + exception.what());
    }
    m_current = outer;
    if (hasFailed())
        return {};
    if (!object) {
        failWithReason("the " + objectClass.className() + " could not be decoded");
        return {};
    }
    return ArchiveObject::instance(std::move(object), objectClass);
}

const ArchiveClass* KeyedUnarchiver::allowedClass(const Value::Dictionary& fields, Classes classes)
{
    auto found = fields.find("$class");
    std::optional<uint64_t> uid = found == fields.end() ? std::nullopt : found->second.uidValue();
    if (!uid || *uid == 0 || *uid >= m_objects.size()) {
        failWithReason("an object has no valid \"$class\"");
        return nullptr;
    }
    const Value* name = m_objects[*uid].find("$classname");
    if (!name || !name->stringValue()) {
        failWithReason("a class record has no \"$classname\"");
        return nullptr;
    }
    auto allowed = std::find_if(classes.begin(), classes.end(), [&](const ArchiveClass* candidate) {
        return candidate->className() == *name->stringValue();
    });
    if (allowed == classes.end()) {
        failWithReason("an object of class " + *name->stringValue() + " is not allowed here");
        return nullptr;
    }
    return *allowed;
}

bool KeyedUnarchiver::allows(Classes classes, const ArchiveClass& objectClass)
{
    if (std::find(classes.begin(), classes.end(), &objectClass) != classes.end())
        return true;
    failWithReason("an object of class " + objectClass.className() + " is not allowed here");
    return false;
}

} // namespace platform
