#pragma once

#include <memory>
#include <string>

struct udev;
struct udev_monitor;

namespace platform {

// A udev monitor of one subsystem's device events. The descriptor becomes readable when events
// wait; drain() takes them all without blocking. Use from one thread at a time.
class UdevMonitor {
public:
    // None when udev cannot be reached (logged at debug level), for instance in a container
    // without the udev netlink socket.
    static std::unique_ptr<UdevMonitor> create(const std::string& subsystem);
    ~UdevMonitor();
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    int fileDescriptor() const;
    // Receives every waiting event; answers whether there was one.
    bool drain();

private:
    UdevMonitor(struct udev*, struct udev_monitor*);

    struct udev* m_udev;
    struct udev_monitor* m_monitor;
};

}
