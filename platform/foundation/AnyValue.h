#pragma once

#include "platform/foundation/Value.h"

#include <concepts>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

namespace platform {

class Object;

// A value as key-value coding passes it: none, a property-list Value, an Object, a shared
// reference to an object of any other class (an Image, say), or an array of these.
//
//   AnyValue level = device->valueForKey("batteryPercentLevel");        // a Value
//   AnyValue icon = device->valueForKey("icon");                        // a reference
//   if (auto image = icon.reference<Image>()) ...
//   AnyValue entries = center->valueForKey("devicePreferenceEntries");  // an array of Objects
//
// A none Value, an empty optional and a null pointer all make none. Copies share what they hold;
// an AnyValue may be read from several threads at once (what it points to keeps its own rules).
class AnyValue {
public:
    using Array = std::vector<AnyValue>;

    AnyValue() = default;
    AnyValue(std::nullopt_t) { }
    AnyValue(Value);
    AnyValue(std::optional<Value>);
    AnyValue(Array);
    template<typename T>
        requires std::derived_from<T, Object>
    AnyValue(std::shared_ptr<T> object)
    {
        if (object)
            m_storage = std::shared_ptr<Object>(std::const_pointer_cast<std::remove_const_t<T>>(std::move(object)));
    }
    template<typename T>
        requires(!std::derived_from<T, Object>)
    AnyValue(std::shared_ptr<T> reference)
    {
        if (reference)
            m_storage = Reference { std::shared_ptr<const void>(std::move(reference)), &typeid(std::remove_const_t<T>) };
    }

    bool isNone() const { return std::holds_alternative<std::monostate>(m_storage); }
    explicit operator bool() const { return !isNone(); }

    // The property-list value; nullptr for anything else.
    const Value* value() const { return std::get_if<Value>(&m_storage); }
    // The property-list value, or a none Value for anything else.
    Value asValue() const { return value() ? *value() : Value(); }
    std::shared_ptr<Object> object() const;
    template<typename T>
    std::shared_ptr<T> object() const { return std::dynamic_pointer_cast<T>(object()); }
    // The reference when it was made from a pointer to exactly T (const or not).
    template<typename T>
    std::shared_ptr<const T> reference() const
    {
        const auto* reference = std::get_if<Reference>(&m_storage);
        if (!reference || *reference->type != typeid(T))
            return nullptr;
        return std::static_pointer_cast<const T>(reference->pointer);
    }
    const Array* arrayValue() const { return std::get_if<Array>(&m_storage); }
    // The elements of an array of either kind (a property-list array's elements as Values);
    // nullopt for anything else.
    std::optional<Array> elements() const;

    // Values compare by contents, objects and references by identity, arrays element by element.
    friend bool operator==(const AnyValue&, const AnyValue&);

    // Values as Value::description, objects as Object::description, "<reference>", "[a, b]", "none".
    std::string description() const;
    friend std::ostream& operator<<(std::ostream& stream, const AnyValue& value) { return stream << value.description(); }

private:
    struct Reference {
        std::shared_ptr<const void> pointer;
        const std::type_info* type;
        bool operator==(const Reference& other) const { return pointer == other.pointer; }
    };

    std::variant<std::monostate, Value, std::shared_ptr<Object>, Reference, Array> m_storage;
};

} // namespace platform
