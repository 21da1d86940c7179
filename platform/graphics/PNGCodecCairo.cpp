/*
 * Converts between PNG data and bitmaps. Decoding lets cairo read the bytes through a callback and
 * then paints the result into memory the caller has already sized. Encoding first turns the pixels
 * into straight-alpha samples with the fewest channels that hold them, then hands libpng one
 * pointer per row and collects its output in a vector. Failure shows as false from decode and as
 * an empty vector from encode.
 */
#include "platform/graphics/PNGCodecCairo.h"

#include <cairo.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

namespace platform {

namespace {

// A read position in borrowed bytes, which must outlive the cairo call that uses it.
struct PNGReader {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;

    static cairo_status_t read(void* closure, unsigned char* buffer, unsigned int length)
    {
        auto* reader = static_cast<PNGReader*>(closure);
        // The offset never passes the end, so the subtraction cannot wrap. With 10 bytes, an
        // offset of 8 and a request for 4, only 2 remain and the read fails without moving.
        if (reader->data.size() - reader->offset < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(buffer, reader->data.data() + reader->offset, length);
        reader->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

// libpng may call this many times for one picture; the io pointer is the vector given to
// png_set_write_fn.
void appendToVector(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* output = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    output->insert(output->end(), bytes, bytes + length);
}

// A vector needs no flushing, but with a null function libpng would fall back to its own flush,
// which treats the io pointer as a FILE.
void flushNothing(png_structp) { }

// Rows in PNG sample order, and the PNG colour type that fits the pixels.
std::vector<std::uint8_t> pngSamples(const Bitmap& bitmap, int& colorType, int& channels)
{
    int width = bitmap.pixelsWide();
    int height = bitmap.pixelsHigh();
    if (bitmap.format() == PixelFormat::grey8) {
        colorType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        std::vector<std::uint8_t> samples(std::size_t(width) * height);
        // Copied row by row because the bitmap's rows may be padded, while the samples are packed.
        for (int y = 0; y < height; ++y)
            std::memcpy(&samples[std::size_t(y) * width], bitmap.data() + std::size_t(y) * bitmap.bytesPerRow(), width);
        return samples;
    }

    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    bool allGrey = true;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(bitmap.data() + std::size_t(y) * bitmap.bytesPerRow());
        for (int x = 0; x < width; ++x) {
            // Alpha is in the top byte, then red, green and blue: 0x80402000 has alpha 0x80, red
            // 0x40, green 0x20 and blue 0. The colours are premultiplied, while PNG stores them
            // straight.
            std::uint32_t pixel = row[x];
            std::uint32_t alpha = pixel >> 24;
            auto* out = &rgba[(std::size_t(y) * width + x) * 4];
            out[0] = unpremultiplied((pixel >> 16) & 0xff, alpha);
            out[1] = unpremultiplied((pixel >> 8) & 0xff, alpha);
            out[2] = unpremultiplied(pixel & 0xff, alpha);
            out[3] = std::uint8_t(alpha);
            // One coloured pixel is enough to keep all four channels for the whole picture.
            allGrey = allGrey && out[0] == out[1] && out[1] == out[2];
        }
    }
    if (!allGrey) {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        channels = 4;
        return rgba;
    }
    colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    channels = 2;
    std::vector<std::uint8_t> greyAlpha(std::size_t(width) * height * 2);
    for (std::size_t pixel = 0; pixel < std::size_t(width) * height; ++pixel) {
        // The three colours are equal here, so red serves as the grey. Pixel 5 takes bytes 20 and
        // 23 and writes them to 10 and 11.
        greyAlpha[pixel * 2] = rgba[pixel * 4];
        greyAlpha[pixel * 2 + 1] = rgba[pixel * 4 + 3];
    }
    return greyAlpha;
}

// Kept apart so that no local of the caller lives across libpng's error longjmp.
bool writePNG(std::vector<std::uint8_t>& output, int width, int height, int colorType, png_bytep* rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in the calls below jumps back to this test with a nonzero value, so both
    // structs are freed on that path too. When creation failed, `!info` ends the test before
    // png_jmpbuf would use a null pointer.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, appendToVector, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// The caller must size `pixels` beforehand, for instance from the PNG header. A picture of another
// size, or a bitmap that is not argb32, is refused before a pixel is written.
bool PNGCodecCairo::decode(std::span<const std::uint8_t> data, Bitmap& pixels)
{
    PNGReader reader { data };
    // On failure cairo still returns a surface, one in an error state, so the status is tested and
    // the surface destroyed either way.
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(PNGReader::read, &reader);
    bool fits = cairo_surface_status(decoded) == CAIRO_STATUS_SUCCESS && pixels.format() == PixelFormat::argb32
        && cairo_image_surface_get_width(decoded) == pixels.pixelsWide() && cairo_image_surface_get_height(decoded) == pixels.pixelsHigh();
    if (!fits) {
        cairo_surface_destroy(decoded);
        return false;
    }
    // This surface wraps the caller's memory, so painting on it fills `pixels` directly.
    cairo_surface_t* target = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32,
        pixels.pixelsWide(), pixels.pixelsHigh(), pixels.bytesPerRow());
    cairo_t* cr = cairo_create(target);
    // The source operator replaces colour and alpha alike; cairo's default would blend the picture
    // over what the bitmap already held.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Finishing completes pending drawing and ends cairo's use of the caller's memory.
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(decoded);
    return true;
}

std::vector<std::uint8_t> PNGCodecCairo::encode(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> output;
    int width = bitmap.pixelsWide();
    int height = bitmap.pixelsHigh();
    int colorType = 0;
    int channels = 0;
    std::vector<std::uint8_t> samples = pngSamples(bitmap, colorType, channels);
    std::vector<png_bytep> rows(height);
    // Rows are packed, so with 3 pixels of 4 channels row 2 starts at byte 24.
    for (int y = 0; y < height; ++y)
        rows[y] = &samples[std::size_t(y) * width * channels];

    // An error midway can leave part of a file in the vector.
    if (!writePNG(output, width, height, colorType, rows.data()))
        output.clear();
    return output;
}

} // namespace platform
