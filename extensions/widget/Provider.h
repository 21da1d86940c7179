#pragma once

#include "extensions/widget/SimpleEntry.h"
#include "framework/model/ConcreteDevice.h"
#include "platform/foundation/Error.h"
#include "platform/widgetkit/TimelineProvider.h"

#include <optional>

namespace ampora {

// The widget's timeline provider. Stateless: every snapshot and timeline request asks the helper
// for its list through a new synchronous RemoteDeviceObserver (no delegate), which the reply
// closure keeps until the reply has been handled. The placeholder never contacts the helper.
// A timeline is the one entry of the reply and a reload 60 seconds after it was built.
//
// Called by the widget host on a thread of its own (the request waits for the helper); any
// thread but the observer's creation queue.
class Provider final : public platform::TimelineProvider<SimpleEntry> {
public:
    static constexpr double reloadInterval = 60.0;

    SimpleEntry placeholder(const platform::TimelineProviderContext& context) const override;
    void getSnapshot(const platform::TimelineProviderContext& context, std::function<void(SimpleEntry)> completion) const override;
    void getTimeline(const platform::TimelineProviderContext& context, std::function<void(platform::Timeline<SimpleEntry>)> completion) const override;

    // One DisplayableDevice per device in reply order (an absent list is empty); didFail when
    // there is an error, whatever list came with it.
    static void makeEntry(const std::optional<ConcreteDeviceList>& devices, const std::optional<platform::Error>& error, const std::function<void(SimpleEntry)>& completion);
    // The one entry, reloaded reloadInterval seconds from now.
    static void makeTimeline(SimpleEntry entry, const std::function<void(platform::Timeline<SimpleEntry>)>& completion);

private:
    static void fetchDevices(std::function<void(SimpleEntry)> completion);
};

}
