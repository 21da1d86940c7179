#pragma once

#include "platform/bluetooth/BluetoothUUID.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace platform::gatt {

// Whether a discovery limited to `filter` (everything without one) wants `uuid`.
inline bool isWanted(const std::optional<std::vector<BluetoothUUID>>& filter, const BluetoothUUID& uuid)
{
    return !filter || std::ranges::find(*filter, uuid) != filter->end();
}

// The object of `uuid` among `existing` (a service or characteristic found before), or a new one,
// so that rediscovery keeps identities.
template <typename Object>
std::shared_ptr<Object> reuse(const std::vector<std::shared_ptr<Object>>& existing, const BluetoothUUID& uuid)
{
    auto found = std::ranges::find_if(existing, [&](const auto& object) { return object->uuid() == uuid; });
    return found != existing.end() ? *found : std::make_shared<Object>(uuid);
}

}
