/*
 * Draws the pieces of the battery glyph and the ambiguous battery, and renders each at two scales
 * from the same vector shapes. The shape functions return paths where a part and its mask share an
 * outline; the others draw straight on the Pen. The render loop combines part name and scale into
 * the entry name, such as "bolt2x".
 */
#include "tools/artwork/GlyphParts.h"

#include "tools/artwork/Pen.h"

#include <functional>
#include <string>

namespace ampora::artwork {

namespace {

using platform::Path;

// The corners are symmetrical about the canvas centre (5.5, 7): 7.4 + 3.6 = 11 and 0.8 + 13.2 =
// 14.
Path bolt()
{
    return Pen::polygon({ { 7.4, 0.8 }, { 1.8, 8.3 }, { 5.2, 8.3 }, { 3.6, 13.2 }, { 9.2, 5.7 }, { 5.8, 5.7 } });
}

Path plug()
{
    Path shape;
    shape.append(Path::roundedRect({ 3.4, 0.6, 1.3, 3.6 }, 0.5, 0.5));
    shape.append(Path::roundedRect({ 6.3, 0.6, 1.3, 3.6 }, 0.5, 0.5));
    shape.append(Path::roundedRect({ 2, 3.6, 7, 4.6 }, 1.4, 1.4));
    shape.append(Pen::polygon({ { 3.2, 8 }, { 7.8, 8 }, { 6.4, 10.6 }, { 4.6, 10.6 } }));
    shape.append(Path::rect({ 4.85, 10.4, 1.3, 3.6 }));
    return shape;
}

void outline(Pen& pen)
{
    // With the path inset by 0.5, the 1-point line fills exactly the outermost pixels at 1x and
    // stays sharp.
    pen.stroke(Path::roundedRect({ 0.5, 0.5, 22, 11 }, 3, 3), 1, 0.5);
}

void cap(Pen& pen)
{
    // The nub's left edge lies outside the canvas so that it is flat against the body's gap.
    pen.fill(Path::roundedRect({ -1, 3.5, 2.5, 5 }, 1, 1), 0.6);
}

void ambiguous(Pen& pen)
{
    outline(pen);
    // Starts at 24, one point after the outline ends at 23.
    pen.fill(Path::roundedRect({ 24, 3.5, 1.5, 5 }, 0.75, 0.75), 0.6);
    for (double x : { 7.0, 10.5, 14.0 })
        pen.fill(Path::oval({ x, 5, 2, 2 }));
}

struct Part {
    const char* name;
    double width;
    double height;
    std::function<void(Pen&)> draw;
};

} // namespace

std::vector<ArtworkEntry> GlyphParts::render()
{
    const Part parts[] = {
        { "outline", 23, 12, outline },
        { "cap", 2, 12, cap },
        { "bolt", 11, 14, [](Pen& pen) { pen.fill(bolt()); } },
        { "boltMask", 11, 14, [](Pen& pen) { pen.fillWidened(bolt(), 2); } },
        { "plug", 11, 14, [](Pen& pen) { pen.fill(plug()); } },
        { "plugMask", 11, 14, [](Pen& pen) { pen.fillWidened(plug(), 2); } },
        { "batteryAmbiguous", 26, 12, ambiguous },
    };
    std::vector<ArtworkEntry> entries;
    for (const Part& part : parts) {
        for (int scale : { 1, 2 }) {
            ArtworkEntry entry { std::string(part.name) + std::to_string(scale) + "x", 0, 0, {} };
            entry.png = Pen::render({ part.width, part.height }, scale, part.draw, entry.pixelsWide, entry.pixelsHigh);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

} // namespace ampora::artwork
