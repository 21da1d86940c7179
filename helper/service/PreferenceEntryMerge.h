#pragma once

#include "framework/model/Device.h"
#include "framework/preferences/PreferencesCenter.h"

#include <optional>

namespace ampora {

// The per-device preference entries after a refresh: one entry per current device (a stored one
// keeps its settings and takes the device's name and sort order; a new one gets the defaults),
// then the stored entries of absent devices; the first entry of an identifier wins; sorted by sort
// order, then name. Components sharing an original identifier share its entry. nullopt when the
// result equals the stored entries, so nothing needs writing. Pure; any thread.
std::optional<PreferenceEntryList> mergedPreferenceEntries(const DeviceList&, const StoredPreferenceEntries& stored);

}
