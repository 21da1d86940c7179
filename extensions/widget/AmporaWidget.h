#pragma once

#include "platform/widgetkit/Widget.h"

#include <string>

namespace ampora {

// The extension's one widget: a static configuration of kind "<application identifier>.AmporaWidget"
// (the kind the helper reloads), the Provider, and AmporaWidgetEntryView as the content of each
// entry, in the default families small, medium and large.
class AmporaWidget final : public platform::Widget {
public:
    const std::string kind;

    AmporaWidget();
    platform::WidgetConfiguration body() const override;

    // The extension's entry point: runs the widget host with AmporaWidget (WidgetMain).
    static int main(int argc, char** argv);
};

}
