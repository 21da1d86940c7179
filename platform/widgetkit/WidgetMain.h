#pragma once

#include "platform/widgetkit/Widget.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UserDefaults;

// The program of a widget extension:
//
//     int main(int argc, char** argv) { return platform::WidgetMain::run(MyWidget(), argc, argv); }
//
//     (no arguments)            hosts the widget in the families the user placed (WidgetHost)
//     --place FAMILY...         remembers these families as the placed ones, then hosts them
//     --render FAMILY FILE.png  writes the widget's current entry in that family to FILE.png and
//                               ends (exit status 0; 1 when the file cannot be written)
//
// FAMILY is small, medium or large (WidgetFamilies). The placed families are kept in the
// extension's own settings (the suite named by its bundle identifier, key "placedFamilies", an
// array of family names in the order placed); none placed is small. Bad arguments print the
// usage and end with status 2.
//
// Main thread, once.
class WidgetMain {
public:
    static constexpr const char* placedFamiliesKey = "placedFamilies";

    static int run(const Widget& widget, int argc, char** argv);

    // The placed families that the configuration supports, in order, without repeats; small when
    // none is left.
    static std::vector<WidgetFamily> placedFamilies(const UserDefaults& settings, const std::vector<WidgetFamily>& supported);
    static void setPlacedFamilies(UserDefaults& settings, const std::vector<WidgetFamily>& families);
    // The current entry of a new timeline of `family`, drawn as the host's window draws it, as PNG
    // data at the main screen's scale. Waits for the provider.
    static std::vector<std::uint8_t> renderPNG(const WidgetConfiguration& configuration, WidgetFamily family);
};

} // namespace platform
