/*
 * Turns usbmuxd's device events into notifications. startEvents() probes the daemon's address for
 * the log, then either loads the stack at once or has the main loop wait for the socket file; both
 * routes lead to subscribeToStack(), after which the library calls receiveEvent(), and
 * handleEvent() updates m_entries and posts to the subscribers. m_mutex guards the entries, which
 * are kept after a device leaves so that its pointer stays valid; attachedDevices() goes by the
 * connection bits instead.
 */
#include "platform/mobiledevice/MobileDeviceBackendUsbmuxd.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/mobiledevice/FileAppearanceWatch.h"
#include "platform/mobiledevice/MobileDeviceLog.h"
#include "platform/mobiledevice/MobileDeviceStackUsbmuxd.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

namespace {

// Where libusbmuxd finds the daemon: USBMUXD_SOCKET_ADDRESS ("UNIX:<path>" or "<host>:<port>"),
// else its socket file.
std::string muxAddress()
{
    const char* address = std::getenv("USBMUXD_SOCKET_ADDRESS");
    // A variable that is set but empty counts as unset.
    return address && *address ? address : "UNIX:/var/run/usbmuxd";
}

// The socket file of a "UNIX:<path>" address, none for a network address.
std::optional<std::string> socketPath(const std::string& address)
{
    constexpr std::string_view prefix = "UNIX:";
    if (!address.starts_with(prefix))
        return std::nullopt;
    // "UNIX:/run/mux" gives "/run/mux"; "localhost:27015" lacks the prefix and gives none.
    return address.substr(prefix.size());
}

// Why nothing answers at a socket-file address now, or none when something does. Network
// addresses are not probed (a connect there could wait).
std::optional<std::string> muxUnreachableReason(const std::string& address)
{
    const auto socketFile = socketPath(address);
    if (!socketFile)
        return std::nullopt;
    const std::string& path = *socketFile;
    sockaddr_un socketAddress {};
    socketAddress.sun_family = AF_UNIX;
    // sun_path must also hold the terminating null, so with its 108 bytes on Linux a path may have
    // at most 107.
    if (path.empty() || path.size() >= sizeof(socketAddress.sun_path))
        return "not a usable socket path";
    std::memcpy(socketAddress.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::string(std::strerror(errno));
    std::optional<std::string> reason;
    // EAGAIN on a non-blocking Unix socket means a listener whose queue is full, so the daemon
    // counts as reachable.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof(socketAddress)) < 0 && errno != EAGAIN)
        reason = std::strerror(errno);
    close(fd);
    return reason;
}

// Callback for the library; userData is the backend that subscribeToStack() passed in.
void receiveEvent(const idevice_event_t* event, void* userData)
{
    if (event)
        static_cast<MobileDeviceBackendUsbmuxd*>(userData)->handleEvent(event->event, event->udid, event->conn_type);
}

}

std::shared_ptr<MobileDeviceBackendUsbmuxd> MobileDeviceBackendUsbmuxd::shared()
{
    // Never destroyed: the library's monitor thread may call into it until the process ends.
    static auto* backend = new std::shared_ptr<MobileDeviceBackendUsbmuxd>(new MobileDeviceBackendUsbmuxd);
    return *backend;
}

AMStatus MobileDeviceBackendUsbmuxd::wakeupUsingToken(const Value::Dictionary&)
{
    return kAMStatusUnsupported;
}

void MobileDeviceBackendUsbmuxd::startEvents()
{
    const std::string address = muxAddress();
    // Only for the log: the choice below depends on whether the file exists, so a socket file
    // nobody listens on still loads the stack.
    if (auto reason = muxUnreachableReason(address))
        mobileDeviceLog().info("no usbmuxd at %@ (%@): no mobile devices until it runs", address, *reason);
    const auto path = socketPath(address);
    std::error_code error;
    // An error from exists() counts as no file and leads to the wait.
    if (!path || std::filesystem::exists(*path, error)) {
        subscribeToStack();
        return;
    }
    // No socket, no daemon: the stack is loaded once the socket appears, and libusbmuxd follows the
    // daemon from then on.
    if (RunLoop::isMainThread())
        watchForSocket(*path);
    else
        RunLoop::main().perform([this, path = *path] { watchForSocket(path); });
}

void MobileDeviceBackendUsbmuxd::watchForSocket(const std::string& path)
{
    std::string failureReason;
    // create() leaves the handler to a later turn of the loop, so m_socketWatch is assigned before
    // the handler resets it.
    m_socketWatch = FileAppearanceWatch::create(path, RunLoop::main(), [this] {
        // The run loop's callback still holds the watch and fire() has moved this handler to a
        // local, so both outlast the reset.
        m_socketWatch.reset();
        subscribeToStack();
    }, &failureReason);
    if (m_socketWatch)
        mobileDeviceLog().debug("the mobile-device stack is loaded when %@ appears", path);
    else
        mobileDeviceLog().error("cannot wait for the mux daemon's socket (%@): no mobile devices", failureReason);
}

void MobileDeviceBackendUsbmuxd::subscribeToStack()
{
    const MobileDeviceStackUsbmuxd* stack = MobileDeviceStackUsbmuxd::load();
    if (!stack)
        return;
    // Stored before subscribing: the library may report known devices during eventSubscribe(), and
    // handleEvent() gives this pointer to each device it makes.
    m_stack.store(stack);
    if (idevice_error_t error = stack->eventSubscribe(receiveEvent, this); error != IDEVICE_E_SUCCESS)
        mobileDeviceLog().error("cannot subscribe to usbmuxd device events (error %d): no mobile devices", static_cast<int>(error));
}

std::vector<AttachedMobileDevice*> MobileDeviceBackendUsbmuxd::attachedDevices() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AttachedMobileDevice*> devices;
    for (const auto& [udid, entry] : m_entries) {
        // An entry without bits belongs to a device that has left or was never added.
        if (entry.connectionTypes)
            devices.push_back(entry.device.get());
    }
    return devices;
}

