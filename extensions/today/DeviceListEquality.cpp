/*
 * Lists of different length are unequal, and so are lists with a null entry in the first, even
 * opposite another null.
 */
#include "extensions/today/DeviceListEquality.h"

#include <algorithm>

namespace ampora {

bool devicesEqual(const ConcreteDeviceList& first, const ConcreteDeviceList& second)
{
    return std::equal(first.begin(), first.end(), second.begin(), second.end(),
        [](const auto& a, const auto& b) { return a && a->isEqual(b.get()); });
}

}
