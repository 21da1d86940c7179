#include "platform/statusnotifier/StatusAreaPresenter.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"
#include "platform/statusnotifier/StatusNotifierItem.h"
#include "platform/statusnotifier/XEmbedTrayIcon.h"

namespace platform {

StatusAreaPresenter::StatusAreaPresenter(StatusItem& item, std::shared_ptr<DBusConnection> bus, std::shared_ptr<XcbConnection> display)
    : m_item(item)
    , m_display(std::move(display))
{
    if (!bus) {
        watcherOwnerChanged({});
        return;
    }
    m_statusNotifierItem = std::make_unique<StatusNotifierItem>(item, bus);
    m_watcher = bus->watchNameOwner(StatusNotifierItem::watcherName, [this](const std::string& owner) { watcherOwnerChanged(owner); });
}

StatusAreaPresenter::~StatusAreaPresenter() = default;

void StatusAreaPresenter::statusItemDidChange(StatusItem& item, Change change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_statusNotifierItem)
        m_statusNotifierItem->statusItemDidChange(item, change);
    if (m_trayIcon)
        m_trayIcon->statusItemDidChange(item, change);
}

void StatusAreaPresenter::watcherOwnerChanged(const std::string& owner)
{
    if (!owner.empty()) {
        m_trayIcon.reset();
        return;
    }
    if (m_display && !m_trayIcon)
        m_trayIcon = std::make_unique<XEmbedTrayIcon>(m_item, m_display);
    if ((!m_trayIcon || !m_trayIcon->hasManager()) && !std::exchange(m_loggedNowhere, true))
        LogHandle::named("platform", "StatusBar").info("no status notifier watcher on the session bus and no system tray on the X display: the status item shows once a panel starts");
}

}
