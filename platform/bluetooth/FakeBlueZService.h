#pragma once

#include "platform/base/Subscription.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class DBusConnection;

// A BlueZ of the tests' own: it takes org.bluez on a bus (a private daemon's) and exports, under an
// object manager at "/", the adapter /org/bluez/hci0 and the devices a test adds, with the
// interfaces and property types BlueZ uses: org.bluez.Adapter1 (Powered, Discovering;
// SetDiscoveryFilter, StartDiscovery, StopDiscovery), org.bluez.Device1, org.bluez.Battery1, and
// the Battery Service over GATT (org.bluez.GattService1 0x180F with its GattCharacteristic1 0x2A19,
// whose ReadValue answers the level while the device is connected). Every change is signalled as
// BlueZ does. Destroying it drops the name and its objects, as a stopped daemon does.
//
//     FakeBlueZService bluez(DBusConnection::connect(daemon.address()));
//     bluez.addDevice({ .address = "00:1A:7D:DA:71:13", .name = "Headset", .battery = 80 });
//
// Main thread only; the test's run loop serves it.
class FakeBlueZService {
public:
    struct Device {
        std::string address;
        std::string name;
        std::optional<std::uint32_t> deviceClass {};
        std::optional<std::uint16_t> appearance {};
        std::vector<std::string> uuids {};
        bool paired = true;
        bool connected = true;
        bool servicesResolved = true;
        // Battery1.Percentage; none: no Battery1.
        std::optional<std::uint8_t> battery {};
        // The Battery Level over GATT; none: no Battery Service.
        std::optional<std::uint8_t> gattBatteryLevel {};
    };

    static constexpr const char* adapterPath = "/org/bluez/hci0";
    static std::string devicePath(const std::string& address);

    // `nameOwned` runs once the bus has given it org.bluez.
    explicit FakeBlueZService(std::shared_ptr<DBusConnection> bus, bool powered = true, std::function<void()> nameOwned = {});
    ~FakeBlueZService();

    // Whether the bus has given it org.bluez (soon after creation).
    bool ownsName() const { return *m_ownsName; }

    void addDevice(Device device);
    void removeDevice(const std::string& address);
    void setConnected(const std::string& address, bool connected);
    void setServicesResolved(const std::string& address, bool resolved);
    // Adds, changes or (with none) removes the device's Battery1. A change that is not
    // `signalled` is seen only by those who read the objects again.
    void setBattery(const std::string& address, std::optional<std::uint8_t> percentage, bool signalled = true);
    void setPowered(bool powered);

    bool isDiscovering() const { return m_state->discovering; }
    // The Transport of the last SetDiscoveryFilter.
    const std::string& discoveryTransport() const { return m_state->transport; }
    int gattReadCount(const std::string& address) const;

private:
    struct State {
        std::map<std::string, Device> devices;
        std::map<std::string, int> reads;
        bool discovering = false;
        std::string transport;
    };

    void exportAdapter(bool powered);
    void exportGATT(const Device& device);

    const std::shared_ptr<DBusConnection> m_bus;
    const std::shared_ptr<State> m_state = std::make_shared<State>();
    const std::shared_ptr<bool> m_ownsName = std::make_shared<bool>(false);
    std::vector<Subscription> m_registrations;
    std::map<std::string, std::vector<Subscription>> m_deviceObjects;
};

}
