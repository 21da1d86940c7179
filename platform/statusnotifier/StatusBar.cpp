#include "platform/statusnotifier/StatusBar.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"
#include "platform/statusnotifier/StatusItem.h"
#include "platform/statusnotifier/StatusNotifierItem.h"

namespace platform {

namespace {

std::unique_ptr<StatusItemPresenter> exportOnSessionBus(StatusItem& item)
{
    auto bus = DBusConnection::sessionBus();
    if (!bus) {
        static bool logged = false;
        if (!std::exchange(logged, true))
            LogHandle::named("platform", "StatusBar").info("no session bus: the status item is not shown");
        return nullptr;
    }
    return std::make_unique<StatusNotifierItem>(item, std::move(bus));
}

}

OverrideSlot<std::shared_ptr<StatusBar>>& StatusBar::systemOverride()
{
    static OverrideSlot<std::shared_ptr<StatusBar>> slot;
    return slot;
}

std::shared_ptr<StatusBar> StatusBar::system()
{
    if (auto bar = systemOverride().get())
        return bar;
    static const auto bar = create(exportOnSessionBus);
    return bar;
}

std::shared_ptr<StatusBar> StatusBar::create(PresenterFactory factory)
{
    return std::make_shared<StatusBar>(std::move(factory));
}

StatusBar::StatusBar(PresenterFactory factory)
    : m_factory(std::move(factory))
{
}

std::shared_ptr<StatusItem> StatusBar::statusItemWithLength(double length)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::shared_ptr<StatusItem> item(new StatusItem(length));
    item->makeButtonWindow();
    if (m_factory)
        item->m_presenter = m_factory(*item);
    return item;
}

}
