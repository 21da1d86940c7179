#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/statusnotifier/StatusItemPresenter.h"

#include <functional>
#include <memory>

namespace platform {

class StatusItem;

// The desktop's status area, where status items show. The system bar presents each item as a
// StatusNotifierItem on the session bus (hosted by the panels that speak that protocol); without
// a session bus items exist but show nowhere, which is logged once. A test bar presents nothing:
// its items are the model alone, for tests of what the items hold.
//
//     ScopedOverride bar(StatusBar::systemOverride(), StatusBar::create(nullptr));
//
// Main thread only.
class StatusBar {
public:
    using PresenterFactory = std::function<std::unique_ptr<StatusItemPresenter>(StatusItem&)>;

    // A test's override, else the bar that exports over the session bus.
    static std::shared_ptr<StatusBar> system();
    static OverrideSlot<std::shared_ptr<StatusBar>>& systemOverride();
    // A bar whose items get their presenter from `factory` (none: nothing presents them).
    static std::shared_ptr<StatusBar> create(PresenterFactory factory);

    explicit StatusBar(PresenterFactory factory);

    std::shared_ptr<StatusItem> statusItemWithLength(double length);

private:
    PresenterFactory m_factory;
};

}
