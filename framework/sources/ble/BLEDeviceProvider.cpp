/*
 * Tracks nearby Bluetooth Low Energy devices that match a paired classic peer and hands them out
 * as wrappers. The scanner's handlers, set to run on the main queue, pass found and changed
 * devices to one method and lost ones to another; these update m_devices and then notify the
 * delegate. m_devices is used inside m_synchronizationQueue, m_scanner under m_scannerLock. Waking
 * from sleep replaces a running scanner.
 */
#include "framework/sources/ble/BLEDeviceProvider.h"

#include "framework/sources/ble/SFBLEDeviceWrapper.h"
#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "platform/workspace/Workspace.h"

#include <algorithm>

namespace ampora {

std::shared_ptr<BLEDeviceProvider> BLEDeviceProvider::create()
{
    std::shared_ptr<BLEDeviceProvider> provider(new BLEDeviceProvider);
    // Registered here because a weak pointer needs a shared owner, which the constructor does not
    // have yet. The weak capture keeps the observer from holding the provider alive.
    provider->m_wakeObservation = platform::Workspace::shared().addDidWakeObserver(platform::DispatchQueue::main(),
        [weakProvider = std::weak_ptr(provider)] {
            if (auto provider = weakProvider.lock())
                provider->receiveWakeNote();
        });
    return provider;
}

BLEDeviceProvider::BLEDeviceProvider()
    : m_synchronizationQueue(platform::DispatchQueue::create(std::string(applicationIdentifier) + ".synchronization-queue"))
    , m_classicManager(platform::ClassicManager::create(m_synchronizationQueue))
{
}

DeviceList BLEDeviceProvider::connectedDevices() const
{
    DeviceList devices;
    // Wrappers are built inside the queue so that the map does not change during the loop.
    m_synchronizationQueue->sync([&] {
        for (const auto& [identifier, pair] : m_devices)
            devices.push_back(std::make_shared<SFBLEDeviceWrapper>(pair.first, pair.second));
    });
    return devices;
}

void BLEDeviceProvider::start()
{
    auto scanner = makeScanner();
    std::shared_ptr<platform::BLEScanner> replaced;
    {
        std::lock_guard lock(m_scannerLock);
        replaced = std::exchange(m_scanner, scanner);
    }
    scanner->activate([](const std::optional<platform::Error>& error) {
        if (error)
            Log::frameworkLog().error("failed to activate scanner: %@", error->localizedDescription());
        else
            Log::frameworkLog().info("did activate scanner");
    });
}

void BLEDeviceProvider::stop()
{
    std::shared_ptr<platform::BLEScanner> scanner;
    {
        std::lock_guard lock(m_scannerLock);
        // Taking the pointer out under the lock makes a second stop find null and do nothing;
        // invalidate runs after the lock is released.
        scanner = std::exchange(m_scanner, nullptr);
    }
    if (scanner)
        scanner->invalidate();
}

void BLEDeviceProvider::receiveWakeNote()
{
    std::shared_ptr<platform::BLEScanner> scanner;
    {
        std::lock_guard lock(m_scannerLock);
        scanner = std::exchange(m_scanner, nullptr);
    }
    // No scanner means not started or already stopped, and waking must not begin a scan then.
    if (!scanner)
        return;
    scanner->invalidate();
    start();
}

std::shared_ptr<platform::BLEScanner> BLEDeviceProvider::makeScanner()
{
    auto scanner = platform::BLEScanner::create(scannerType);
    scanner->setChangeFlags(~std::uint64_t { 0 });
    scanner->setDispatchQueue(platform::DispatchQueue::main());
    // The provider holds the scanner and the scanner its handlers, so a strong capture would keep
    // both alive in a cycle.
    std::weak_ptr<BLEDeviceProvider> weakThis = weak_from_this();
    scanner->setDeviceFoundHandler([weakThis](const std::shared_ptr<platform::BLEDevice>& device) {
        if (auto self = weakThis.lock()) {
            Log::frameworkLog().debug("did find device %@", *device);
            self->handleFoundDevice(device);
        }
    });
    // A change goes through the same checks as a discovery and, when it passes them, replaces the
    // stored pair.
    scanner->setDeviceChangedHandler([weakThis](const std::shared_ptr<platform::BLEDevice>& device) {
        if (auto self = weakThis.lock()) {
            Log::frameworkLog().debug("device did change %@", *device);
            self->handleFoundDevice(device);
        }
    });
    scanner->setDeviceLostHandler([weakThis](const std::shared_ptr<platform::BLEDevice>& device) {
        Log::frameworkLog().debug("did lose device %@", *device);
        if (auto self = weakThis.lock())
            self->handleLostDevice(device);
    });
    return scanner;
}

void BLEDeviceProvider::handleFoundDevice(const std::shared_ptr<platform::BLEDevice>& device)
{
    auto peers = m_classicManager->retrievePairedPeers();
    const auto& identifier = device->identifier();
    if (!peers || !identifier)
        return;
    auto peer = std::find_if(peers->begin(), peers->end(), [&](const auto& peer) { return peer && peer->identifier() == *identifier; });
    if (peer == peers->end())
        return;
    // A missing or non-Boolean state counts as not paired.
    auto pairingState = (*peer)->valueForKey("pairingState");
    if (!pairingState.value() || !pairingState.value()->boolValue().value_or(false))
        return;

    m_synchronizationQueue->sync([&] { m_devices[*identifier] = Pair { device, *peer }; });
    // Called after the block, so a delegate that asks for connectedDevices() in reply sees the new
    // map and does not re-enter the queue from inside it.
    notifyDelegate();
}

void BLEDeviceProvider::handleLostDevice(const std::shared_ptr<platform::BLEDevice>& device)
{
    if (!device->paired())
        return;
    // Erasing an unknown identifier does nothing; the delegate is notified all the same.
    m_synchronizationQueue->sync([&] {
        if (const auto& identifier = device->identifier())
            m_devices.erase(*identifier);
    });
    notifyDelegate();
}

}
