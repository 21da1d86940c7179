#pragma once

#include <string>

namespace platform {

// The text styles of the system, by name.
enum class TextStyle { body, callout, subheadline, title2 };

// A font: a family, a size in points and a weight. Every text of the system is set in one family
// named explicitly, "DejaVu Sans" (installed with pango on every Debian machine), so that rendered
// text is the same on every machine and golden images match.
//
// The one table of sizes (points):
//
//     system font (systemFontSize)          13   regular
//     small system font (smallSystemFontSize) 11 regular
//     body                                  13   regular
//     callout                               12   regular
//     subheadline                           11   regular
//     title2                                17   regular
//     bold (boldSystemFont, withBold)        the same size, bold weight
//
// A value type; any thread.
struct Font {
    static constexpr const char* familyName = "DejaVu Sans";

    std::string family = familyName;
    double pointSize = 13;
    bool bold = false;

    static double systemFontSize() { return 13; }
    static double smallSystemFontSize() { return 11; }
    static Font systemFont(double pointSize) { return { familyName, pointSize, false }; }
    static Font boldSystemFont(double pointSize) { return { familyName, pointSize, true }; }
    static Font preferredFont(TextStyle style);

    Font withBold(bool isBold = true) const { return { family, pointSize, isBold }; }

    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace platform
