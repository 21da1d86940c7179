#pragma once

#include "platform/graphics/Appearance.h"
#include "platform/graphics/Color.h"

namespace platform {

// The system's named colours in the current colour scheme (Appearance::colorScheme()). Every view
// and control draws with these, so a dark desktop gets dark windows. Any thread.
//
//     colour                       light                 dark
//     label                        black 0.85            white 0.85
//     secondaryLabel               black 0.5             white 0.55
//     tertiaryLabel                black 0.26            white 0.25
//     windowBackground             grey 0.93             grey 0.2
//     controlBackground            white                 grey 0.12
//     control (bezels, knobs)      white                 grey 0.4
//     controlBorder                black 0.25            white 0.2
//     separator                    black 0.1             white 0.1
//     controlAccent                #0064E1 (blue)        #0A84FF
//     selectedContentBackground    the accent            the accent
//     link                         #0068DA               #419CFF
class SystemColors {
public:
    static Color label();
    static Color secondaryLabel();
    static Color tertiaryLabel();
    static Color windowBackground();
    static Color controlBackground();
    static Color control();
    static Color controlBorder();
    static Color separator();
    static Color controlAccent();
    static Color selectedContentBackground();
    static Color link();

    // The label and separator colours in a given scheme, for views that carry a colour scheme of
    // their own (a declarative view's environment) instead of the current one.
    static Color label(ColorScheme scheme);
    static Color secondaryLabel(ColorScheme scheme);
    static Color separator(ColorScheme scheme);
};

} // namespace platform
