/*
 * Decides, for one device at a time, whether a refresh posts a low-battery notification. The
 * checks in evaluate() return at the first condition that fails, and a device that passes them all
 * goes on to notifyIfDue(), which compares and updates the recorded times before it posts.
 */
#include "helper/service/LowBatteryRule.h"

#include "framework/support/Log.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <cmath>

namespace ampora {

LowBatteryRule::LowBatteryRule(std::shared_ptr<UserNotificationCenter> notificationCenter)
    : m_notificationCenter(std::move(notificationCenter))
{
}

uint16_t LowBatteryRule::notificationThreshold(double notificationPercentage)
{
    // The range is checked before the cast, because converting a double that does not fit the
    // integer type is undefined. 65535.9 still fits, as it truncates to 65535.
    if (!std::isfinite(notificationPercentage) || notificationPercentage < 0 || notificationPercentage >= 65536)
        return static_cast<uint16_t>(PreferenceEntry::defaultNotificationPercentage);
    return static_cast<uint16_t>(notificationPercentage);
}

void LowBatteryRule::evaluate(const Device& device, const DeviceList& previousDevices, const StoredPreferenceEntries& entries)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    const auto* entry = entries.firstEntryWithIdentifier(device.originalIdentifier());
    if (!entry || !(*entry)->notificationsEnabled())
        return;
    const uint16_t level = device.batteryPercentLevel();
    if (level == 0 || device.isCharging())
        return;
    const uint16_t threshold = notificationThreshold((*entry)->notificationPercentage());
    if (level > threshold)
        return;
    const auto identifier = device.identifier();
    // The entry was found by original identifier, but the previous level is looked up by the
    // device's own, so components sharing an entry cross separately.
    auto previous = std::find_if(previousDevices.begin(), previousDevices.end(), [&](const auto& previous) { return previous->identifier() == identifier; });
    if (previous != previousDevices.end() && (*previous)->batteryPercentLevel() <= threshold)
        return;
    notifyIfDue(device);
}

void LowBatteryRule::notifyIfDue(const Device& device)
{
    const auto key = device.identifier();
    const auto now = platform::Clock::sinceBoot();
    auto last = m_lastSentNotificationDatePerDevice.find(key);
    if (last != m_lastSentNotificationDatePerDevice.end()) {
        const double elapsed = std::abs(std::chrono::duration<double>(now - last->second).count());
        if (elapsed <= lowBatteryNotificationInterval) {
            Log::helperLog().info("not notifying user of low battery for %@ because last notification was %f sec ago", key, elapsed);
            return;
        }
    }
    // Set only when a notification goes out, so suppressed attempts do not prolong the wait.
    m_lastSentNotificationDatePerDevice[key] = now;
    m_notificationCenter->postLowBatteryNotification(device);
}

}
