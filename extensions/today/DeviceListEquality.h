#pragma once

#include "framework/model/ConcreteDevice.h"

namespace ampora {

// Same count and pairwise equal in order, by ConcreteDevice::isEqual (identifier, name, level and
// charging state; the icon takes no part).
bool devicesEqual(const ConcreteDeviceList& first, const ConcreteDeviceList& second);

}
