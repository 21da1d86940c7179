// Renders every control and every window kind of the window object model into one PNG:
//
//     build/default/tools/gallery/ampora-gallery [--scale 2] [--dark] gallery.png
#include "tools/gallery/Gallery.h"

#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/Window.h"
#include "platform/graphics/Appearance.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace platform;

// Returns 0 after printing the output path, 1 when the file cannot be written and 2 for wrong
// arguments.
int main(int argc, char** argv)
{
    double scale = 1;
    bool dark = false;
    std::string output;
    // An unknown option, a second path or a --scale without a value reaches the last branch, which
    // clears the path and ends the loop, so that the check below prints the usage.
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (argument == "--scale" && index + 1 < argc)
            scale = std::atof(argv[++index]);
        else if (argument == "--dark")
            dark = true;
        else if (!argument.empty() && argument[0] != '-' && output.empty())
            output = argument;
        else
            output.clear(), index = argc;
    }
    // atof turns text that is no number into 0, which is refused here; the negated form refuses
    // NaN as well.
    if (output.empty() || !(scale > 0 && scale <= 4)) {
        std::fprintf(stderr, "usage: %s [--scale 1|2] [--dark] OUTPUT.png\n", argv[0]);
        return 2;
    }
    // The same scale goes to the window system and to renderSheet, so window pictures and sheet
    // agree in pixel density.
    ScopedOverride windowSystem(WindowSystem::sharedOverride(), std::shared_ptr<WindowSystem>(std::make_shared<OffscreenWindowSystem>(scale)));
    ScopedOverride scheme(Appearance::colorSchemeOverride(), std::optional(dark ? ColorScheme::dark : ColorScheme::light));
    auto png = Gallery::renderSheet(Gallery::makeWindowOfEveryKind(), scale).pngData();
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A failed open shows up here too, as it leaves the stream in a failed state.
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
