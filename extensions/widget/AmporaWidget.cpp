/*
 * Describes the widget to the platform and hands it to the widget host: main passes an
 * AmporaWidget to WidgetMain, and body ties the provider's entries to the view that draws them.
 */
#include "extensions/widget/AmporaWidget.h"

#include "extensions/widget/AmporaWidgetEntryView.h"
#include "extensions/widget/Provider.h"
#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Localization.h"
#include "platform/widgetkit/StaticConfiguration.h"
#include "platform/widgetkit/WidgetMain.h"

namespace ampora {

AmporaWidget::AmporaWidget()
    : kind(std::string(applicationIdentifier) + ".AmporaWidget")
{
}

platform::WidgetConfiguration AmporaWidget::body() const
{
    // The closure builds a new view value from each entry it is given, so no state carries over
    // between entries.
    return platform::StaticConfiguration<SimpleEntry>(kind, std::make_shared<Provider>(), [](const SimpleEntry& entry) { return AmporaWidgetEntryView { entry }.body(); })
        .configurationDisplayName(localized("Ampora"))
        .description(localized("Get quick access to your device batteries."));
}

int AmporaWidget::main(int argc, char** argv)
{
    return platform::WidgetMain::run(AmporaWidget(), argc, argv);
}

}
