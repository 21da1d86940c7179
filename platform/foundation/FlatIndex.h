#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// A hash index from keys to numbers in one flat table (open addressing), for the encoders' tables
// of what they have written, where a node per entry would cost an allocation each. Keys are
// stored as given (a view must outlive the index). Grows, never shrinks; one thread.
template <typename Key, typename Hash = std::hash<Key>>
class FlatIndex {
public:
    // The number stored for `key`, if any.
    std::optional<uint64_t> find(const Key& key) const
    {
        if (m_slots.empty())
            return std::nullopt;
        const Slot& slot = slotOf(m_slots, key);
        return slot.number == empty ? std::nullopt : std::optional<uint64_t>(slot.number);
    }
    // Stores `number` for a key that find() does not know.
    void insert(const Key& key, uint64_t number)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        slotOf(m_slots, key) = { key, number };
        ++m_count;
    }

private:
    static constexpr uint64_t empty = UINT64_MAX;
    struct Slot {
        Key key {};
        uint64_t number = empty;
    };

    template <typename Slots>
    static auto& slotOf(Slots& slots, const Key& key)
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
