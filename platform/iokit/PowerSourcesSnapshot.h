#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <vector>

namespace platform {

// The power sources at one moment (PowerSources::copyInfo): a list of entries in the system's
// order, each with its description dictionary (keys in PowerSourceKeys.h). Immutable; any thread.
class PowerSourcesSnapshot {
public:
    using Entry = std::size_t;

    explicit PowerSourcesSnapshot(std::vector<Value> descriptions);

    std::vector<Entry> list() const;
    // The entry's description; none for an entry not in this snapshot or one that has no
    // dictionary.
    const Value::Dictionary* description(Entry entry) const;

private:
    const std::vector<Value> m_descriptions;
};

}
