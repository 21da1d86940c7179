#pragma once

#include "platform/foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>

namespace platform {

// A nearby device as the scanner sees it: a stable identifier (a UUID in text form; none when the
// backend has none), the fields decoded from its latest advertisement, and whether the device is
// paired with this computer.
//
//   fields: { "model" = "Device1,8206"; "batteryInfo" = ( { batteryType = 2; ... }, ... ) }
//   (see BatteryInfo for the battery records).
//
// One object per device and scanner session: the scanner hands the same object to the found,
// changed and lost handlers, and backends update it in place, so whoever keeps it reads the
// current advertisement. Every member is thread-safe; the setters are for backends.
class BLEDevice {
public:
    explicit BLEDevice(std::optional<std::string> identifier, Value advertisementFields = {}, bool paired = false);
    BLEDevice(const BLEDevice&) = delete;
    BLEDevice& operator=(const BLEDevice&) = delete;

    const std::optional<std::string>& identifier() const { return m_identifier; }
    Value advertisementFields() const;
    bool paired() const;

    void setAdvertisementFields(Value fields);
    void setPaired(bool paired);

    // For logs: "<BLEDevice identifier=…, paired=…, fields=…>".
    std::string description() const;

private:
    const std::optional<std::string> m_identifier;
    mutable std::mutex m_mutex;
    Value m_advertisementFields;
    bool m_paired;
};

}
