#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

Value::Dictionary withClass(Value::Dictionary dictionary, uint64_t classUID)
{
    dictionary.emplace("$class", Value::uid(classUID));
    return dictionary;
}

}

Value KeyedArchiver::archive(const ArchiveObject& root)
{
    KeyedArchiver archiver;
    archiver.m_objects.emplace_back("$null");
    uint64_t rootUID = archiver.add(root);
    return Value(Value::Dictionary {
        { "$archiver", Value("NSKeyedArchiver") },
        { "$version", Value(100000) },
        { "$top", Value(Value::Dictionary { { rootKey, Value::uid(rootUID) } }) },
        { "$objects", Value(std::move(archiver.m_objects)) },
    });
}

std::optional<std::vector<uint8_t>> KeyedArchiver::archivedData(const ArchiveObject& root, std::string* failureReason)
{
    return serializePlist(archive(root), PlistFormat::binary, failureReason);
}

void KeyedArchiver::encodeObject(const ArchiveObject& object, std::string_view key)
{
    Value::Dictionary* current = m_current;
    Value reference = Value::uid(add(object));
    m_current = current;
    m_current->insert_or_assign(std::string(key), std::move(reference));
}

void KeyedArchiver::encodeBool(bool value, std::string_view key)
{
    m_current->insert_or_assign(std::string(key), Value(value));
}

void KeyedArchiver::encodeInt64(int64_t value, std::string_view key)
{
    m_current->insert_or_assign(std::string(key), Value(value));
}

void KeyedArchiver::encodeDouble(double value, std::string_view key)
{
    m_current->insert_or_assign(std::string(key), Value(value));
}

uint64_t KeyedArchiver::add(const ArchiveObject& object)
{
    const ArchiveClass* objectClass = object.archiveClass();
    if (!objectClass)
        return 0;
    switch (objectClass->kind()) {
    case ArchiveClass::Kind::string: {
        const std::string& text = *object.stringValue();
        if (auto known = m_strings.find(text); known != m_strings.end())
            return known->second;
        uint64_t uid = m_objects.size();
        m_objects.push_back(*object.scalarValue());
        m_strings.emplace(*m_objects.back().stringValue(), uid);
        return uid;
    }
    case ArchiveClass::Kind::number:
    case ArchiveClass::Kind::data:
        m_objects.push_back(*object.scalarValue());
        return m_objects.size() - 1;
    case ArchiveClass::Kind::date: {
        uint64_t uid = reserve();
        Value::Dictionary fields { { "NS.time", Value(*object.scalarValue()->dateValue()) } };
        m_objects[uid] = Value(withClass(std::move(fields), classRecord(*objectClass)));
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

uint64_t KeyedArchiver::addContainer(const ArchiveObject& object)
{
    uint64_t uid = reserve();
    Value::Dictionary fields;
    Value::Array objects;
    if (const ArchiveObject::Array* elements = object.arrayValue()) {
        for (const ArchiveObject& element : *elements)
            objects.push_back(Value::uid(add(element)));
    } else {
        Value::Array keys;
        for (const auto& [key, value] : *object.dictionaryValue()) {
            keys.push_back(Value::uid(add(ArchiveObject(Value(key)))));
            objects.push_back(Value::uid(add(value)));
        }
        fields.emplace("NS.keys", Value(std::move(keys)));
    }
    fields.emplace("NS.objects", Value(std::move(objects)));
    m_objects[uid] = Value(withClass(std::move(fields), classRecord(*object.archiveClass())));
    return uid;
}

uint64_t KeyedArchiver::addInstance(const void* object, const ArchiveClass& objectClass)
{
    if (auto known = m_instances.find(object); known != m_instances.end())
        return known->second;
    uint64_t uid = reserve();
    m_instances.emplace(object, uid);
    Value::Dictionary fields;
    Value::Dictionary* outer = m_current;
    m_current = &fields;
    objectClass.encoder()(object, *this);
    m_current = outer;
    m_objects[uid] = Value(withClass(std::move(fields), classRecord(objectClass)));
    return uid;
}

uint64_t KeyedArchiver::reserve()
{
    m_objects.emplace_back();
    return m_objects.size() - 1;
}

uint64_t KeyedArchiver::classRecord(const ArchiveClass& objectClass)
{
    if (auto known = m_classes.find(&objectClass); known != m_classes.end())
        return known->second;
    Value::Array names(objectClass.classNames().begin(), objectClass.classNames().end());
    m_objects.emplace_back(Value::Dictionary {
        { "$classname", Value(objectClass.className()) },
        { "$classes", Value(std::move(names)) },
    });
    uint64_t uid = m_objects.size() - 1;
    m_classes.emplace(&objectClass, uid);
    return uid;
}

} // namespace platform
