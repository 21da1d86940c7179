/*
 * Resolves keys step by step: a path is split at its dots, and the value found for one key becomes
 * the target of the next. Setting walks the same way up to the last key and leaves that one to the
 * object it reaches.
 */
#include "platform/foundation/KeyValueCoding.h"

#include "platform/foundation/Object.h"

namespace platform {

AnyValue valueForKey(const AnyValue& target, const std::string& key)
{
    if (auto object = target.object())
        return object->valueForKey(key);
    if (auto elements = target.elements()) {
        AnyValue::Array values;
        values.reserve(elements->size());
        // The recursion lets a key pass through nested arrays, keeping their shape.
        for (const auto& element : *elements)
            values.push_back(valueForKey(element, key));
        return values;
    }
    const Value* entry = target.value() ? target.value()->find(key) : nullptr;
    return entry ? AnyValue(*entry) : AnyValue();
}

AnyValue valueForKeyPath(const AnyValue& target, std::string_view keyPath)
{
    AnyValue value = target;
    // An empty path has no keys and gives the target itself.
    for (const auto& key : splitKeyPath(keyPath))
        value = valueForKey(value, key);
    return value;
}

bool setValueForKeyPath(const AnyValue& target, std::string_view keyPath, const AnyValue& value)
{
    auto keys = splitKeyPath(keyPath);
    if (keys.empty())
        return false;
    AnyValue owner = target;
    for (size_t index = 0; index + 1 < keys.size(); ++index)
        owner = valueForKey(owner, keys[index]);
    auto object = owner.object();
    // A null object covers a broken link as well as a dictionary or array owner.
    return object && object->setValueForKey(keys.back(), value);
}

std::vector<std::string> splitKeyPath(std::string_view keyPath)
{
    std::vector<std::string> keys;
    while (!keyPath.empty()) {
        auto dot = keyPath.find('.');
        // Without a dot the length is npos, which takes the whole rest. "a..b" yields an empty key
        // in the middle, while "a." yields just "a".
        keys.emplace_back(keyPath.substr(0, dot));
        keyPath = dot == std::string_view::npos ? std::string_view() : keyPath.substr(dot + 1);
    }
    return keys;
}

} // namespace platform
