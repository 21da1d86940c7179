/*
 * Turns a rendering into PNG bytes and either stores them as the golden or decodes them again and
 * counts the pixels that differ from the golden's. The outcome also settles the `.actual.png`
 * beside the golden: a mismatch writes it and a success removes it. The environment is read on
 * each call, so a test can change the source folder or the update switch between two comparisons.
 */
#include "platform/testsupport/GoldenImage.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The golden may be the first in its folder, and an ofstream does not create folders.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::filesystem::path actualPath(const std::filesystem::path& golden)
{
    auto path = golden;
    path.replace_extension(".actual.png");
    return path;
}

// The number of pixels that differ by more than `tolerance` in a channel.
int differingPixels(const Bitmap& a, const Bitmap& b, int tolerance)
{
    // The loops follow the size of `a` alone, so the caller must have checked that `b` has the
    // same size.
    int count = 0;
    for (int y = 0; y < a.pixelsHigh(); ++y) {
        // Each bitmap is stepped by its own bytesPerRow, so the two may pad their rows
        // differently.
        const auto* rowA = a.data() + std::size_t(y) * a.bytesPerRow();
        const auto* rowB = b.data() + std::size_t(y) * b.bytesPerRow();
        for (int x = 0; x < a.pixelsWide(); ++x) {
            for (int channel = 0; channel < 4; ++channel) {
                if (std::abs(int(rowA[x * 4 + channel]) - int(rowB[x * 4 + channel])) > tolerance) {
                    ++count;
                    // One channel is enough: a pixel that is off in all four still counts once.
                    break;
                }
            }
        }
    }
    return count;
}

} // namespace

std::filesystem::path GoldenImage::sourcePath(const std::filesystem::path& relativePath)
{
    const char* sourceDirectory = std::getenv("AMPORA_SOURCE_DIR");
    return std::filesystem::path(sourceDirectory ? sourceDirectory : ".") / relativePath;
}

::testing::AssertionResult GoldenImage::compare(const Bitmap& rendering, const std::filesystem::path& relativePath, int tolerance)
{
    const auto golden = sourcePath(relativePath);
    const auto png = rendering.pngData();
    const char* update = std::getenv("AMPORA_UPDATE_GOLDENS");
    // Only the exact text `1` updates; `0` or an empty value compares as usual.
    if (update && std::strcmp(update, "1") == 0) {
        if (!writeFile(golden, png))
            return ::testing::AssertionFailure() << "cannot write the golden " << golden;
        std::filesystem::remove(actualPath(golden));
        return ::testing::AssertionSuccess();
    }

    // Both through PNG, so that premultiplied pixels compare as the files store them.
    auto actual = Bitmap::fromPNGData(png);
    auto goldenBytes = readFile(golden);
    auto expected = goldenBytes ? Bitmap::fromPNGData(*goldenBytes) : std::nullopt;
    std::string problem;
    // The order matters: the size is read only when the golden was decoded, and pixels are
    // compared only when the sizes agree, as differingPixels needs.
    if (!expected)
        problem = "no readable golden";
    else if (expected->pixelsWide() != actual->pixelsWide() || expected->pixelsHigh() != actual->pixelsHigh())
        problem = "size " + std::to_string(actual->pixelsWide()) + "x" + std::to_string(actual->pixelsHigh()) + " instead of "
            + std::to_string(expected->pixelsWide()) + "x" + std::to_string(expected->pixelsHigh());
    else if (int count = differingPixels(*actual, *expected, tolerance); count > 0)
        problem = std::to_string(count) + " pixels differ";
    if (problem.empty()) {
        std::filesystem::remove(actualPath(golden));
        return ::testing::AssertionSuccess();
    }
    writeFile(actualPath(golden), png);
    return ::testing::AssertionFailure() << golden.string() << ": " << problem << "; the rendering is in " << actualPath(golden).string()
                                         << " (AMPORA_UPDATE_GOLDENS=1 rewrites the golden)";
}

} // namespace platform