void MobileDeviceBackendUsbmuxd::handleEvent(int event, const char* udid, int connectionType)
{
    if (!udid || !*udid)
        return;
    // One bit per type: types 1 and 2 give 2 and 4, so a device on both holds 6, and losing type 1
    // leaves 4. The mask keeps the shift within the width of unsigned.
    const unsigned typeBit = 1u << (connectionType & 31);
    AttachedMobileDeviceUsbmuxd* device;
    AMDeviceNotificationMessage message;
    {
        std::lock_guard lock(m_mutex);
        // Creates the entry at the first event for this udid, even one of an unknown kind that is
        // then dropped; such an entry has no bits and is not listed as attached.
        Entry& entry = m_entries[udid];
        if (!entry.device)
            entry.device = std::make_unique<AttachedMobileDeviceUsbmuxd>(m_stack.load(), udid);
        device = entry.device.get();
        switch (event) {
        case IDEVICE_DEVICE_ADD:
            entry.connectionTypes |= typeBit;
            message = kAMDeviceNotificationMessageConnected;
            break;
        // Pairing leaves the bits alone, as it does not change where the device is attached.
        case IDEVICE_DEVICE_PAIRED:
            // Now it has a pair record: read it again.
            message = kAMDeviceNotificationMessageConnected;
            break;
        case IDEVICE_DEVICE_REMOVE:
            entry.connectionTypes &= ~typeBit;
            // Sent for each connection type that is lost, even when another bit remains set.
            message = kAMDeviceNotificationMessageDisconnected;
            break;
        default:
            return;
        }
    }
    // From here on the lock is released, because a callback may subscribe, and subscribe() calls
    // attachedDevices(), which takes m_mutex.
    if (message == kAMDeviceNotificationMessageConnected)
        device->beginConnection();
    post(device, message);
}

}
