/*
 * Remembers text sizes in a table per thread, which needs no lock. A call builds a key from
 * everything it passes to the measurement, and only a miss runs the text layout.
 */
#include "platform/declarative/TextMeasurements.h"

#include <string>
#include <unordered_map>

namespace platform::declarative {

namespace {

// An option that affects the measured size has to be part of the key, or texts that differ only in
// it would share one size.
struct Key {
    std::string text;
    Font font;
    std::optional<double> width;
    int lines;
    TextAlignment alignment;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const
    {
        std::size_t hash = std::hash<std::string>()(key.text);
        auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
        mix(std::hash<std::string>()(key.font.family));
        mix(std::hash<double>()(key.font.pointSize));
        mix(key.font.bold);
        // A missing width hashes like -1; equality still tells the two apart.
        mix(std::hash<double>()(key.width.value_or(-1)));
        mix(std::size_t(key.lines));
        mix(std::size_t(key.alignment));
        return hash;
    }
};

constexpr std::size_t capacity = 512;

}

Size measureText(std::string_view text, const Font& font, const TextOptions& options)
{
    thread_local std::unordered_map<Key, Size, KeyHash> measured;
    Key key { std::string(text), font, options.width, options.maximumNumberOfLines, options.alignment };
    if (auto found = measured.find(key); found != measured.end())
        return found->second;
    // The table is emptied as a whole before it would pass 512 entries.
    if (measured.size() >= capacity)
        measured.clear();
    Size size = TextLayout::measure(text, font, options);
    measured.emplace(std::move(key), size);
    return size;
}

} // namespace platform::declarative
