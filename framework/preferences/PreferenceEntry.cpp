/*
 * Holds one device's preferences and converts them to and from a property-list dictionary. Setters
 * announce each change under the property's key, and `valueForKey` answers for the same keys, so
 * observers can read the value by name. Reading a dictionary is lenient about number types: the
 * helpers first establish that a value is numeric, then convert it to the type the field needs.
 * Identifier, name, notification flag and sort order are required, while the other two have
 * defaults.
 */
#include "framework/preferences/PreferenceEntry.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace ampora {

namespace {

// Property-list numbers: integers of both kinds, reals and Booleans.
bool isNumber(const platform::Value* value)
{
    // The converters below dereference their last option unchecked, so a value must pass this test
    // first.
    return value && (value->realValue() || value->boolValue());
}

bool booleanValue(const platform::Value& number)
{
    if (auto boolean = number.boolValue())
        return *boolean;
    // Any number other than zero counts as true, so 0.5 does too.
    return *number.realValue() != 0;
}

double doubleValue(const platform::Value& number)
{
    if (auto boolean = number.boolValue())
        return *boolean ? 1 : 0;
    return *number.realValue();
}

// As an unsigned 64-bit conversion does: negative integers wrap, reals are truncated.
uint64_t unsignedValue(const platform::Value& number)
{
    // Integers are tried before reals because a double holds whole numbers exactly only up to
    // 2^53; a large order would lose its last digits on that way.
    if (auto value = number.unsignedValue())
        return *value;
    if (auto value = number.integerValue())
        return static_cast<uint64_t>(*value);
    if (auto boolean = number.boolValue())
        return *boolean ? 1 : 0;
    double real = *number.realValue();
    // Converting NaN or an out-of-range real to an integer is undefined in C++, so each such case
    // is settled before a cast.
    if (std::isnan(real))
        return 0;
    // Compared with 2^64 itself, which a double holds exactly, unlike the largest 64-bit value,
    // 2^64 - 1.
    if (real >= 0x1p64)
        return std::numeric_limits<uint64_t>::max();
    if (real >= 0)
        return static_cast<uint64_t>(real);
    // Reals below the signed range are held at its minimum, which reads as 2^63 when unsigned.
    if (real < -0x1p63)
        return static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
    // Goes through the signed type because a negative real cannot be cast directly to an unsigned
    // one: -1.5 is truncated to -1 and wraps to 2^64 - 1.
    return static_cast<uint64_t>(static_cast<int64_t>(real));
}

}

PreferenceEntry::PreferenceEntry(std::string deviceIdentifier, std::string deviceName, bool notificationsEnabled, bool isVisible,
    double notificationPercentage, uint64_t sortOrder)
    : m_deviceIdentifier(std::move(deviceIdentifier))
    , m_deviceName(std::move(deviceName))
    , m_notificationsEnabled(notificationsEnabled)
    , m_isVisible(isVisible)
    , m_notificationPercentage(notificationPercentage)
    , m_sortOrder(sortOrder)
{
}

// The two notifications must enclose the assignment and use the key that `valueForKey` knows. They
// are sent even if the value stays the same. The other setters follow this pattern.
void PreferenceEntry::setNotificationsEnabled(bool enabled)
{
    willChangeValueForKey("notificationsEnabled");
    m_notificationsEnabled = enabled;
    didChangeValueForKey("notificationsEnabled");
}

void PreferenceEntry::setIsVisible(bool visible)
{
    willChangeValueForKey("isVisible");
    m_isVisible = visible;
    didChangeValueForKey("isVisible");
}

// Stores the value as given, without limiting its range.
void PreferenceEntry::setNotificationPercentage(double percentage)
{
    willChangeValueForKey("notificationPercentage");
    m_notificationPercentage = percentage;
    didChangeValueForKey("notificationPercentage");
}

bool PreferenceEntry::isEqual(const platform::Object* object) const
{
    // Null and objects of another class both give a null pointer here and so compare unequal.
    const auto* other = dynamic_cast<const PreferenceEntry*>(object);
    return other && m_deviceIdentifier == other->m_deviceIdentifier && m_deviceName == other->m_deviceName
        && m_notificationsEnabled == other->m_notificationsEnabled && m_isVisible == other->m_isVisible
        && m_notificationPercentage == other->m_notificationPercentage && m_sortOrder == other->m_sortOrder;
}

platform::AnyValue PreferenceEntry::valueForKey(const std::string& key) const
{
    if (key == "deviceIdentifier")
        return platform::Value(m_deviceIdentifier);
    if (key == "deviceName")
        return platform::Value(m_deviceName);
    if (key == "notificationsEnabled")
        return platform::Value(m_notificationsEnabled);
    if (key == "isVisible")
        return platform::Value(m_isVisible);
    if (key == "notificationPercentage")
        return platform::Value(m_notificationPercentage);
    // Keys not listed above, `sortOrder` among them, are left to the base class.
    return Object::valueForKey(key);
}

std::string PreferenceEntry::description() const
{
    char percentage[32];
    // Six significant digits, so 0.123456789 prints as 0.123457; even with sign and exponent this
    // fits the buffer.
    std::snprintf(percentage, sizeof percentage, "%g", m_notificationPercentage);
    return "<PreferenceEntry " + m_deviceIdentifier + " \"" + m_deviceName + "\" notifications=" + (m_notificationsEnabled ? "on" : "off")
        + " visible=" + (m_isVisible ? "yes" : "no") + " percentage=" + percentage + " sortOrder=" + std::to_string(m_sortOrder) + ">";
}

// Writes all six fields under the keys that `fromDictionary` reads; a key renamed in one place
// must be renamed in the other.
platform::Value::Dictionary PreferenceEntry::dictionaryRepresentation() const
{
    return {
        { "deviceIdentifier", m_deviceIdentifier },
        { "deviceName", m_deviceName },
        { "notificationsEnabled", m_notificationsEnabled },
        { "sortOrder", m_sortOrder },
        { "isVisible", m_isVisible },
        { "notificationPercentage", m_notificationPercentage },
    };
}

std::shared_ptr<PreferenceEntry> PreferenceEntry::fromDictionary(const platform::Value::Dictionary& dictionary)
{
    if (dictionary.empty())
        return nullptr;
    // The pointers refer into `dictionary`, or are null for a missing key.
    auto find = [&](const char* key) -> const platform::Value* {
        auto found = dictionary.find(key);
        return found == dictionary.end() ? nullptr : &found->second;
    };
    const platform::Value* identifier = find("deviceIdentifier");
    const platform::Value* name = find("deviceName");
    const platform::Value* notificationsEnabled = find("notificationsEnabled");
    const platform::Value* sortOrder = find("sortOrder");
    // A required key that is missing or has the wrong type rejects the whole entry. Each null
    // check stands before the access it protects.
    if (!identifier || !identifier->stringValue() || !name || !name->stringValue() || !isNumber(notificationsEnabled) || !isNumber(sortOrder))
        return nullptr;
    const platform::Value* isVisible = find("isVisible");
    const platform::Value* percentage = find("notificationPercentage");
    // A missing or non-numeric optional value falls back instead of failing: the device is then
    // visible and has the default percentage.
    return std::make_shared<PreferenceEntry>(*identifier->stringValue(), *name->stringValue(), booleanValue(*notificationsEnabled),
        isNumber(isVisible) ? booleanValue(*isVisible) : true,
        isNumber(percentage) ? doubleValue(*percentage) : defaultNotificationPercentage, unsignedValue(*sortOrder));
}

}
