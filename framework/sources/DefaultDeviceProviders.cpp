/*
 * Builds the list of four device sources anew at each call; the first three come from create(),
 * the last is the instance that shared() hands out.
 */
#include "framework/sources/DefaultDeviceProviders.h"

#include "framework/sources/ble/BLEDeviceProvider.h"
#include "framework/sources/bluetooth/BluetoothDeviceProvider.h"
#include "framework/sources/mac/MacDeviceProvider.h"
#include "framework/sources/mobiledevice/MobileDeviceProvider.h"

namespace ampora {

std::vector<std::shared_ptr<DeviceProvider>> defaultDeviceProviders()
{
    return {
        MacDeviceProvider::create(),
        BluetoothDeviceProvider::create(),
        BLEDeviceProvider::create(),
        MobileDeviceProvider::shared(),
    };
}

}
