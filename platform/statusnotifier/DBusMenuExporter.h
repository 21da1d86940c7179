#pragma once

#include "platform/base/Subscription.h"
#include "platform/dbus/DBusValue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class DBusConnection;
class Menu;
class MenuItem;

// Exports a menu over com.canonical.dbusmenu at a path, as status-area hosts read it. The root
// (id 0) holds the menu's items with ids 1, 2, ... in their order, so a row keeps its id while the
// menu keeps its shape. Item properties: "type" "separator" for separators; "label" (underscores
// doubled, so none marks an access key), "enabled", "visible" and "toggle-type"/"toggle-state"
// for titled items; a custom-view row goes out disabled, labelled with the view's accessibility
// label and with the view's trailing `glyphWidth` points (where rows draw their glyph) as
// "icon-data".
//
// AboutToShow and AboutToShowGroup of the root open the menu (Menu::willOpen, so the delegate
// rebuilds it) and answer whether the layout changed; Event "clicked" sends an enabled item's
// action, "closed" of the root closes the menu. A host's first read of the layout or of item
// properties builds the menu as an opening does, since some hosts read it once, at registration,
// without asking to show it. Every change of the menu raises the revision;
// LayoutUpdated follows once per run-loop turn, and once a host has read the menu only when the
// layout differs from the one it read or was told of last (a rebuild into the same rows wakes no
// host).
//
// Main thread only; the export ends with the object.
class DBusMenuExporter final : public std::enable_shared_from_this<DBusMenuExporter> {
public:
    static constexpr double glyphWidth = 48;

    static std::shared_ptr<DBusMenuExporter> create(std::shared_ptr<DBusConnection> bus, std::string path);
    DBusMenuExporter(std::shared_ptr<DBusConnection> bus, std::string path);

    void setMenu(std::shared_ptr<Menu> menu);
    std::uint32_t revision() const { return m_revision; }
    // Has the menu's delegate build the menu again as an opening does (Menu::willOpen, then
    // didClose unless the menu was open), for the hosts that read the layout once and hear of
    // changes only through LayoutUpdated; nothing until a host has read the menu.
    void rebuild();

private:
    void exportObject();
    void menuDidChange();
    void announceLayout();
    void hostReads();
    std::shared_ptr<MenuItem> item(std::int32_t id) const;
    bool exists(std::int32_t id) const;
    DBusProperties properties(std::int32_t id) const;
    DBusValue layout(std::int32_t id, std::int32_t depth) const;
    bool aboutToShow(std::int32_t id);
    void event(std::int32_t id, const std::string& type);

    const std::shared_ptr<DBusConnection> m_bus;
    const std::string m_path;
    std::shared_ptr<Menu> m_menu;
    std::uint32_t m_revision = 1;
    bool m_updateScheduled = false;
    bool m_hostHasRead = false;
    DBusValue m_announcedLayout;
    Subscription m_changes;
    Subscription m_export;
};

}
