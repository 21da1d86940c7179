/*
 * Turns a battery part into a ready-to-draw image and keeps it for later requests. A request looks
 * in the cache first; on a miss it takes the remembered screen scale, picks the artwork for it,
 * decodes, sizes and stores the result. Scale and cache live in one process-wide state, and the
 * sizes of cached images depend on that scale, so the two are only ever reset together.
 */
#include "framework/images/BatteryComponent.h"

#include "framework/images/Artwork.h"
#include "framework/support/Log.h"
#include "platform/graphics/ImageCache.h"
#include "platform/graphics/Screen.h"

#include <array>
#include <mutex>

namespace ampora {

namespace {

// The position in this array must equal the raw value, because fromRawValue indexes it directly.
constexpr std::array<BatteryComponent, 6> components {
    BatteryComponent::outline, BatteryComponent::cap, BatteryComponent::bolt,
    BatteryComponent::boltMask, BatteryComponent::plug, BatteryComponent::plugMask,
};

struct ComponentState {
    // Guards the remembered scale. It is not recursive, so screenScale() must not be called while
    // it is held.
    std::mutex mutex;
    std::optional<double> screenScale;
    platform::ImageCache<int> imageCache;
};

ComponentState& state()
{
    // Built on first use; the language guarantees a single initialisation even when several
    // threads arrive at once.
    static ComponentState components;
    return components;
}

double screenScale()
{
    std::lock_guard lock(state().mutex);
    if (!state().screenScale)
        state().screenScale = platform::Screen::mainBackingScaleFactor().value_or(1.0);
    return *state().screenScale;
}

Artwork::PNG artwork(BatteryComponent component, bool doubleScale)
{
    switch (component) {
    case BatteryComponent::outline: return doubleScale ? Artwork::outline2x : Artwork::outline1x;
    case BatteryComponent::cap: return doubleScale ? Artwork::cap2x : Artwork::cap1x;
    case BatteryComponent::bolt: return doubleScale ? Artwork::bolt2x : Artwork::bolt1x;
    case BatteryComponent::boltMask: return doubleScale ? Artwork::boltMask2x : Artwork::boltMask1x;
    case BatteryComponent::plug: return doubleScale ? Artwork::plug2x : Artwork::plug1x;
    case BatteryComponent::plugMask: return doubleScale ? Artwork::plugMask2x : Artwork::plugMask1x;
    }
    // Reached only by a value outside the enumeration, cast from some other integer.
    return {};
}

} // namespace

template<>
std::optional<BatteryComponent> fromRawValue<BatteryComponent>(int rawValue)
{
    if (rawValue < 0 || rawValue >= int(components.size()))
        return std::nullopt;
    return components[rawValue];
}

template<>
std::span<const BatteryComponent> allCases<BatteryComponent>()
{
    return components;
}

std::shared_ptr<platform::Image> image(BatteryComponent component)
{
    int key = rawValue(component);
    if (auto cached = state().imageCache.object(key))
        return cached;
    double scale = screenScale();
    // A factor of 1.5 takes the 1x artwork: the cap's 2 pixels then measure 2 / 1.5, about 1.33
    // points.
    auto image = platform::Image::createWithPNGData(artwork(component, scale >= 2.0));
    if (!image) {
        Log::frameworkLog().error("nil image for component: %d", key);
        return nullptr;
    }
    image->setTemplate(true);
    platform::Size pixels = image->size();
    image->setSize({ pixels.width / scale, pixels.height / scale });
    // Stored only once template flag and size are set, so a cache hit never returns a
    // half-prepared image.
    state().imageCache.setObject(image, key);
    return image;
}

void resetBatteryComponentImagesForTesting()
{
    std::lock_guard lock(state().mutex);
    state().screenScale.reset();
    state().imageCache.removeAllObjects();
}

} // namespace ampora
