#pragma once

#include "platform/base/ScopedOverride.h"
#include "platform/statusnotifier/StatusItemPresenter.h"

#include <functional>
#include <memory>

namespace platform {

class StatusItem;

// The desktop's status area, where status items show. The system bar presents each item in the
// status area the desktop has (StatusAreaPresenter): as a StatusNotifierItem on the session bus
// while a watcher is there (the panels that speak that protocol), else in the X11 system tray of
// the window system's display (or, drawn offscreen, as a picture), else nowhere, logged once. A test bar presents nothing: its
// items are the model alone, for tests of what the items hold.
//
//     ScopedOverride bar(StatusBar::systemOverride(), StatusBar::create(nullptr));
//
// Main thread only.
class StatusBar {
public:
    using PresenterFactory = std::function<std::unique_ptr<StatusItemPresenter>(StatusItem&)>;

    // A test's override, else the bar that shows items in the desktop's status area.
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
