#pragma once

#include "framework/observer/DeviceProvider.h"

#include <memory>
#include <vector>

namespace ampora {

// The system's device sources, in the order in which the observer lists their devices: the
// computer's own power sources first. Every call makes new sources (a shared source returns its
// one instance); none is started and none has a delegate. The helper's device service registers
// exactly these with its DeviceObserver.
std::vector<std::shared_ptr<DeviceProvider>> defaultDeviceProviders();

}
