#pragma once

#include "platform/statusnotifier/StatusItemPresenter.h"

#include <memory>
#include <string>

namespace platform {

class DBusConnection;
class StatusNotifierItem;

// Shows a status item in whichever status area the desktop has, in this order: the
// StatusNotifierItem export while an org.kde.StatusNotifierWatcher is on the session bus; else,
// as the process's window system (WindowSystem::shared()) allows, the X11 system tray of its display
// (XEmbedTrayIcon) or, for windows drawn offscreen into a folder, a picture in that folder
// (OffscreenStatusIcon); else nowhere, which is logged once. The export stays on the bus
// throughout, so a watcher that appears later takes the item at once and the other presenter
// goes; a watcher that goes brings it back.
//
//     return std::make_unique<StatusAreaPresenter>(item, DBusConnection::sessionBus());
//
// The bus may be null (no session bus). Main thread only; the item owns its presenter.
class StatusAreaPresenter final : public StatusItemPresenter {
public:
    StatusAreaPresenter(StatusItem& item, std::shared_ptr<DBusConnection> bus);
    ~StatusAreaPresenter() override;

    void statusItemDidChange(StatusItem& item, Change change) override;

    // What presents the item now, for tests: the export (none without a bus), the presenter that
    // stands in for a watcher (none while one hosts the item, or when nothing can).
    StatusNotifierItem* statusNotifierItem() const { return m_statusNotifierItem.get(); }
    StatusItemPresenter* standIn() const { return m_standIn.get(); }

private:
    void watcherOwnerChanged(const std::string& owner);
    // The presenter that stands in for a watcher, and where it shows the item (empty: nowhere yet).
    std::unique_ptr<StatusItemPresenter> makeStandIn(std::string& where);

    StatusItem& m_item;
    std::unique_ptr<StatusNotifierItem> m_statusNotifierItem;
    std::unique_ptr<StatusItemPresenter> m_standIn;
    bool m_loggedStandIn = false;
};

}
