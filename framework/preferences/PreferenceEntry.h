#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ampora {

// The user's settings for one device: shown or hidden, low-battery notifications on or off, and
// the threshold percentage. The helper's preference merge keeps one entry per known device; the
// Notifications pane edits entries and writes the whole list back (see SuiteDefaults).
//
// Key-value coding names: "deviceIdentifier", "deviceName" (read-only), "notificationsEnabled",
// "isVisible", "notificationPercentage" (their setters send will/did-change notifications);
// `sortOrder` is not visible to key-value coding.
//
// Not synchronised: a thread that changes an entry must be the only one using it meanwhile. Every
// read of the settings suite makes new entries, so entries are not shared unless a caller does so.
class PreferenceEntry : public platform::Object {
public:
    static constexpr double defaultNotificationPercentage = 20.0;

    PreferenceEntry(std::string deviceIdentifier, std::string deviceName, bool notificationsEnabled, bool isVisible,
        double notificationPercentage, uint64_t sortOrder);

    const std::string& deviceIdentifier() const { return m_deviceIdentifier; }
    const std::string& deviceName() const { return m_deviceName; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    void setNotificationsEnabled(bool);
    bool isVisible() const { return m_isVisible; }
    void setIsVisible(bool);
    double notificationPercentage() const { return m_notificationPercentage; }
    void setNotificationPercentage(double);
    uint64_t sortOrder() const { return m_sortOrder; }

    // Equal only to another entry whose six fields are all equal (the percentage compared as a
    // double with ==); unequal to any other object and to none.
    bool isEqual(const platform::Object* object) const;

    platform::AnyValue valueForKey(const std::string& key) const override;
    std::string description() const override;

    // The stored form in the settings suite, used by its "preferenceEntries" accessors: all six
    // keys, Booleans as Booleans, `sortOrder` as an unsigned integer, the percentage as a real.
    platform::Value::Dictionary dictionaryRepresentation() const;
    // nullptr when the dictionary is empty, lacks a string "deviceIdentifier" or "deviceName", or
    // lacks a number "notificationsEnabled" or "sortOrder". "isVisible" other than a number reads
    // as true, "notificationPercentage" other than a number as 20.0. Never logs.
    static std::shared_ptr<PreferenceEntry> fromDictionary(const platform::Value::Dictionary&);

private:
    std::string m_deviceIdentifier;
    std::string m_deviceName;
    bool m_notificationsEnabled;
    bool m_isVisible;
    double m_notificationPercentage;
    uint64_t m_sortOrder;
};

using PreferenceEntryList = std::vector<std::shared_ptr<PreferenceEntry>>;

}
