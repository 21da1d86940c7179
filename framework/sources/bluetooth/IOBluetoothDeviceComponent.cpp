/*
 * Maps each part to the text that keeps its identifier apart from those of the other parts of the
 * same device.
 */
#include "framework/sources/bluetooth/IOBluetoothDeviceComponent.h"

namespace ampora {

std::string_view identifierSuffix(IOBluetoothDeviceComponent component)
{
    switch (component) {
    case IOBluetoothDeviceComponent::left:
        return "-(left)";
    case IOBluetoothDeviceComponent::right:
        return "-(right)";
    case IOBluetoothDeviceComponent::case_:
        return "-(case)";
    case IOBluetoothDeviceComponent::single:
        // Leaves the switch for the shared empty result below.
        break;
    }
    return "";
}

}
