/*
 * Builds the widget's content lazily: body only wraps a closure, and the family and colour scheme
 * are read when the environment is supplied.
 */
#include "extensions/widget/AmporaWidgetEntryView.h"

#include "extensions/widget/AmporaWidgetFamilyView.h"
#include "extensions/widget/WidgetStyle.h"
#include "platform/declarative/Views.h"

#include <cstdio>
#include <cstdlib>

namespace ampora {

using namespace platform::declarative;

View AmporaWidgetEntryView::body() const
{
    // The entry is copied into the closure, because the view value may be a temporary that is gone
    // before evaluation.
    return EnvironmentReader([entry = entry](const Environment& environment) {
        if (!environment.widgetFamily) {
            std::fputs("Fatal error\n", stderr);
            std::abort();
        }
        const bool isDark = environment.colorScheme == platform::ColorScheme::dark;
        return ZStack({
            ColorView(isDark ? WidgetStyle::darkBackgroundColor : platform::Color::white()),
            AmporaWidgetFamilyView { *environment.widgetFamily, entry }.body(),
        });
    });
}

}
