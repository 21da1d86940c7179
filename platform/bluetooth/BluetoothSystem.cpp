#include "platform/bluetooth/BluetoothSystem.h"

#include "platform/bluetooth/FakeBluetoothSystem.h"

namespace platform {

std::shared_ptr<BluetoothSystem> BluetoothSystem::shared()
{
    static const std::shared_ptr<BluetoothSystem> system = [] {
        auto empty = FakeBluetoothSystem::create();
        empty->setCentralState(CentralManagerState::unsupported);
        return empty;
    }();
    return system;
}

}
