#pragma once

#include "framework/observer/DeviceProvider.h"
#include "platform/base/Subscription.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/sharing/BLEDevice.h"
#include "platform/sharing/BLEScanner.h"
#include "platform/sharing/ClassicManager.h"
#include "platform/sharing/ClassicPeer.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace ampora {

// The device source for nearby audio devices (earbuds, headphones, speakers that advertise their
// batteries). It listens to the nearby-device scanner and lists every device that the scanner
// has found or changed and that matches a classic peer paired with this computer whose
// "pairingState" is true, as an SFBLEDeviceWrapper. A device leaves the list only when the
// scanner loses it with its paired flag set. After a system wake a started source replaces its
// scanner by a new one.
//
//   auto provider = BLEDeviceProvider::create();
//   observer->registerDeviceProvider(provider);   // sets the delegate
//   observer->start();                            // provider->start()
//
// Threads: scanner events arrive on the main queue, and the delegate is told there after each
// change. The device table is touched only inside the synchronisation queue, by synchronous
// hand-offs; `connectedDevices()` may be called from any thread except that queue. start(),
// stop() and wakes (delivered on the main queue) may come from any thread.
class BLEDeviceProvider final : public DeviceProvider, public std::enable_shared_from_this<BLEDeviceProvider> {
public:
    static constexpr std::int64_t scannerType = 7;

    // Made with its classic-peer manager on the synchronisation queue, registered for wakes.
    static std::shared_ptr<BLEDeviceProvider> create();
    BLEDeviceProvider(const BLEDeviceProvider&) = delete;
    BLEDeviceProvider& operator=(const BLEDeviceProvider&) = delete;

    // One new wrapper per table entry.
    DeviceList connectedDevices() const override;
    // Makes a new scanner (type 7, every change flag, main queue), replacing any held, and
    // activates it; the outcome is logged.
    void start() override;
    // Invalidates and drops the scanner; the table keeps its entries.
    void stop() override;
    // Restarts a scanner that is held; nothing when stopped or never started.
    void receiveWakeNote();
    // Lists the record when the first paired peer of its identifier reports "pairingState" true,
    // and tells the delegate; otherwise nothing happens.
    void handleFoundDevice(const std::shared_ptr<platform::BLEDevice>& device);

private:
    using Pair = std::pair<std::shared_ptr<platform::BLEDevice>, std::shared_ptr<platform::ClassicPeer>>;

    BLEDeviceProvider();
    void handleLostDevice(const std::shared_ptr<platform::BLEDevice>& device);
    std::shared_ptr<platform::BLEScanner> makeScanner();

    const std::shared_ptr<platform::DispatchQueue> m_synchronizationQueue;
    const std::shared_ptr<platform::ClassicManager> m_classicManager;
    std::mutex m_scannerLock;
    std::shared_ptr<platform::BLEScanner> m_scanner;
    // Keyed by the record's identifier; only inside m_synchronizationQueue.
    std::map<std::string, Pair> m_devices;
    platform::Subscription m_wakeObservation;
};

}
