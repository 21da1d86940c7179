#pragma once

#include "framework/preferences/PreferenceEntry.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ampora {

// The preference entries decoded from one stored "preferenceEntries" value, read-only and shared
// by every reader until the stored value changes (PreferencesCenter::storedPreferenceEntries).
// Decoding follows SuiteDefaults::preferenceEntries exactly.
//
// Immutable after construction: any thread may read it, and its entries are never changed.
class StoredPreferenceEntries {
public:
    using List = std::vector<std::shared_ptr<const PreferenceEntry>>;

    // `stored` is the suite's value of the key, nullptr when absent.
    explicit StoredPreferenceEntries(const platform::Value* stored);
    // Entries known to be what is stored, such as a list just written; none of them is changed later.
    explicit StoredPreferenceEntries(const PreferenceEntryList&);

    const List& entries() const { return m_entries; }
    // The first entry whose deviceIdentifier equals the identifier; nullptr when there is none.
    const std::shared_ptr<const PreferenceEntry>* firstEntryWithIdentifier(std::string_view deviceIdentifier) const;

private:
    List m_entries;
    // Positions in m_entries by views of the entries' own identifiers, which never change.
    std::unordered_map<std::string_view, size_t> m_firstEntryByIdentifier;
};

}
