/*
 * Supplies the picture for a kind of device, decoding it on first use and answering later requests
 * from a cache. A miss goes through the remembered screen scale, the choice of artwork, decoding
 * and sizing before the image is stored. A kind without artwork and a picture that fails to decode
 * both end in the same substitute image. Scale and cache form one process-wide state, cleared
 * together because the cached sizes derive from the scale.
 */
#include "framework/images/DeviceImages.h"

#include "framework/images/Artwork.h"
#include "framework/support/Log.h"
#include "platform/graphics/ImageCache.h"
#include "platform/graphics/NamedImages.h"
#include "platform/graphics/Screen.h"

#include <mutex>
#include <optional>
#include <string>

namespace ampora {

namespace {

struct LoaderState {
    // Held while the scale is read or first set and during a reset. It is not recursive, so code
    // holding it must not call screenScale().
    std::mutex mutex;
    std::optional<double> screenScale;
    platform::ImageCache<std::string> imageCache;
};

LoaderState& state()
{
    static LoaderState loader;
    return loader;
}

double screenScale()
{
    std::lock_guard lock(state().mutex);
    // Every later image is sized with this first value, so pictures loaded before and after a
    // change of screen stay in proportion to each other.
    if (!state().screenScale)
        state().screenScale = platform::Screen::mainBackingScaleFactor().value_or(1.0);
    return *state().screenScale;
}

// Maps a kind to its artwork. There is one picture per entry, with no separate versions for screen
// scales, and several kinds may share one: the three iPad kinds all give the same.
std::optional<Artwork::PNG> picture(DeviceImageKind kind)
{
    switch (kind) {
    case DeviceImageKind::iPhoneGeneric: return Artwork::iPhoneGeneric;
    case DeviceImageKind::iPhoneFaceID: return Artwork::iPhoneFaceID;
    case DeviceImageKind::iPadAir:
    case DeviceImageKind::iPadMini:
    case DeviceImageKind::iPadFaceID: return Artwork::iPad;
    case DeviceImageKind::appleWatch: return Artwork::appleWatch;
    case DeviceImageKind::appleTV: return Artwork::appleTV;
    case DeviceImageKind::iPodTouch: return Artwork::iPodTouch;
    case DeviceImageKind::airpods: return Artwork::airpods;
    case DeviceImageKind::airpodsLeft: return Artwork::airpodsLeft;
    case DeviceImageKind::airpodsRight: return Artwork::airpodsRight;
    case DeviceImageKind::airpodsCase: return Artwork::airpodsCase;
    case DeviceImageKind::airpodsPro: return Artwork::airpodsPro;
    case DeviceImageKind::airpodsMax: return Artwork::airpodsMax;
    case DeviceImageKind::airpodsProLeft: return Artwork::airpodsProLeft;
    case DeviceImageKind::airpodsProRight: return Artwork::airpodsProRight;
    case DeviceImageKind::airpodsProCase: return Artwork::airpodsProCase;
    case DeviceImageKind::powerbeats: return Artwork::powerbeats;
    case DeviceImageKind::powerbeatsPro: return Artwork::powerbeatsPro;
    case DeviceImageKind::powerbeatsProCase:
    case DeviceImageKind::beats: return Artwork::powerbeatsProCase;
    case DeviceImageKind::beatsSolo:
    case DeviceImageKind::beatsStudio: return Artwork::beatsSolo;
    case DeviceImageKind::beatsX: return Artwork::beatsX;
    case DeviceImageKind::beatsFlex: return Artwork::beatsFlex;
    case DeviceImageKind::mouse: return Artwork::mouse;
    case DeviceImageKind::trackpad: return Artwork::trackpad;
    case DeviceImageKind::keyboard: return Artwork::keyboard;
    case DeviceImageKind::macbook: return Artwork::macbook;
    case DeviceImageKind::imac: return Artwork::imac;
    // Listed explicitly to show that these kinds have no picture; the return after the switch
    // covers only values outside the enumeration.
    case DeviceImageKind::beatsPill:
    case DeviceImageKind::unknown: return std::nullopt;
    }
    return std::nullopt;
}

// Always returns an image, so callers can draw the result without a check. The key serves only to
// name the kind in the log.
std::shared_ptr<platform::Image> fallback(const std::string& key)
{
    Log::frameworkLog().error("nil image for productType: %@", key);
    if (auto bluetooth = platform::NamedImages::image(platform::NamedImages::bluetoothTemplate))
        return bluetooth;
    // Without the system's image, an empty template of its size.
    auto blank = platform::Image::createWithDrawingHandler({ 12, 18 }, false, [](const platform::Rect&) { return true; });
    // Marked as a template like the loaded pictures, so callers can treat the substitute the same
    // way.
    blank->setTemplate(true);
    return blank;
}

} // namespace

std::shared_ptr<platform::Image> DeviceImages::image(DeviceImageKind kind)
{
    std::string key(rawValue(kind));
    // The key is the kind and not the picture, so two kinds sharing artwork are decoded and cached
    // separately.
    if (auto cached = state().imageCache.object(key))
        return cached;
    // Runs before the artwork is chosen, so even a request for a kind without a picture fixes the
    // scale for the process.
    double scale = screenScale();
    auto png = picture(kind);
    auto image = png ? platform::Image::createWithPNGData(*png) : nullptr;
    if (!image)
        return fallback(key);
    image->setTemplate(true);
    platform::Size pixels = image->size();
    // The decoded size counts pixels: 120 pixels at a factor of 2 become 60 points, and at a
    // factor of 1 they stay 120.
    image->setSize({ pixels.width / scale, pixels.height / scale });
    // Comes last so that other callers only find images whose flag and size are final.
    state().imageCache.setObject(image, key);
    return image;
}

void DeviceImages::resetForTesting()
{
    std::lock_guard lock(state().mutex);
    state().screenScale.reset();
    // Images sized with the forgotten scale must go too, or they would be mixed with ones sized by
    // the next.
    state().imageCache.removeAllObjects();
}

} // namespace ampora
