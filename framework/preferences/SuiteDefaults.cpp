/*
 * Reads and writes the settings held in the app group's user-defaults suite, whose name also
 * locates its property-list file. Callers open the suite and pass that object to the getters and
 * setters, which keep nothing themselves. Entries and the notification setting are decoded by
 * functions that take a bare stored value, so code that already holds such a value gets the same
 * answer as the getters.
 */
#include "framework/preferences/SuiteDefaults.h"

#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/DeveloperTeamIdentifier.h"
#include "framework/support/Log.h"
#include "platform/foundation/FileLocations.h"

#include <cstdlib>
#include <filesystem>

namespace ampora::SuiteDefaults {

std::string suiteName()
{
    return std::string(developerTeamIdentifier) + "." + std::string(applicationIdentifier);
}

std::shared_ptr<platform::UserDefaults> suiteDefaults()
{
    auto defaults = platform::UserDefaults::createWithAppGroup(suiteName());
    if (!defaults) {
        Log::frameworkLog().fault("Cannot open the settings suite %s (is HOME set?)", suiteName());
        std::abort();
    }
    return defaults;
}

std::string suiteDefaultsPlistURL()
{
    auto container = platform::appGroupContainerPath(suiteName());
    if (!container) {
        Log::frameworkLog().fault("Cannot find the container of the app group %s (is HOME set?)", suiteName());
        std::abort();
    }
    std::filesystem::path folder = std::filesystem::path(*container) / "Library" / "Preferences";
    // With an error_code the call reports failure instead of throwing, so the path is returned
    // even when the folder could not be made.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / (suiteName() + ".plist")).string();
}

PreferenceEntryList preferenceEntries(const platform::UserDefaults& defaults)
{
    auto stored = defaults.objectForKey(preferenceEntriesKey);
    return decodePreferenceEntries(stored ? &*stored : nullptr);
}

PreferenceEntryList decodePreferenceEntries(const platform::Value* stored)
{
    const platform::Value::Array* array = stored ? stored->arrayValue() : nullptr;
    if (!array)
        return {};
    // All elements are checked before one is decoded: a number among dictionaries empties the
    // whole result, while a dictionary that fails to decode costs only itself in the next loop.
    for (const auto& element : *array) {
        if (!element.dictionaryValue())
            return {};
    }
    PreferenceEntryList entries;
    for (const auto& element : *array) {
        if (auto entry = PreferenceEntry::fromDictionary(*element.dictionaryValue()))
            entries.push_back(std::move(entry));
    }
    return entries;
}

void setPreferenceEntries(platform::UserDefaults& defaults, const PreferenceEntryList& entries)
{
    platform::Value::Array array;
    array.reserve(entries.size());
    for (const auto& entry : entries)
        array.emplace_back(entry->dictionaryRepresentation());
    // An empty list is stored as an empty array; the key is not removed.
    defaults.setObject(platform::Value(std::move(array)), preferenceEntriesKey);
}

bool showInTouchBar(const platform::UserDefaults& defaults)
{
    return defaults.boolForKey(showInTouchBarKey);
}

void setShowInTouchBar(platform::UserDefaults& defaults, bool show)
{
    defaults.setBool(show, showInTouchBarKey);
}

bool showInMenuBar(const platform::UserDefaults& defaults)
{
    return defaults.boolForKey(showInMenuBarKey);
}

void setShowInMenuBar(platform::UserDefaults& defaults, bool show)
{
    defaults.setBool(show, showInMenuBarKey);
}

bool notificationsEnabled(const platform::UserDefaults& defaults)
{
    // Fetches the object because boolForKey gives false for an absent key, where this setting must
    // read true.
    auto stored = defaults.objectForKey(notificationsEnabledKey);
    return decodeNotificationsEnabled(stored ? &*stored : nullptr);
}

bool decodeNotificationsEnabled(const platform::Value* stored)
{
    if (!stored)
        return true;
    if (auto boolean = stored->boolValue())
        return *boolean;
    // A number is on unless it is zero; a value with neither reading falls through to true.
    if (auto number = stored->realValue())
        return *number != 0;
    return true;
}

void setNotificationsEnabled(platform::UserDefaults& defaults, bool enabled)
{
    defaults.setObject(platform::Value(enabled), notificationsEnabledKey);
}

}
