#pragma once

#include "platform/base/Subscription.h"
#include "platform/dbus/DBusValue.h"
#include "platform/statusnotifier/StatusItemPresenter.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Bitmap;
class DBusConnection;
class DBusMenuExporter;

// Presents a status item as an org.kde.StatusNotifierItem on a bus. While the item is visible it
// owns the name "org.kde.StatusNotifierItem-<pid>-<n>", exports the item at /StatusNotifierItem
// and its menu (DBusMenuExporter) at /MenuBar, and registers with org.kde.StatusNotifierWatcher,
// again whenever the watcher's name changes owner (a panel restart); hidden, it releases the name
// and the exports, which takes it out of the watcher. Without a watcher it waits for one
// (StatusAreaPresenter shows the item elsewhere meanwhile). `watcherOwnerChanged`, when given, hears
// each owner of the watcher's name as the item does (an empty text while nobody owns it).
//
// The icon ("IconPixmap") is the button drawn at 1 and 2 pixels per point, ARGB in network order
// and not premultiplied; the button's title goes to "XAyatanaLabel" (hosts squeeze a wide icon into
// a square, so the text beside it carries what it says) and its tool tip to "ToolTip". Each
// change sends NewIcon, XAyatanaNewLabel and NewToolTip. Activate and ContextMenu with a position
// open the item's menu in our own popup-menu window there (MenuView, the rows' real views).
//
// Main thread only; the item owns its presenter, and the exports end with it.
class StatusNotifierItem final : public StatusItemPresenter {
public:
    static constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";
    static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

    StatusNotifierItem(StatusItem& item, std::shared_ptr<DBusConnection> bus,
        std::function<void(const std::string& owner)> watcherOwnerChanged = {});
    ~StatusNotifierItem() override;

    void statusItemDidChange(StatusItem& item, Change change) override;

    const std::string& busName() const { return m_busName; }
    // a(iiay) of a bitmap of the argb32 format.
    static DBusValue iconPixmap(const Bitmap& bitmap);

private:
    void show();
    void hide();
    void registerWithWatcher();
    DBusProperties contentProperties() const;
    void updateContent();

    StatusItem& m_item;
    const std::shared_ptr<DBusConnection> m_bus;
    const std::string m_busName;
    std::string m_watcherOwner;
    bool m_ownsName = false;
    std::shared_ptr<DBusMenuExporter> m_menu;
    Subscription m_itemExport;
    Subscription m_name;
    Subscription m_registration;
    Subscription m_watcher;
};

}
