#include "framework/sources/DefaultDeviceProviders.h"

#include "framework/sources/mac/MacDeviceProvider.h"

namespace ampora {

std::vector<std::shared_ptr<DeviceProvider>> defaultDeviceProviders()
{
    return {
        MacDeviceProvider::create(),
    };
}

}
