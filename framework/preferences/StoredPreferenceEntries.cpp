#include "framework/preferences/StoredPreferenceEntries.h"

#include "framework/preferences/SuiteDefaults.h"

namespace ampora {

StoredPreferenceEntries::StoredPreferenceEntries(const platform::Value* stored)
{
    PreferenceEntryList decoded = SuiteDefaults::decodePreferenceEntries(stored);
    m_entries.assign(decoded.begin(), decoded.end());
    m_firstEntryByIdentifier.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        m_firstEntryByIdentifier.emplace(entry->deviceIdentifier(), entry.get());
}

const PreferenceEntry* StoredPreferenceEntries::firstEntryWithIdentifier(std::string_view deviceIdentifier) const
{
    auto found = m_firstEntryByIdentifier.find(deviceIdentifier);
    return found == m_firstEntryByIdentifier.end() ? nullptr : found->second;
}

}
