/*
 * Keeps a fixed copy of the descriptions and hands out their indexes as entries, so description()
 * is a bounds-checked lookup and its pointer lives only as long as the snapshot.
 */
#include "platform/iokit/PowerSourcesSnapshot.h"

#include <numeric>

namespace platform {

PowerSourcesSnapshot::PowerSourcesSnapshot(std::vector<Value> descriptions)
    : m_descriptions(std::move(descriptions))
{
}

std::vector<PowerSourcesSnapshot::Entry> PowerSourcesSnapshot::list() const
{
    std::vector<Entry> entries(m_descriptions.size());
    std::iota(entries.begin(), entries.end(), Entry { 0 });
    return entries;
}

const Value::Dictionary* PowerSourcesSnapshot::description(Entry entry) const
{
    return entry < m_descriptions.size() ? m_descriptions[entry].dictionaryValue() : nullptr;
}

}
