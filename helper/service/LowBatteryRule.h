#pragma once

#include "framework/model/Device.h"
#include "framework/preferences/StoredPreferenceEntries.h"
#include "helper/notifications/UserNotificationCenter.h"
#include "platform/dispatch/Clock.h"

#include <map>
#include <memory>
#include <string>

namespace ampora {

// The low-battery rule: a device whose entry has notifications on, that is not charging and has a
// reading, is notified when its level falls to its entry's threshold from above it (or is first
// seen at or below it), at most once per device every lowBatteryNotificationInterval seconds.
//
// Main queue only, like the refresh that runs it.
class LowBatteryRule final {
public:
    // Seconds that must have passed (strictly more, time asleep included) between two
    // notifications of one device.
    static constexpr double lowBatteryNotificationInterval = 1200;

    explicit LowBatteryRule(std::shared_ptr<UserNotificationCenter>);

    // Runs the rule for one device of the current list against the previous list, with the
    // entries the refresh read.
    void evaluate(const Device&, const DeviceList& previousDevices, const StoredPreferenceEntries&);
    // The throttle: posts unless the device was notified within the interval.
    void notifyIfDue(const Device&);

    // The entry's percentage with its fraction dropped; a value that is not a finite number from 0
    // to 65535 gives the default, 20.
    static uint16_t notificationThreshold(double notificationPercentage);

private:
    const std::shared_ptr<UserNotificationCenter> m_notificationCenter;
    // Time since boot, suspended time included (Clock::sinceBoot), of the last notification per
    // device identifier.
    std::map<std::string, platform::Duration> m_lastSentNotificationDatePerDevice;
};

}
