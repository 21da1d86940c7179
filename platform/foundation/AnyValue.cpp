/*
 * Wraps a plist value, an object, an array or a reference in one variant, which the accessors and
 * description() probe one alternative at a time.
 */
#include "platform/foundation/AnyValue.h"

#include "platform/foundation/Object.h"

namespace platform {

// A none Value is not stored, so the result equals a default-constructed AnyValue.
AnyValue::AnyValue(Value value)
{
    if (!value.isNone())
        m_storage = std::move(value);
}

AnyValue::AnyValue(std::optional<Value> value)
    : AnyValue(value ? std::move(*value) : Value())
{
}

AnyValue::AnyValue(Array array)
    : m_storage(std::move(array))
{
}

std::shared_ptr<Object> AnyValue::object() const
{
    const auto* object = std::get_if<std::shared_ptr<Object>>(&m_storage);
    return object ? *object : nullptr;
}

std::optional<AnyValue::Array> AnyValue::elements() const
{
    if (const auto* array = arrayValue())
        return *array;
    const auto* plistArray = value() ? value()->arrayValue() : nullptr;
    if (!plistArray)
        return std::nullopt;
    // Wraps each plist element in an AnyValue, so callers see both kinds of array alike.
    return Array(plistArray->begin(), plistArray->end());
}

bool operator==(const AnyValue& a, const AnyValue& b)
{
    // Objects are equal only when they are the same instance, because shared_ptr compares
    // addresses.
    return a.m_storage == b.m_storage;
}

std::string AnyValue::description() const
{
    if (const auto* plist = value())
        return plist->description();
    if (auto described = object())
        return described->description();
    if (const auto* array = arrayValue()) {
        std::string text = "[";
        for (const auto& element : *array)
            text += (text.size() > 1 ? ", " : "") + element.description();
        return text + "]";
    }
    return std::holds_alternative<Reference>(m_storage) ? "<reference>" : "none";
}

} // namespace platform
