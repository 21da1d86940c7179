// ampora-contact-sheet: writes one PNG (argument: its path) showing every device picture and
// the battery glyph for levels 0, 1, 10, 20, 50, 99, 100 and 150, plain, with bolt and with plug,
// at 1x and 2x, in black on white, so a person can check all the artwork at once.
#include "framework/catalogue/DeviceImageKind.h"
#include "framework/images/BatteryComponent.h"
#include "framework/images/BatteryImageFactory.h"
#include "framework/images/DeviceImages.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"

#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {

using namespace ampora;
using platform::Rect;

constexpr double sheetScale = 4; // pixels per 1x pixel, so that every pixel can be seen
constexpr double cell = 70;
constexpr int picturesPerRow = 8;

void drawCellBackground(platform::GraphicsContext& context, const Rect& rect)
{
    context.setFillColor(platform::Color::grey(0.93));
    context.fillRect(rect.insetBy(1, 1), platform::CompositingOperation::sourceOver);
}

// Draws the image's pixels rendered at `scale`, each 1 / scale sheet points wide, so that a
// picture measures its size in points. Template images are tinted black, as their users do.
void drawPixels(platform::GraphicsContext& context, const platform::Image& image, double scale, platform::Point centre)
{
    auto pixels = image.renderBitmap(scale);
    if (image.isTemplate()) {
        for (int row = 0; row < pixels.pixelsHigh(); ++row) {
            auto* line = reinterpret_cast<std::uint32_t*>(pixels.data() + row * pixels.bytesPerRow());
            for (int column = 0; column < pixels.pixelsWide(); ++column)
                line[column] &= 0xff000000u;
        }
    }
    auto enlarged = platform::Image::createWithBitmap(pixels, { pixels.pixelsWide() / scale, pixels.pixelsHigh() / scale });
    context.drawImage(*enlarged, Rect::centered(centre, enlarged->size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ampora-contact-sheet <output.png>\n");
        return 2;
    }
    const std::uint8_t levels[] = { 0, 1, 10, 20, 50, 99, 100, 150 };
    const int pictureRows = (30 + picturesPerRow - 1) / picturesPerRow;
    const double width = cell * picturesPerRow;
    const double glyphRowHeight = 20;
    const double height = cell * pictureRows * 2 + glyphRowHeight * 3 * 2 * 1 + 40;

    auto context = platform::GraphicsContext::createBitmapContext(int(width * sheetScale), int(height * sheetScale),
        platform::PixelFormat::argb32, sheetScale);
    context->setFillColor(platform::Color::white());
    context->fillRect({ 0, 0, width, height }, platform::CompositingOperation::copy);

    double top = height;
    for (double scale : { 1.0, 2.0 }) {
        platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { scale });
        DeviceImages::resetForTesting();
        resetBatteryComponentImagesForTesting();

        int index = 0;
        for (DeviceImageKind kind : allCases<DeviceImageKind>()) {
            if (kind == DeviceImageKind::beatsPill || kind == DeviceImageKind::unknown)
                continue;
            Rect rect { (index % picturesPerRow) * cell, top - (index / picturesPerRow + 1) * cell, cell, cell };
            drawCellBackground(*context, rect);
            drawPixels(*context, *DeviceImages::image(kind), scale, rect.center());
            ++index;
        }
        top -= pictureRows * cell;

        for (int variant = 0; variant < 3; ++variant) {
            top -= glyphRowHeight;
            for (std::size_t column = 0; column < std::size(levels); ++column) {
                auto glyph = BatteryImageFactory::image(levels[column], variant == 1, variant == 2);
                Rect rect { column * cell, top, cell, glyphRowHeight };
                drawCellBackground(*context, rect);
                drawPixels(*context, *glyph, scale, rect.center());
            }
        }
        top -= 20;
    }

    auto png = context->bitmap().pngData();
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "ampora-contact-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
