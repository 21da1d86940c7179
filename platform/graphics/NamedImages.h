#pragma once

#include "platform/graphics/Image.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The images known by name: the system's own images (drawn by this layer on first request)
// and images a program registers, such as its resources. A name maps to one shared image
// object; callers that change it (the template flag, for instance) change it for everyone.
//
// Thread-safe.
class NamedImages {
public:
    // Template images of the system, drawn in black for tinting.
    static constexpr std::string_view bluetoothTemplate = "BluetoothTemplate";
    static constexpr std::string_view stopProgressFreestandingTemplate = "StopProgressFreestandingTemplate";
    static constexpr std::string_view touchBarAlarmTemplate = "TouchBarAlarmTemplate";
    // Colour images of the system.
    static constexpr std::string_view computer = "Computer";
    static constexpr std::string_view statusAvailable = "StatusAvailable";
    static constexpr std::string_view statusUnavailable = "StatusUnavailable";
    static constexpr std::string_view preferencesGeneral = "PreferencesGeneral";

    // The image registered under `name`, else the system image of that name, else none.
    static std::shared_ptr<Image> image(std::string_view name);
    // Registers `image` under `name` (its name becomes `name`); an empty pointer removes the
    // registration, and a system name then answers the system image again.
    static void registerImage(const std::string& name, std::shared_ptr<Image> image);
};

} // namespace platform
