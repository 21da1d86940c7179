#pragma once

#include "extensions/widget/SimpleEntry.h"
#include "platform/declarative/View.h"

namespace ampora {

// The widget's content for an entry: its family's content over the background, dark
// (WidgetStyle::darkBackgroundColor) or white by the environment's colour scheme. The family is
// the environment's; a view evaluated without one (outside a widget host) is a programming error
// that ends the process with "Fatal error". A value; any thread.
struct AmporaWidgetEntryView {
    SimpleEntry entry;

    platform::declarative::View body() const;
};

}
