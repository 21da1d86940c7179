#pragma once

#include "platform/foundation/Error.h"

#include <memory>
#include <optional>

namespace platform {

class GATTCharacteristic;
class GATTService;
class Peripheral;

// Told the results of a peripheral's requests, on the queue of the central manager that
// connected the peripheral. An error means the request failed; the objects then keep what they
// had. Every member does nothing by default.
class PeripheralDelegate {
public:
    virtual ~PeripheralDelegate() = default;

    // Peripheral::services() holds the services found.
    virtual void didDiscoverServices(const std::shared_ptr<Peripheral>&, const std::optional<Error>&) { }
    // The service's characteristics() holds the characteristics found.
    virtual void didDiscoverCharacteristics(const std::shared_ptr<Peripheral>&, const std::shared_ptr<GATTService>&, const std::optional<Error>&) { }
    // The characteristic's value() holds the value read.
    virtual void didUpdateValue(const std::shared_ptr<Peripheral>&, const std::shared_ptr<GATTCharacteristic>&, const std::optional<Error>&) { }
};

}
