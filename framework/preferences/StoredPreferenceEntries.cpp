/*
 * Turns a stored value or a ready list into a shared snapshot with an index for lookups by
 * identifier.
 */
#include "framework/preferences/StoredPreferenceEntries.h"

#include "framework/preferences/SuiteDefaults.h"

namespace ampora {

StoredPreferenceEntries::StoredPreferenceEntries(const platform::Value* stored)
    : StoredPreferenceEntries(SuiteDefaults::decodePreferenceEntries(stored))
{
}

StoredPreferenceEntries::StoredPreferenceEntries(const PreferenceEntryList& entries)
    : m_entries(entries.begin(), entries.end())
{
    m_firstEntryByIdentifier.reserve(m_entries.size());
    // emplace leaves an existing key alone, so for identifiers a, b, a the index holds a at 0 and
    // b at 1.
    for (size_t index = 0; index < m_entries.size(); ++index)
        m_firstEntryByIdentifier.emplace(m_entries[index]->deviceIdentifier(), index);
}

const std::shared_ptr<const PreferenceEntry>* StoredPreferenceEntries::firstEntryWithIdentifier(std::string_view deviceIdentifier) const
{
    auto found = m_firstEntryByIdentifier.find(deviceIdentifier);
    return found == m_firstEntryByIdentifier.end() ? nullptr : &m_entries[found->second];
}

}
