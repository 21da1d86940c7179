#pragma once

#include <memory>

namespace platform {

class CentralManager;
class Peripheral;

// Told a central manager's events, always on the queue the manager was made with. Every member
// but the state change does nothing by default.
class CentralManagerDelegate {
public:
    virtual ~CentralManagerDelegate() = default;

    // Once soon after the manager is made, then after every change of CentralManager::state().
    virtual void centralManagerDidUpdateState(CentralManager&) = 0;
    // A peripheral seen while scanning, with its signal strength in dBm.
    virtual void didDiscoverPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&, int) { }
    // A connection asked for with CentralManager::connect is up.
    virtual void didConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&) { }
};

}
