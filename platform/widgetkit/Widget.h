#pragma once

#include "platform/widgetkit/WidgetConfiguration.h"

namespace platform {

// A widget of an extension: its body is its configuration. An extension's program hands one to
// WidgetMain::run, which hosts it.
class Widget {
public:
    virtual ~Widget() = default;
    virtual WidgetConfiguration body() const = 0;
};

} // namespace platform
