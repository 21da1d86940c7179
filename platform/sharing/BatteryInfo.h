#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One battery of a nearby device as its advertisement reports it. In a record's advertisement
// fields the list under "batteryInfo" holds these as dictionaries with the keys
// "batteryType" (integer: 1 case, 2 left, 3 right, 4 single battery; others may appear),
// "batteryLevel" (number: fraction of full charge) and "batteryState" (integer; 2 is charging).
//
// A plain value; any thread.
struct BatteryInfo {
    std::int64_t batteryType = 0;
    double batteryLevel = 0;
    std::int64_t batteryState = 0;

    // The record a dictionary describes; nothing unless all three keys hold numbers of their kind.
    static std::optional<BatteryInfo> from(const Value& value);
    // Every record of an array; nothing when the value is not an array or one element is no record.
    static std::optional<std::vector<BatteryInfo>> listFrom(const Value& value);

    Value value() const;
    static Value listValue(const std::vector<BatteryInfo>& infos);

    bool operator==(const BatteryInfo&) const = default;
};

}
