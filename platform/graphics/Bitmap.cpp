#include "platform/graphics/Bitmap.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace platform {

namespace {

// Larger pictures are refused before decoding, so that data from outside cannot make the
// process allocate gigabytes.
constexpr std::uint64_t maximumPixelCount = 4096ull * 4096ull;

cairo_format_t cairoFormat(PixelFormat format)
{
    return format == PixelFormat::grey8 ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32;
}

std::uint32_t readBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

bool hasAcceptableHeader(std::span<const std::uint8_t> data)
{
    static constexpr std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (data.size() < 24 || !std::equal(std::begin(signature), std::end(signature), data.begin()))
        return false;
    if (std::memcmp(data.data() + 12, "IHDR", 4) != 0)
        return false;
    std::uint64_t width = readBigEndian32(data.data() + 16);
    std::uint64_t height = readBigEndian32(data.data() + 20);
    return width > 0 && height > 0 && width * height <= maximumPixelCount;
}

struct PNGReader {
    std::span<const std::uint8_t> data;
    std::size_t offset = 0;

    static cairo_status_t read(void* closure, unsigned char* buffer, unsigned int length)
    {
        auto* reader = static_cast<PNGReader*>(closure);
        if (reader->data.size() - reader->offset < length)
            return CAIRO_STATUS_READ_ERROR;
        std::memcpy(buffer, reader->data.data() + reader->offset, length);
        reader->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

void appendToVector(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* output = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    output->insert(output->end(), bytes, bytes + length);
}

void flushNothing(png_structp) { }

std::uint8_t unpremultiply(std::uint32_t component, std::uint32_t alpha)
{
    return alpha ? std::uint8_t((component * 255 + alpha / 2) / alpha) : 0;
}

// Rows in PNG sample order, and the PNG colour type that fits the pixels.
std::vector<std::uint8_t> pngSamples(const Bitmap& bitmap, int& colorType, int& channels)
{
    int width = bitmap.pixelsWide();
    int height = bitmap.pixelsHigh();
    if (bitmap.format() == PixelFormat::grey8) {
        colorType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
        std::vector<std::uint8_t> samples(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&samples[std::size_t(y) * width], bitmap.data() + std::size_t(y) * bitmap.bytesPerRow(), width);
        return samples;
    }

    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    bool allGrey = true;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(bitmap.data() + std::size_t(y) * bitmap.bytesPerRow());
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = row[x];
            std::uint32_t alpha = pixel >> 24;
            auto* out = &rgba[(std::size_t(y) * width + x) * 4];
            out[0] = unpremultiply((pixel >> 16) & 0xff, alpha);
            out[1] = unpremultiply((pixel >> 8) & 0xff, alpha);
            out[2] = unpremultiply(pixel & 0xff, alpha);
            out[3] = std::uint8_t(alpha);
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

Bitmap::Bitmap(int pixelsWide, int pixelsHigh, PixelFormat format)
    : m_pixelsWide(pixelsWide > 0 && pixelsHigh > 0 ? pixelsWide : 0)
    , m_pixelsHigh(pixelsWide > 0 && pixelsHigh > 0 ? pixelsHigh : 0)
    , m_format(format)
    , m_bytesPerRow(cairo_format_stride_for_width(cairoFormat(format), m_pixelsWide))
    , m_data(std::size_t(m_bytesPerRow) * m_pixelsHigh, 0)
{
}

std::optional<Bitmap> Bitmap::fromPNGData(std::span<const std::uint8_t> data)
{
    if (!hasAcceptableHeader(data))
        return std::nullopt;
    PNGReader reader { data };
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(PNGReader::read, &reader);
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(decoded);
        return std::nullopt;
    }

    Bitmap bitmap(cairo_image_surface_get_width(decoded), cairo_image_surface_get_height(decoded), PixelFormat::argb32);
    cairo_surface_t* target = cairo_image_surface_create_for_data(bitmap.data(), CAIRO_FORMAT_ARGB32,
        bitmap.pixelsWide(), bitmap.pixelsHigh(), bitmap.bytesPerRow());
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(decoded);
    return bitmap;
}

std::vector<std::uint8_t> Bitmap::pngData() const
{
    std::vector<std::uint8_t> output;
    if (m_pixelsWide == 0)
        return output;
    int colorType = 0;
    int channels = 0;
    std::vector<std::uint8_t> samples = pngSamples(*this, colorType, channels);
    std::vector<png_bytep> rows(m_pixelsHigh);
    for (int y = 0; y < m_pixelsHigh; ++y)
        rows[y] = &samples[std::size_t(y) * m_pixelsWide * channels];

    if (!writePNG(output, m_pixelsWide, m_pixelsHigh, colorType, rows.data()))
        output.clear();
    return output;
}

std::uint32_t Bitmap::argbAt(int x, int y) const
{
    std::uint32_t pixel;
    std::memcpy(&pixel, m_data.data() + std::size_t(y) * m_bytesPerRow + std::size_t(x) * 4, 4);
    return pixel;
}

std::uint8_t Bitmap::alphaAt(int x, int y) const
{
    return m_format == PixelFormat::grey8 ? 255 : std::uint8_t(argbAt(x, y) >> 24);
}

std::uint8_t Bitmap::greyAt(int x, int y) const
{
    if (m_format == PixelFormat::grey8)
        return m_data[std::size_t(y) * m_bytesPerRow + x];
    std::uint32_t pixel = argbAt(x, y);
    std::uint32_t sum = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
    return unpremultiply(sum / 3, pixel >> 24);
}

} // namespace platform
