/*
 * Maps each named colour to a light and a dark variant and picks one by colour scheme. The
 * functions without a parameter read the current scheme at the time of the call, so a colour that
 * is kept does not follow a later change of scheme.
 */
#include "platform/graphics/SystemColors.h"

#include "platform/graphics/Appearance.h"

namespace platform {

namespace {

// The default argument is evaluated at each call, not once, so leaving out the scheme means the
// one current at that moment.
Color pick(const Color& light, const Color& dark, ColorScheme scheme = Appearance::colorScheme())
{
    return scheme == ColorScheme::dark ? dark : light;
}

// Takes components from 0 to 255 and gives an opaque colour: 0x64 is 100, which becomes about
// 0.39.
constexpr Color rgb(int red, int green, int blue)
{
    return { red / 255.0, green / 255.0, blue / 255.0, 1 };
}

}

Color SystemColors::label() { return label(Appearance::colorScheme()); }
Color SystemColors::secondaryLabel() { return secondaryLabel(Appearance::colorScheme()); }
Color SystemColors::label(ColorScheme scheme) { return pick(Color::black(0.85), Color::white(0.85), scheme); }
Color SystemColors::secondaryLabel(ColorScheme scheme) { return pick(Color::black(0.5), Color::white(0.55), scheme); }
Color SystemColors::tertiaryLabel() { return pick(Color::black(0.26), Color::white(0.25)); }
Color SystemColors::windowBackground() { return pick(Color::grey(0.93), Color::grey(0.2)); }
Color SystemColors::controlBackground() { return pick(Color::white(), Color::grey(0.12)); }
Color SystemColors::control() { return pick(Color::white(), Color::grey(0.4)); }
Color SystemColors::controlBorder() { return pick(Color::black(0.25), Color::white(0.2)); }
Color SystemColors::separator() { return separator(Appearance::colorScheme()); }
Color SystemColors::separator(ColorScheme scheme) { return pick(Color::black(0.1), Color::white(0.1), scheme); }
Color SystemColors::controlAccent() { return pick(rgb(0x00, 0x64, 0xE1), rgb(0x0A, 0x84, 0xFF)); }
Color SystemColors::selectedContentBackground() { return controlAccent(); }
Color SystemColors::link() { return pick(rgb(0x00, 0x68, 0xDA), rgb(0x41, 0x9C, 0xFF)); }

} // namespace platform
