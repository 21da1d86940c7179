#include "platform/statusnotifier/StatusAreaPresenter.h"

#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/WindowSystemX11.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"
#include "platform/statusnotifier/OffscreenStatusIcon.h"
#include "platform/statusnotifier/StatusNotifierItem.h"
#include "platform/statusnotifier/XEmbedTrayIcon.h"

namespace platform {

namespace {

const LogHandle& log()
{
    static const LogHandle& handle = LogHandle::named("platform", "StatusBar");
    return handle;
}

}

StatusAreaPresenter::StatusAreaPresenter(StatusItem& item, std::shared_ptr<DBusConnection> bus)
    : m_item(item)
{
    if (!bus) {
        watcherOwnerChanged({});
        return;
    }
    m_statusNotifierItem = std::make_unique<StatusNotifierItem>(item, std::move(bus), [this](const std::string& owner) { watcherOwnerChanged(owner); });
}

StatusAreaPresenter::~StatusAreaPresenter() = default;

void StatusAreaPresenter::statusItemDidChange(StatusItem& item, Change change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_statusNotifierItem)
        m_statusNotifierItem->statusItemDidChange(item, change);
    if (m_standIn)
        m_standIn->statusItemDidChange(item, change);
}

void StatusAreaPresenter::watcherOwnerChanged(const std::string& owner)
{
    if (!owner.empty()) {
        m_standIn.reset();
        return;
    }
    if (m_standIn)
        return;
    std::string where;
    m_standIn = makeStandIn(where);
    if (std::exchange(m_loggedStandIn, true))
        return;
    if (where.empty())
        log().info("no status notifier watcher on the session bus and no system tray on the X display: the status item shows once a panel starts");
    else
        log().info("no status notifier watcher on the session bus: the status item shows %@", where);
}

std::unique_ptr<StatusItemPresenter> StatusAreaPresenter::makeStandIn(std::string& where)
{
    auto windowSystem = WindowSystem::shared();
    if (auto x11 = std::dynamic_pointer_cast<WindowSystemX11>(windowSystem)) {
        auto trayIcon = std::make_unique<XEmbedTrayIcon>(m_item, x11->sharedConnection(), x11->backingScaleFactor());
        // The icon is returned even without a tray manager, to wait for one; the empty `where`
        // then selects the "once a panel starts" message.
        if (trayIcon->hasManager())
            where = "in the X display's system tray";
        return trayIcon;
    }
    auto offscreen = std::dynamic_pointer_cast<OffscreenWindowSystem>(windowSystem);
    if (!offscreen || !offscreen->pngFolder())
        return nullptr;
    auto picture = std::make_unique<OffscreenStatusIcon>(m_item, *offscreen->pngFolder(), offscreen->backingScaleFactor());
    where = "as the picture " + picture->path().string();
    return picture;
}

}
