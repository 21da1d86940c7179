#pragma once

#include "platform/foundation/AnyValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Key-value coding on any AnyValue, the rules Object's key-path members follow:
// - an Object answers its valueForKey;
// - a dictionary Value answers its entry for the key (none when absent);
// - an array of either kind answers the array of every element's value for the key, in order,
//   none where an element has none, so that indices stay those of the array;
// - anything else answers none.
//
//   valueForKeyPath(AnyValue(controller), "arrangedObjects.deviceName")   // ["Mouse", "Phone"]
//
// Safe from any thread as far as the objects' own valueForKey is.
AnyValue valueForKey(const AnyValue& target, const std::string& key);
AnyValue valueForKeyPath(const AnyValue& target, std::string_view keyPath);
// setValueForKey of the object the path but its last key leads to; false when that is no Object.
bool setValueForKeyPath(const AnyValue& target, std::string_view keyPath, const AnyValue& value);

// "a.b.c" -> { "a", "b", "c" }; an empty path gives no keys.
std::vector<std::string> splitKeyPath(std::string_view keyPath);

} // namespace platform
