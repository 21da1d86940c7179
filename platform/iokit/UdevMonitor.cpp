/*
 * Wraps a libudev netlink monitor: create() returns one that is already receiving, the owner waits
 * on its descriptor, and drain() empties it. The object owns one reference to the context and one
 * to the monitor and drops both when destroyed.
 */
#include "platform/iokit/UdevMonitor.h"

#include "platform/log/LogHandle.h"

#include <libudev.h>

namespace platform {

std::unique_ptr<UdevMonitor> UdevMonitor::create(const std::string& subsystem)
{
    static const LogHandle& log = LogHandle::named("platform", "Udev");
    struct udev* context = udev_new();
    if (!context) {
        log.debug("No udev context: %@ events are not watched", subsystem);
        return nullptr;
    }
    struct udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    // The filter is set before receiving starts, and its null device type matches any type. A null
    // monitor ends the test early, before libudev is called with it.
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, subsystem.c_str(), nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        log.debug("Cannot monitor udev: %@ events are not watched", subsystem);
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<UdevMonitor>(new UdevMonitor(context, monitor));
}

UdevMonitor::UdevMonitor(struct udev* context, struct udev_monitor* monitor)
    : m_udev(context)
    , m_monitor(monitor)
{
}

UdevMonitor::~UdevMonitor()
{
    udev_monitor_unref(m_monitor);
    udev_unref(m_udev);
}

int UdevMonitor::fileDescriptor() const
{
    return udev_monitor_get_fd(m_monitor);
}

bool UdevMonitor::drain()
{
    bool received = false;
    // Each received device is a reference owned here, so it is released at once; only the arrival
    // matters.
    while (struct udev_device* device = udev_monitor_receive_device(m_monitor)) {
        udev_device_unref(device);
        received = true;
    }
    return received;
}

}
