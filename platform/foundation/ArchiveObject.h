#pragma once

#include "platform/foundation/ArchiveClass.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One object of a keyed archive's graph: nil, a property-list scalar (string, number, Boolean,
// data, date), an array or a string-keyed dictionary of objects, or an instance of an
// ArchiveClass of our own.
//
//   ArchiveObject list = ArchiveObject::array({ ArchiveObject::instance(snapshot, Snapshot::archiveClass()) });
//   if (auto snapshot = list.arrayValue()->front().instance<Snapshot>(Snapshot::archiveClass())) ...
//
// Copies are cheap and share the contents; the object does not change after construction (an
// instance it holds may, as that class allows). Safe to read from several threads at once.
class ArchiveObject {
public:
    using Array = std::vector<ArchiveObject>;
    using Dictionary = std::map<std::string, ArchiveObject, std::less<>>;

    ArchiveObject() = default;
    // A property-list value: arrays and dictionaries become arrays and dictionaries of objects.
    // A none value, and a keyed-archive UID (which is not an object), give nil.
    ArchiveObject(const Value&);
    static ArchiveObject array(Array elements);
    static ArchiveObject dictionary(Dictionary entries);
    template <typename T>
    static ArchiveObject instance(std::shared_ptr<T> object, const ArchiveClass& objectClass)
    {
        if (!object)
            return {};
        return ArchiveObject(Instance { std::const_pointer_cast<void>(std::static_pointer_cast<const void>(object)), &objectClass });
    }

    bool isNil() const { return !m_storage && m_scalar.isNone(); }
    // The object's class: a built-in one for the property-list kinds; nullptr for nil.
    const ArchiveClass* archiveClass() const;

    // A string, number, data or date as a property-list value; nullptr for other objects.
    const Value* scalarValue() const;
    const std::string* stringValue() const;
    const Array* arrayValue() const;
    const Dictionary* dictionaryValue() const;
    // The instance when the object is one of `objectClass` made for T; nullptr otherwise.
    template <typename T>
    std::shared_ptr<T> instance(const ArchiveClass& objectClass) const
    {
        const Instance* held = m_storage ? std::get_if<Instance>(m_storage.get()) : nullptr;
        if (!held || held->objectClass != &objectClass || objectClass.type() != typeid(T))
            return nullptr;
        return std::static_pointer_cast<T>(held->object);
    }
    // The instance's address and class, for the archiver; {nullptr, nullptr} for other objects.
    std::pair<const void*, const ArchiveClass*> instanceObject() const;

    // The object as a property-list value; nullopt when it is nil or holds an instance anywhere.
    std::optional<Value> propertyListValue() const;

private:
    struct Instance {
        std::shared_ptr<void> object;
        const ArchiveClass* objectClass;
    };
    using Storage = std::variant<Array, Dictionary, Instance>;

    explicit ArchiveObject(Storage);
    const ArchiveClass* scalarClass() const;

    // A scalar is held as it is (a Value shares its storage already); the other kinds in m_storage.
    Value m_scalar;
    std::shared_ptr<const Storage> m_storage;
};

} // namespace platform
