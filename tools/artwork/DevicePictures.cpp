/*
 * Draws the device pictures as black shapes with a Pen and returns them as PNG entries. A table at
 * the end pairs a constant name and canvas size with a drawing function, and Pen::render runs that
 * function on a canvas of its own. The coordinates in a drawing function are tied to the canvas
 * size in its row, so the two have to change together. Shapes are painted in call order and a
 * cut-out removes only ink already laid down, so details inside a cut-out come after it. Left and
 * right variants share one function through Mirror.
 */
#include "tools/artwork/DevicePictures.h"

#include "tools/artwork/Pen.h"

#include <functional>

namespace ampora::artwork {

namespace {

using platform::Path;
using platform::Point;
using platform::Rect;

Path roundedRect(double x, double y, double width, double height, double radius)
{
    return Path::roundedRect({ x, y, width, height }, radius, radius);
}

Path oval(double x, double y, double width, double height)
{
    return Path::oval({ x, y, width, height });
}

// An open path, meant for stroking: it encloses no area to fill.
Path line(Point from, Point to)
{
    return Pen::polygon({ from, to }, false);
}

// The curve does not pass through its control points. When both ends share one height and both
// controls another, it gets three quarters of the way there: the band in onEar runs from y 28
// towards 0 and peaks at 28 - 21 = 7.
Path curve(Point from, Point control1, Point control2, Point to)
{
    Path path;
    path.moveTo(from);
    path.curveTo(to, control1, control2);
    return path;
}

// Mirrors x across a picture of `width`.
struct Mirror {
    // The width of the whole canvas, not of the shape, so that a mirrored shape lands on the
    // opposite side of the picture.
    double width;
    bool on;
    // A single coordinate flips as width - value. The rectangle version also subtracts the
    // rectangle's own width, so that the result is a left edge again: in a picture 27 wide, left 1
    // and width 11 give 15.
    double x(double value) const { return on ? width - value : value; }
    Point p(double px, double py) const { return { x(px), py }; }
    // A rectangle given by its left edge before mirroring.
    Rect r(double left, double top, double w, double h) const { return { on ? width - left - w : left, top, w, h }; }
};

// Frame, screen, speaker slot and round button, with the vertical layout in proportion to the
// height so that two canvas sizes can share it.
void phoneWithHomeButton(Pen& pen, double width, double height, double radius)
{
    // Half of the 2-point line falls outside the path, so insetting the path by 1 puts the frame's
    // outer edge exactly on the canvas edge.
    pen.stroke(roundedRect(1, 1, width - 2, height - 2, radius), 2);
    double screenTop = height * 0.16;
    double screenBottom = height * 0.80;
    pen.stroke(Path::rect({ 3.5, screenTop, width - 7, screenBottom - screenTop }), 1);
    // The slot lies midway between the frame line at y 1 and the top of the screen: for height 45
    // the screen starts at 7.2 and the slot is at 4.1.
    pen.stroke(line({ width / 2 - 2.5, screenTop / 2 + 0.5 }, { width / 2 + 2.5, screenTop / 2 + 0.5 }), 1.5);
    // The button takes 55% of the space below the screen: for height 45 that is 9 * 0.55 = 4.95,
    // centred at y 40, between the screen's bottom at 36 and the frame line at 44.
    double button = (height - screenBottom) * 0.55;
    pen.stroke(oval(width / 2 - button / 2, (screenBottom + height - 1) / 2 - button / 2, button, button), 1.2);
}

void iPhoneGeneric(Pen& pen)
{
    phoneWithHomeButton(pen, 27, 45, 5);
}

void iPhoneFaceID(Pen& pen)
{
    pen.stroke(roundedRect(1, 1, 19, 33, 4.5), 2);
    // Filled solid and overlapping the top frame line, so it reads as one piece with the frame.
    pen.fill(roundedRect(6.5, 1.5, 8, 3, 1.5));
    pen.stroke(line({ 8, 31.5 }, { 13, 31.5 }), 1);
}

void tablet(Pen& pen)
{
    pen.stroke(roundedRect(1, 1, 25, 35, 3.5), 2);
    pen.stroke(Path::rect({ 4, 4.5, 19, 27 }), 1);
    pen.stroke(oval(12, 32.3, 3, 3), 1);
    pen.fill(oval(12.8, 2, 1.4, 1.4));
}

void watch(Pen& pen)
{
    pen.fill(roundedRect(3, 0, 8, 5, 1));
    pen.fill(roundedRect(3, 17, 8, 5, 1));
    // The case overlaps the inner ends of both straps, which leaves no gap between them.
    pen.fill(roundedRect(0.5, 3.5, 12.5, 15, 3.5));
    // Leaves a rim of 1.8 on every side. The hole spans y 5.3 to 16.7, just clear of the straps,
    // which end at 5 and begin again at 17.
    pen.erase(roundedRect(2.3, 5.3, 8.9, 11.4, 2));
    pen.fill(roundedRect(12.5, 7, 2.2, 3.2, 0.8));
    pen.fill(roundedRect(12.8, 11.5, 1.6, 2.5, 0.6));
}

void tvBox(Pen& pen)
{
    pen.fill(roundedRect(2, 15, 39, 15, 4.5));
    // The cut-out turns the solid body into a frame 2.5 thick; the bar that follows has to be
    // drawn after it or it would be erased.
    pen.erase(roundedRect(4.5, 17.5, 34, 10, 3));
    pen.fill(roundedRect(14, 20.5, 15, 1.5, 0.75));
    pen.fill(roundedRect(7, 31, 29, 2.5, 1.25), 0.55);
}

void mediaPlayer(Pen& pen)
{
    phoneWithHomeButton(pen, 18, 29, 3.5);
}

// An earbud with a stem: a rounded head and a stem going down, the stem on the right side of
// the head unless mirrored.
void earbud(Pen& pen, Mirror m, double left, double top, double headWidth, double headHeight, double stemLength, double stemWidth)
{
    pen.fill(oval(m.r(left, top, headWidth, headHeight).minX(), top, headWidth, headHeight));
    // The stem begins at 55% of the head's height, inside the oval, so the two shapes merge. Its
    // outer side stays 0.5 short of the head's edge.
    Rect stem = m.r(left + headWidth - stemWidth - 0.5, top + headHeight * 0.55, stemWidth, stemLength);
    pen.fill(roundedRect(stem.minX(), stem.minY(), stem.size.width, stem.size.height, stemWidth / 2));
    // The hole ends just before the stem begins, so it cuts only the head: with left 1, head width
    // 11 and stem width 4 it ends at 7.16 and the stem starts at 7.5.
    Rect speaker = m.r(left + headWidth * 0.18, top + headHeight * 0.3, headWidth * 0.38, headHeight * 0.36);
    pen.erase(oval(speaker.minX(), speaker.minY(), speaker.size.width, speaker.size.height));
}

void earbudsPair(Pen& pen)
{
    // Both calls use the same measurements; only the mirror flag differs, which keeps the pair
    // symmetrical about x 13.5.
    earbud(pen, { 27, false }, 1, 1, 11, 9, 16, 4);
    earbud(pen, { 27, true }, 1, 1, 11, 9, 16, 4);
}

void earbudLeft(Pen& pen)
{
    earbud(pen, { 14, false }, 0.5, 1, 13, 11, 20, 5);
}

void earbudRight(Pen& pen)
{
    earbud(pen, { 14, true }, 0.5, 1, 13, 11, 20, 5);
}

// `lidLine` is the y of the seam between lid and body. The light's top edge is 30% of the way from
// the seam to the bottom: for height 43 and seam 14 that is 22.7.
void chargingCase(Pen& pen, double width, double height, double radius, double lidLine)
{
    pen.stroke(roundedRect(1, 1, width - 2, height - 2, radius), 2);
    pen.stroke(line({ 2, lidLine }, { width - 2, lidLine }), 1.2);
    pen.fill(oval(width / 2 - 1.3, lidLine + (height - lidLine) * 0.3, 2.6, 2.6));
}

void earbudsCase(Pen& pen)
{
    chargingCase(pen, 35, 43, 10, 14);
}

// An in-ear bud with an ear tip and a short stem, drawn for the left ear unless mirrored.
void proBud(Pen& pen, Mirror m, double left, double top, double size)
{
    // The shape is laid out on a grid of 20 units, scaled to `size`. It is not a bounding box: the
    // bud covers 17 units across and 22 down, so size 26 needs about 22.1 by 28.6 points.
    double s = size / 20;
    Rect head = m.r(left + 2 * s, top, 15 * s, 13 * s);
    pen.fill(oval(head.minX(), head.minY(), head.size.width, head.size.height));
    Rect tip = m.r(left, top + 4 * s, 7 * s, 7 * s);
    pen.fill(oval(tip.minX(), tip.minY(), tip.size.width, tip.size.height));
    Rect stem = m.r(left + 11.5 * s, top + 8 * s, 4.5 * s, 14 * s);
    pen.fill(roundedRect(stem.minX(), stem.minY(), stem.size.width, stem.size.height, 2.25 * s));
    // The slit runs across the place where tip and head overlap, so it has to be cut after both
    // are filled; it is what separates them visually.
    Rect gap = m.r(left + 6.5 * s, top + 3 * s, 1.2 * s, 8 * s);
    pen.erase(roundedRect(gap.minX(), gap.minY(), gap.size.width, gap.size.height, 0.6 * s));
}

void proPair(Pen& pen)
{
    proBud(pen, { 44, false }, 1, 2, 19);
    proBud(pen, { 44, true }, 1, 2, 19);
}

void proLeft(Pen& pen)
{
    proBud(pen, { 28, false }, 1, 1, 26);
}

void proRight(Pen& pen)
{
    proBud(pen, { 28, true }, 1, 1, 26);
}

void proCase(Pen& pen)
{
    chargingCase(pen, 48, 38, 11, 12);
}

void overEar(Pen& pen)
{
    // The band's ends lie inside the ear cups, which are filled over them; the cut-outs then
    // remove the part of the band that would show within the cups.
    pen.stroke(curve({ 5, 19 }, { 4, 3 }, { 31, 3 }, { 30, 19 }), 3);
    pen.stroke(curve({ 8, 12 }, { 10, 7 }, { 25, 7 }, { 27, 12 }), 1.5);
    pen.fill(roundedRect(1, 16, 10, 19, 4));
    pen.fill(roundedRect(24, 16, 10, 19, 4));
    pen.erase(roundedRect(3, 18.5, 6, 14, 2.5));
    pen.erase(roundedRect(26, 18.5, 6, 14, 2.5));
    pen.fill(roundedRect(5, 21, 2, 9, 1));
    pen.fill(roundedRect(28, 21, 2, 9, 1));
}

// A sports earbud hanging from an ear hook, hook to the left of the bud unless mirrored.
void hookBud(Pen& pen, Mirror m, double left, double top, double size)
{
    // Same 20-unit grid as in proBud, but the ear tip reaches 21 units, slightly beyond `size`.
    double s = size / 20;
    // The points are mirrored one by one, while the line width needs no mirroring. The hook starts
    // inside the body drawn next, which hides its upper end.
    pen.stroke(curve(m.p(left + 14 * s, top + 8 * s), m.p(left + 10 * s, top - 2 * s), m.p(left - 1 * s, top + 2 * s),
                   m.p(left + 2 * s, top + 16 * s)),
        2.5 * s);
    Rect body = m.r(left + 8 * s, top + 6 * s, 12 * s, 11 * s);
    pen.fill(oval(body.minX(), body.minY(), body.size.width, body.size.height));
    Rect logo = m.r(left + 11.5 * s, top + 9 * s, 5 * s, 5 * s);
    pen.erase(oval(logo.minX(), logo.minY(), logo.size.width, logo.size.height));
    Rect tip = m.r(left + 17.5 * s, top + 9 * s, 3.5 * s, 5 * s);
    pen.fill(oval(tip.minX(), tip.minY(), tip.size.width, tip.size.height));
}

void wiredSportsBuds(Pen& pen)
{
    hookBud(pen, { 61, false }, 2, 3, 24);
    hookBud(pen, { 61, true }, 2, 3, 24);
    // The cable starts and ends inside the two buds and sags to y 22 + 16.5 = 38.5, within the
    // canvas height of 43.
    pen.stroke(curve({ 20, 22 }, { 20, 44 }, { 41, 44 }, { 41, 22 }), 1.5);
}

void sportsBuds(Pen& pen)
{
    hookBud(pen, { 46, false }, 1, 4, 21);
    hookBud(pen, { 46, true }, 1, 4, 21);
}

void roundCase(Pen& pen)
{
    pen.stroke(roundedRect(1, 7, 41, 30, 13), 2);
    pen.stroke(line({ 2.5, 19 }, { 40.5, 19 }), 1.2);
    pen.fill(oval(20, 27, 3, 3));
}

void onEar(Pen& pen)
{
    pen.stroke(curve({ 8, 28 }, { 3, 0 }, { 40, 0 }, { 35, 28 }), 3.5);
    pen.fill(oval(1, 24, 14, 19));
    pen.fill(oval(28, 24, 14, 19));
    // Besides hollowing the cups, this trims the band's round ends, which reach down to y 29.75.
    // The arms added afterwards join the cups to the band.
    pen.erase(oval(4.5, 28.5, 7, 10));
    pen.erase(oval(31.5, 28.5, 7, 10));
    pen.fill(roundedRect(6.5, 14, 3, 11, 1.5));
    pen.fill(roundedRect(33.5, 14, 3, 11, 1.5));
}

// Earphones on a band around the neck: the band, two control pods, cables and buds.
void neckband(Pen& pen)
{
    pen.stroke(curve({ 5, 22 }, { 2, 1 }, { 30, 1 }, { 27, 22 }), 2.5);
    pen.fill(roundedRect(3, 20, 5, 9, 2.5));
    pen.fill(roundedRect(24, 20, 5, 9, 2.5));
    // The cable leaves the pod's lower end at y 29 and stops inside the bud, so it needs no joint
    // of its own.
    pen.stroke(curve({ 5.5, 29 }, { 6, 33 }, { 10, 33 }, { 11, 35 }), 1);
    pen.stroke(curve({ 26.5, 29 }, { 26, 33 }, { 22, 33 }, { 21, 35 }), 1);
    pen.fill(oval(9, 34, 5, 5));
    pen.fill(oval(18, 34, 5, 5));
}

// A flexible band resting on the neck, its buds hanging low on long cables.
void flexBand(Pen& pen)
{
    pen.stroke(curve({ 3, 14 }, { 6, 4 }, { 26, 4 }, { 29, 14 }), 2.5);
    pen.fill(roundedRect(1.5, 12, 4, 7, 2));
    pen.fill(roundedRect(26.5, 12, 4, 7, 2));
    pen.stroke(curve({ 3.5, 19 }, { 3, 28 }, { 8, 30 }, { 9, 33 }), 1);
    pen.stroke(curve({ 28.5, 19 }, { 29, 28 }, { 24, 30 }, { 23, 33 }), 1);
    pen.fill(oval(6, 32, 6, 6));
    pen.fill(oval(20, 32, 6, 6));
    pen.erase(oval(8, 34, 2, 2));
    pen.erase(oval(22, 34, 2, 2));
}

void mouse(Pen& pen)
{
    // The radius is half of the width, which makes both ends full half circles.
    pen.stroke(roundedRect(1, 1, 25, 46, 12.5), 2);
    pen.stroke(line({ 13.5, 2 }, { 13.5, 15 }), 1);
    pen.fill(roundedRect(12, 7, 3, 6, 1.5));
}

void trackpad(Pen& pen)
{
    pen.stroke(roundedRect(1, 1, 30, 38, 4), 2);
    pen.stroke(roundedRect(4, 4, 24, 32, 2), 0.8, 0.45);
}

void keyboard(Pen& pen)
{
    pen.stroke(roundedRect(1, 3, 52, 28, 3), 2);
    const double keyWidth = 3.1;
    const double gap = 0.9;
    for (int row = 0; row < 4; ++row) {
        double offset = 4 + row * 0.8;
        // Rows shift right by 0.8 each, so the lower two hold one key fewer. Twelve keys in row 1
        // end at 4.8 + 44 + 3.1 = 51.9, just inside the frame's inner edge at 52; in row 2 they
        // would end at 52.7 and run into it.
        int keys = 12 - (row > 1 ? 1 : 0);
        for (int key = 0; key < keys; ++key)
            pen.fill(roundedRect(offset + key * (keyWidth + gap), 6 + row * 5, keyWidth, 3.6, 0.6));
    }
    pen.fill(roundedRect(15, 26, 24, 3, 0.6));
    pen.fill(roundedRect(4, 26, 9, 3, 0.6));
    pen.fill(roundedRect(41, 26, 9, 3, 0.6));
}

void laptop(Pen& pen)
{
    pen.stroke(roundedRect(8, 1, 45, 28, 2.5), 2);
    pen.stroke(Path::rect({ 11, 4, 39, 22 }), 0.8, 0.45);
    pen.fill(roundedRect(0.5, 29.5, 60, 4, 1.5));
    // A finger notch cut into the base's top edge, centred at x 30.5 like the base itself.
    pen.erase(roundedRect(25, 29.5, 11, 1.5, 0.75));
}

void desktop(Pen& pen)
{
    pen.stroke(roundedRect(1, 1, 49, 33, 2.5), 2);
    pen.stroke(line({ 2, 27 }, { 49, 27 }), 1.2);
    // The stand starts at y 34, inside the frame line that extends to 35, so screen and stand are
    // joined.
    pen.fill(Pen::polygon({ { 20, 34 }, { 31, 34 }, { 33, 41 }, { 18, 41 } }));
    pen.fill(roundedRect(15, 40.5, 21, 2.5, 1.2));
}

struct Picture {
    // Becomes the entry's name and so the name of the generated constant; renaming it changes what
    // users of the artwork refer to.
    const char* name;
    int width;
    int height;
    std::function<void(Pen&)> draw;
};

} // namespace

std::vector<ArtworkEntry> DevicePictures::render()
{
    const Picture pictures[] = {
        { "iPhoneGeneric", 27, 45, iPhoneGeneric },
        { "iPhoneFaceID", 21, 35, iPhoneFaceID },
        { "iPad", 27, 37, tablet },
        { "appleWatch", 15, 22, watch },
        { "appleTV", 43, 43, tvBox },
        { "iPodTouch", 18, 29, mediaPlayer },
        { "airpods", 27, 26, earbudsPair },
        { "airpodsLeft", 14, 32, earbudLeft },
        { "airpodsRight", 14, 32, earbudRight },
        { "airpodsCase", 35, 43, earbudsCase },
        { "airpodsPro", 44, 29, proPair },
        { "airpodsMax", 35, 36, overEar },
        { "airpodsProLeft", 28, 38, proLeft },
        { "airpodsProRight", 28, 38, proRight },
        { "airpodsProCase", 48, 38, proCase },
        { "powerbeats", 61, 43, wiredSportsBuds },
        { "powerbeatsPro", 46, 31, sportsBuds },
        { "powerbeatsProCase", 43, 43, roundCase },
        { "beatsSolo", 43, 45, onEar },
        { "beatsX", 32, 40, neckband },
        { "beatsFlex", 32, 40, flexBand },
        { "mouse", 27, 48, mouse },
        { "trackpad", 32, 40, trackpad },
        { "keyboard", 54, 34, keyboard },
        { "macbook", 61, 35, laptop },
        { "imac", 51, 43, desktop },
    };
    std::vector<ArtworkEntry> entries;
    for (const Picture& picture : pictures) {
        ArtworkEntry entry { picture.name, 0, 0, {} };
        // At scale 1 the table's width and height are also the pixel size. The entry's own
        // dimensions are filled in by this call from the finished bitmap.
        entry.png = Pen::render({ double(picture.width), double(picture.height) }, 1.0, picture.draw, entry.pixelsWide, entry.pixelsHigh);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace ampora::artwork
