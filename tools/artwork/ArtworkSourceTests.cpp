/*
 * Checks that the committed artwork sources match what the generator produces now, and that the
 * glyph parts have the expected pixel sizes and PNG colour type. A change to a drawing therefore
 * fails the first test until the sources are generated again.
 */
#include "tools/artwork/ArtworkSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace ampora::artwork {
namespace {

std::string committedFile(const std::string& name)
{
    const char* sourceDir = std::getenv("AMPORA_SOURCE_DIR");
    // The environment variable takes precedence over the folder compiled in. A file that cannot be
    // opened yields an empty string rather than an error.
    std::ifstream file(std::string(sourceDir ? sourceDir : ARTWORK_SOURCE_DIR) + "/framework/images/" + name, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

TEST(ArtworkSource, CommittedSourcesAreWhatTheToolDraws)
{
    auto entries = ArtworkSource::allEntries();
    EXPECT_EQ(committedFile("Artwork.h"), ArtworkSource::header(entries));
    EXPECT_EQ(committedFile("Artwork.cpp"), ArtworkSource::source(entries));
}

TEST(ArtworkSource, GlyphPartsHaveTheirPixelSizesAtBothScales)
{
    std::map<std::string, std::pair<int, int>> expected {
        { "outline1x", { 23, 12 } }, { "outline2x", { 46, 24 } },
        { "cap1x", { 2, 12 } }, { "cap2x", { 4, 24 } },
        { "bolt1x", { 11, 14 } }, { "bolt2x", { 22, 28 } },
        { "boltMask1x", { 11, 14 } }, { "boltMask2x", { 22, 28 } },
        { "plug1x", { 11, 14 } }, { "plug2x", { 22, 28 } },
        { "plugMask1x", { 11, 14 } }, { "plugMask2x", { 22, 28 } },
    };
    // Entries outside the table are skipped, so this count is what reveals an expected part that
    // is absent or renamed.
    std::size_t found = 0;
    for (const auto& entry : ArtworkSource::allEntries()) {
        auto size = expected.find(entry.name);
        if (size == expected.end())
            continue;
        SCOPED_TRACE(entry.name);
        ++found;
        EXPECT_EQ(entry.pixelsWide, size->second.first);
        EXPECT_EQ(entry.pixelsHigh, size->second.second);
        // Colour type 4: grey with alpha.
        EXPECT_EQ(entry.png.at(25), 4);
    }
    EXPECT_EQ(found, expected.size());
}

} // namespace
} // namespace ampora::artwork
