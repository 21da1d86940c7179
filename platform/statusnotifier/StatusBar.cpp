/*
 * Makes status items and gives each its presenter from the bar's factory. The shared system bar's
 * factory presents through the session bus, and an override takes its place while one is set.
 */
#include "platform/statusnotifier/StatusBar.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/statusnotifier/StatusAreaPresenter.h"
#include "platform/statusnotifier/StatusItem.h"

namespace platform {

namespace {

std::unique_ptr<StatusItemPresenter> presentInStatusArea(StatusItem& item)
{
    return std::make_unique<StatusAreaPresenter>(item, DBusConnection::sessionBus());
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
    static const auto bar = create(presentInStatusArea);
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
    // The constructor is private to this friend, so make_shared cannot call it.
    std::shared_ptr<StatusItem> item(new StatusItem(length));
    item->makeButtonWindow();
    // The presenter comes last, since its constructor may already draw the button.
    if (m_factory)
        item->m_presenter = m_factory(*item);
    return item;
}

}
