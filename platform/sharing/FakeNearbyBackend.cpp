/*
 * Keeps a list of devices in range and a list of activated scanners, and turns calls from code
 * into scanner events. find() and lose() first update the range under the mutex, then report to
 * the active scanners; change() only reports. Activation registers a scanner and replays the
 * devices already in range. Scanners are held weakly, so the backend does not extend their life.
 */
#include "platform/sharing/FakeNearbyBackend.h"

#include <algorithm>

namespace platform {

void FakeNearbyBackend::find(std::shared_ptr<BLEDevice> device)
{
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_devicesInRange.begin(), m_devicesInRange.end(), device) == m_devicesInRange.end())
            m_devicesInRange.push_back(device);
    }
    // Must come after the lock is released: reportToAll() goes through activeScanners(), which
    // takes the same mutex.
    reportToAll(BLEScanner::Event::found, device);
}

void FakeNearbyBackend::change(const std::shared_ptr<BLEDevice>& device)
{
    reportToAll(BLEScanner::Event::changed, device);
}

void FakeNearbyBackend::lose(const std::shared_ptr<BLEDevice>& device)
{
    {
        std::lock_guard lock(m_mutex);
        // Removed before the report, so a scanner activated from here on does not get the device
        // in its replay.
        std::erase(m_devicesInRange, device);
    }
    reportToAll(BLEScanner::Event::lost, device);
}

std::vector<std::shared_ptr<BLEDevice>> FakeNearbyBackend::devicesInRange() const
{
    std::lock_guard lock(m_mutex);
    return m_devicesInRange;
}

void FakeNearbyBackend::setPairedPeers(std::optional<std::vector<std::shared_ptr<ClassicPeer>>> peers)
{
    std::lock_guard lock(m_mutex);
    m_pairedPeers = std::move(peers);
}

void FakeNearbyBackend::setActivationError(std::optional<Error> error)
{
    std::lock_guard lock(m_mutex);
    m_activationError = std::move(error);
}

std::vector<std::shared_ptr<BLEScanner>> FakeNearbyBackend::activeScanners() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<BLEScanner>> scanners;
    for (const auto& weakScanner : m_scanners) {
        if (auto scanner = weakScanner.lock(); scanner && !scanner->isInvalidated())
            scanners.push_back(scanner);
    }
    return scanners;
}

int FakeNearbyBackend::activationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_activationCount;
}

void FakeNearbyBackend::activateScanner(const std::shared_ptr<BLEScanner>& scanner, ActivationCompletion completion)
{
    std::optional<Error> error;
    std::vector<std::shared_ptr<BLEDevice>> devices;
    {
        std::lock_guard lock(m_mutex);
        ++m_activationCount;
        error = m_activationError;
        if (!error) {
            // Entries of released scanners are cleared here, so the list does not grow with each
            // scanner ever activated.
            std::erase_if(m_scanners, [](const auto& weakScanner) { return weakScanner.expired(); });
            m_scanners.push_back(scanner);
            // Copied under the same lock that adds the scanner. A device found at the same moment
            // is either in this copy or reported to the newly listed scanner, so it is not missed.
            devices = m_devicesInRange;
        }
    }
    // Called without the lock, so the completion may call back into this backend, and before the
    // replay, so it precedes the "found" events. After an error the device list is empty and the
    // loop does nothing.
    completion(error);
    for (const auto& device : devices)
        scanner->report(BLEScanner::Event::found, device);
}

void FakeNearbyBackend::invalidateScanner(const BLEScanner& scanner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_scanners, [&](const auto& weakScanner) {
        auto active = weakScanner.lock();
        // Matches the scanner by address and drops expired entries in the same pass.
        return !active || active.get() == &scanner;
    });
}

std::optional<std::vector<std::shared_ptr<ClassicPeer>>> FakeNearbyBackend::pairedPeers()
{
    std::lock_guard lock(m_mutex);
    return m_pairedPeers;
}

void FakeNearbyBackend::reportToAll(BLEScanner::Event event, const std::shared_ptr<BLEDevice>& device) const
{
    for (const auto& scanner : activeScanners())
        scanner->report(event, device);
}

}
