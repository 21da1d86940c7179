/*
 * Converts battery records to and from the dictionary form found in advertisement fields, using
 * the same three key constants in both directions so that what value() and listValue() write can
 * be read back by from() and listFrom().
 */
#include "platform/sharing/BatteryInfo.h"

namespace platform {

namespace {
constexpr const char* typeKey = "batteryType";
constexpr const char* levelKey = "batteryLevel";
constexpr const char* stateKey = "batteryState";
}

std::optional<BatteryInfo> BatteryInfo::from(const Value& value)
{
    const Value* type = value.find(typeKey);
    const Value* level = value.find(levelKey);
    const Value* state = value.find(stateKey);
    if (!type || !level || !state)
        return std::nullopt;
    auto typeNumber = type->integerValue();
    // A whole number is accepted here: a level of 1 is read as 1.0, whereas a type of 2.5 is
    // refused by integerValue().
    auto levelNumber = level->realValue();
    auto stateNumber = state->integerValue();
    if (!typeNumber || !levelNumber || !stateNumber)
        return std::nullopt;
    return BatteryInfo { *typeNumber, *levelNumber, *stateNumber };
}

std::optional<std::vector<BatteryInfo>> BatteryInfo::listFrom(const Value& value)
{
    const Value::Array* array = value.arrayValue();
    if (!array)
        return std::nullopt;
    std::vector<BatteryInfo> infos;
    infos.reserve(array->size());
    for (const Value& element : *array) {
        auto info = from(element);
        // One bad element discards the records already read, so a caller does not get a partial
        // list. An empty array skips the loop and gives an empty list, not nothing.
        if (!info)
            return std::nullopt;
        infos.push_back(*info);
    }
    return infos;
}

Value BatteryInfo::value() const
{
    return Value::Dictionary { { typeKey, batteryType }, { levelKey, batteryLevel }, { stateKey, batteryState } };
}

Value BatteryInfo::listValue(const std::vector<BatteryInfo>& infos)
{
    Value::Array array;
    for (const BatteryInfo& info : infos)
        array.push_back(info.value());
    return array;
}

}
