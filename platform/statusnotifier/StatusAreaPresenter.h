#pragma once

#include "platform/base/Subscription.h"
#include "platform/statusnotifier/StatusItemPresenter.h"

#include <memory>

namespace platform {

class DBusConnection;
class StatusNotifierItem;
class XcbConnection;
class XEmbedTrayIcon;

// Shows a status item in whichever status area the desktop has, in this order: the
// StatusNotifierItem export while an org.kde.StatusNotifierWatcher is on the session bus; else
// the X11 system tray (XEmbedTrayIcon) of the display; else nowhere, which is logged once. The
// export stays on the bus throughout, so a watcher that appears later takes the item at once and
// the tray icon goes; a watcher that goes brings the tray icon back.
//
//     item->m_presenter = std::make_unique<StatusAreaPresenter>(item, DBusConnection::sessionBus(), x11Connection);
//
// Either connection may be null (no session bus, no X display). Main thread only; the item owns
// its presenter.
class StatusAreaPresenter final : public StatusItemPresenter {
public:
    StatusAreaPresenter(StatusItem& item, std::shared_ptr<DBusConnection> bus, std::shared_ptr<XcbConnection> display);
    ~StatusAreaPresenter() override;

    void statusItemDidChange(StatusItem& item, Change change) override;

    // What presents the item now, for tests: the export (none without a bus), the tray icon (none
    // while a watcher hosts the item or without a display).
    StatusNotifierItem* statusNotifierItem() const { return m_statusNotifierItem.get(); }
    XEmbedTrayIcon* trayIcon() const { return m_trayIcon.get(); }

private:
    void watcherOwnerChanged(const std::string& owner);

    StatusItem& m_item;
    const std::shared_ptr<XcbConnection> m_display;
    std::unique_ptr<StatusNotifierItem> m_statusNotifierItem;
    std::unique_ptr<XEmbedTrayIcon> m_trayIcon;
    bool m_loggedNowhere = false;
    Subscription m_watcher;
};

}
