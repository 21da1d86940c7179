/*
 * Builds archive objects and converts them to and from property-list Values. A scalar sits in
 * m_scalar with m_storage null, an array, dictionary or instance sits in the shared m_storage, and
 * nil leaves both empty. The accessors therefore test m_storage first and look at m_scalar only
 * when it is null. Conversion recurses in both directions, but only graphs without nil or
 * instances convert back.
 */
#include "platform/foundation/ArchiveObject.h"

namespace platform {

ArchiveObject::ArchiveObject(Storage storage)
    : m_storage(std::make_shared<const Storage>(std::move(storage)))
{
}

// Converts depth first. A none or UID element becomes a nil element and keeps its place, so an
// array of a UID and 1 gives two objects, and propertyListValue() then refuses the whole array.
ArchiveObject::ArchiveObject(const Value& value)
{
    switch (value.type()) {
    case Value::Type::none:
    case Value::Type::uid:
        return;
    case Value::Type::array: {
        Array elements;
        for (const Value& element : *value.arrayValue())
            elements.emplace_back(element);
        *this = array(std::move(elements));
        return;
    }
    case Value::Type::dictionary: {
        Dictionary entries;
        for (const auto& [key, element] : *value.dictionaryValue())
            entries.emplace(key, ArchiveObject(element));
        *this = dictionary(std::move(entries));
        return;
    }
    default:
        // m_storage stays null, which is what marks this object as a scalar.
        m_scalar = value;
    }
}

ArchiveObject ArchiveObject::array(Array elements)
{
    return ArchiveObject(Storage(std::move(elements)));
}

ArchiveObject ArchiveObject::dictionary(Dictionary entries)
{
    return ArchiveObject(Storage(std::move(entries)));
}

const ArchiveClass* ArchiveObject::archiveClass() const
{
    if (!m_storage)
        return m_scalar.isNone() ? nullptr : scalarClass();
    if (std::holds_alternative<Array>(*m_storage))
        return &ArchiveClass::array();
    if (std::holds_alternative<Dictionary>(*m_storage))
        return &ArchiveClass::dictionary();
    // Only Instance is left at this point, so std::get cannot throw.
    return std::get<Instance>(*m_storage).objectClass;
}

// Call only for a scalar that is not none: the default branch, meant for integers, reals and
// Booleans, would report none as a number too.
const ArchiveClass* ArchiveObject::scalarClass() const
{
    switch (m_scalar.type()) {
    case Value::Type::string:
        return &ArchiveClass::string();
    case Value::Type::data:
        return &ArchiveClass::data();
    case Value::Type::date:
        return &ArchiveClass::date();
    default:
        return &ArchiveClass::number();
    }
}

const Value* ArchiveObject::scalarValue() const
{
    // Points into this very object, so it is good only while this copy lives and is not assigned
    // to.
    return m_scalar.isNone() ? nullptr : &m_scalar;
}

const std::string* ArchiveObject::stringValue() const
{
    const Value* scalar = scalarValue();
    return scalar ? scalar->stringValue() : nullptr;
}

const ArchiveObject::Array* ArchiveObject::arrayValue() const
{
    // Points into the shared storage, which lasts as long as some copy still holds it.
    return m_storage ? std::get_if<Array>(m_storage.get()) : nullptr;
}

const ArchiveObject::Dictionary* ArchiveObject::dictionaryValue() const
{
    return m_storage ? std::get_if<Dictionary>(m_storage.get()) : nullptr;
}

std::pair<const void*, const ArchiveClass*> ArchiveObject::instanceObject() const
{
    const Instance* held = m_storage ? std::get_if<Instance>(m_storage.get()) : nullptr;
    return held ? std::pair<const void*, const ArchiveClass*>(held->object.get(), held->objectClass) : std::pair<const void*, const ArchiveClass*>();
}

// All or nothing: one nil or instance at any depth makes every enclosing call return nullopt, so
// no partly converted container gets out.
std::optional<Value> ArchiveObject::propertyListValue() const
{
    if (const Value* scalar = scalarValue())
        return *scalar;
    if (const Array* elements = arrayValue()) {
        Value::Array values;
        for (const ArchiveObject& element : *elements) {
            std::optional<Value> value = element.propertyListValue();
            if (!value)
                return std::nullopt;
            values.push_back(std::move(*value));
        }
        return Value(std::move(values));
    }
    if (const Dictionary* entries = dictionaryValue()) {
        Value::Dictionary values;
        for (const auto& [key, element] : *entries) {
            std::optional<Value> value = element.propertyListValue();
            if (!value)
                return std::nullopt;
            values.emplace(key, std::move(*value));
        }
        return Value(std::move(values));
    }
    return std::nullopt;
}

} // namespace platform
