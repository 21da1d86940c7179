#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform {

// A hash index from keys to numbers in one flat table (open addressing), for the encoders' tables
// of what they have written, where a node per entry would cost an allocation each. Keys are
// stored as given (a view must outlive the index). Grows, never shrinks; one thread.
template <typename Key, typename Hash = std::hash<Key>>
class FlatIndex {
public:
    // The number stored for `key` and false; or, when there is none, `number` and true, stored
    // under storedKey(), which equals `key` (a copy that outlives the caller's, made only then).
    template <typename StoredKey>
    std::pair<uint64_t, bool> tryEmplace(const Key& key, uint64_t number, StoredKey storedKey)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        Slot& slot = slotOf(m_slots, key);
        if (slot.number != empty)
            return { slot.number, false };
        slot = { storedKey(), number };
        ++m_count;
        return { number, true };
    }
    std::pair<uint64_t, bool> tryEmplace(const Key& key, uint64_t number)
    {
        return tryEmplace(key, number, [&] { return key; });
    }

private:
    static constexpr uint64_t empty = UINT64_MAX;
    struct Slot {
        Key key {};
        uint64_t number = empty;
    };

    static Slot& slotOf(std::vector<Slot>& slots, const Key& key)
    {
        const size_t mask = slots.size() - 1;
        for (size_t index = Hash()(key) & mask;; index = (index + 1) & mask) {
            if (slots[index].number == empty || slots[index].key == key)
                return slots[index];
        }
    }

    void grow()
    {
        std::vector<Slot> slots(std::max<size_t>(32, 2 * m_slots.size()));
        for (const Slot& slot : m_slots) {
            if (slot.number != empty)
                slotOf(slots, slot.key) = slot;
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

} // namespace platform
