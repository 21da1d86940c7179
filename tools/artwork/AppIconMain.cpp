// ampora-app-icon: writes the application's icon at every usual size into an icon theme folder,
// as <folder>/<size>x<size>/apps/app.ampora.Ampora.png. The build runs it; the install copies the
// folder into share/icons/hicolor.
#include "tools/artwork/AppIcon.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ampora-app-icon <icon theme folder>\n");
        return 2;
    }
    using ampora::artwork::AppIcon;
    for (int pixels : AppIcon::pixelSizes()) {
        const std::string size = std::to_string(pixels);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / (size + "x" + size) / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path path = folder / (std::string(AppIcon::themeName) + ".png");
        auto png = AppIcon::render(pixels).pngData();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "ampora-app-icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
