#pragma once

#include <string_view>

namespace platform {

// The keys of a power-source description dictionary and their published values.
namespace PowerSourceKey {
inline constexpr std::string_view name = "Name";                                 // string
inline constexpr std::string_view type = "Type";                                 // string: typeInternalBattery
inline constexpr std::string_view isPresent = "Is Present";                      // Boolean
inline constexpr std::string_view currentCapacity = "Current Capacity";          // integer
inline constexpr std::string_view maxCapacity = "Max Capacity";                  // integer
inline constexpr std::string_view isCharging = "Is Charging";                    // Boolean
inline constexpr std::string_view isCharged = "Is Charged";                      // Boolean
inline constexpr std::string_view timeToEmpty = "Time to Empty";                 // integer, minutes
inline constexpr std::string_view timeToFullCharge = "Time to Full Charge";      // integer, minutes
inline constexpr std::string_view powerSourceState = "Power Source State";       // string: one of the states below
inline constexpr std::string_view hardwareSerialNumber = "Hardware Serial Number"; // string

inline constexpr std::string_view typeInternalBattery = "InternalBattery";
inline constexpr std::string_view stateBatteryPower = "Battery Power";
inline constexpr std::string_view stateACPower = "AC Power";
}

}
