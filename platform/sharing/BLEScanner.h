#pragma once

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/sharing/BLEDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class NearbyBackend;

// The nearby-device scanner: reports devices as they appear, change their advertisement and
// disappear.
//
//   auto scanner = BLEScanner::create(7);
//   scanner->setChangeFlags(~std::uint64_t { 0 });
//   scanner->setDispatchQueue(DispatchQueue::main());
//   scanner->setDeviceFoundHandler([](const std::shared_ptr<BLEDevice>& device) { ... });
//   scanner->activate([](const std::optional<Error>& error) { ... });
//   ...
//   scanner->invalidate();
//
// The type value and change flags select what the backend watches and which changes it
// reports; they are handed to it as they are. Configure the scanner before activate(). Handlers
// and the activation completion run on the dispatch queue (the main queue unless set). Once
// invalidate() has run on that queue, none of them runs again; a released scanner stops
// likewise. Every member may be called from any thread.
class BLEScanner : public std::enable_shared_from_this<BLEScanner> {
public:
    using DeviceHandler = std::function<void(const std::shared_ptr<BLEDevice>&)>;
    using ActivationCompletion = std::function<void(const std::optional<Error>&)>;
    enum class Event { found, changed, lost };

    // A scanner over NearbyBackend::shared().
    static std::shared_ptr<BLEScanner> create(std::int64_t type);
    static std::shared_ptr<BLEScanner> create(std::int64_t type, std::shared_ptr<NearbyBackend> backend);

    BLEScanner(std::int64_t type, std::shared_ptr<NearbyBackend> backend);
    BLEScanner(const BLEScanner&) = delete;
    BLEScanner& operator=(const BLEScanner&) = delete;

    std::int64_t type() const { return m_type; }
    std::uint64_t changeFlags() const;
    void setChangeFlags(std::uint64_t flags);
    std::shared_ptr<DispatchQueue> dispatchQueue() const;
    void setDispatchQueue(std::shared_ptr<DispatchQueue> queue);
    void setDeviceFoundHandler(DeviceHandler handler);
    void setDeviceChangedHandler(DeviceHandler handler);
    void setDeviceLostHandler(DeviceHandler handler);

    // Asks the backend to start; `completion` gets its error, if any.
    void activate(ActivationCompletion completion);
    // Stops the scanner for good.
    void invalidate();
    bool isInvalidated() const;

    // Backends: queues the event's handler on the dispatch queue.
    void report(Event event, std::shared_ptr<BLEDevice> device);

private:
    void runOnQueue(std::function<void(BLEScanner&)> task);
    DeviceHandler handler(Event event) const;

    const std::int64_t m_type;
    const std::shared_ptr<NearbyBackend> m_backend;
    mutable std::mutex m_mutex;
    std::uint64_t m_changeFlags = 0;
    std::shared_ptr<DispatchQueue> m_dispatchQueue;
    DeviceHandler m_foundHandler;
    DeviceHandler m_changedHandler;
    DeviceHandler m_lostHandler;
    bool m_invalidated = false;
};

}
