/*
 * Works out the preference entries that follow from a refresh, or nullopt if they match the stored
 * ones. Entries for the current devices are put first and stored entries of absent devices after
 * them; then repeated identifiers are dropped, and the rest is sorted and compared with the stored
 * list.
 */
#include "helper/service/PreferenceEntryMerge.h"

#include <algorithm>
#include <unordered_set>

namespace ampora {

namespace {

std::shared_ptr<const PreferenceEntry> makePreferenceEntry(const Device& device, const StoredPreferenceEntries& stored)
{
    auto identifier = device.originalIdentifier();
    auto name = device.originalDeviceName();
    const auto sortOrder = device.sortOrder();
    const std::shared_ptr<const PreferenceEntry>* entry = stored.firstEntryWithIdentifier(identifier);
    if (!entry)
        return std::make_shared<const PreferenceEntry>(std::move(identifier), std::move(name), true, true, PreferenceEntry::defaultNotificationPercentage, sortOrder);
    // Entries never change, so the stored one stands for a new one with all six fields equal.
    if ((*entry)->deviceName() == name && (*entry)->sortOrder() == sortOrder)
        return *entry;
    return std::make_shared<const PreferenceEntry>(std::move(identifier), std::move(name), (*entry)->notificationsEnabled(), (*entry)->isVisible(),
        (*entry)->notificationPercentage(), sortOrder);
}

}

std::optional<PreferenceEntryList> mergedPreferenceEntries(const DeviceList& devices, const StoredPreferenceEntries& stored)
{
    StoredPreferenceEntries::List joined;
    joined.reserve(devices.size() + stored.entries().size());
    for (auto& device : devices)
        joined.push_back(makePreferenceEntry(*device, stored));
    // Views of the entries' own identifiers, which outlive both sets.
    std::unordered_set<std::string_view> fresh;
    for (auto& entry : joined)
        fresh.insert(entry->deviceIdentifier());
    // Checked against the current devices only, so an identifier stored twice for an absent device
    // passes twice here and is reduced to its first entry below.
    for (auto& entry : stored.entries()) {
        if (!fresh.contains(entry->deviceIdentifier()))
            joined.push_back(entry);
    }

    StoredPreferenceEntries::List merged;
    merged.reserve(joined.size());
    std::unordered_set<std::string_view> seen;
    for (auto& entry : joined) {
        // The second member is false for an identifier already present, so two components of one
        // product leave the first one's entry.
        if (seen.insert(entry->deviceIdentifier()).second)
            merged.push_back(entry);
    }
    // Stable, so that entries equal in both order and name keep their relative order and do not
    // look like a change.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
        if (a->sortOrder() != b->sortOrder())
            return a->sortOrder() < b->sortOrder();
        return a->deviceName() < b->deviceName();
    });
    const auto& old = stored.entries();
    // Length and order count too, so a stored list with a duplicate or in the wrong order is
    // written again.
    if (std::equal(merged.begin(), merged.end(), old.begin(), old.end(), [](const auto& a, const auto& b) { return a == b || a->isEqual(b.get()); }))
        return std::nullopt;
    PreferenceEntryList written;
    written.reserve(merged.size());
    for (auto& entry : merged)
        written.push_back(std::make_shared<PreferenceEntry>(*entry));
    return written;
}

}
