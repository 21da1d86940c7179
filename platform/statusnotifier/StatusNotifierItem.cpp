/*
 * Publishes a status item on D-Bus and keeps its properties, menu and registration in step with
 * the item. Showing it exports the objects and then requests a bus name; hiding it undoes both.
 * Registration needs the item's own name and a watcher, which can arrive in either order, so both
 * callbacks try it and the later one succeeds. Length and content changes redraw the icon, replace
 * the stored properties and signal the host.
 */
#include "platform/statusnotifier/StatusNotifierItem.h"

#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/Bitmap.h"
#include "platform/log/LogHandle.h"
#include "platform/statusnotifier/DBusMenuExporter.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

const LogHandle& log()
{
    static const LogHandle& handle = LogHandle::named("platform", "StatusNotifierItem");
    return handle;
}

std::string nextBusName()
{
    // The counter keeps several items of one process apart: the second in process 4321 ends in
    // "-4321-2".
    static int serial = 0;
    return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

std::string applicationID()
{
    return program_invocation_short_name;
}

DBusReply noAnswer(const DBusValue::Elements&)
{
    // An empty reply tells the caller that the call was received, though nothing is done for it.
    return {};
}

}

StatusNotifierItem::StatusNotifierItem(StatusItem& item, std::shared_ptr<DBusConnection> bus,
    std::function<void(const std::string& owner)> watcherOwnerChanged)
    : m_item(item)
    , m_bus(std::move(bus))
    , m_busName(nextBusName())
{
    // The watch lasts as long as this object, also while the item is hidden, so m_watcherOwner is
    // current when the item is shown again. The owner is stored before registerWithWatcher() reads
    // it.
    m_watcher = m_bus->watchNameOwner(watcherName, [this, watcherOwnerChanged = std::move(watcherOwnerChanged)](const std::string& owner) {
        m_watcherOwner = owner;
        registerWithWatcher();
        if (watcherOwnerChanged)
            watcherOwnerChanged(owner);
    });
    if (m_item.isVisible())
        show();
}

// Members are destroyed in reverse order of declaration: the watch, the registration, the name,
// the item's export, then the menu, which after the watch is the order hide() uses. The bus
// connection outlasts them.
StatusNotifierItem::~StatusNotifierItem() = default;

void StatusNotifierItem::statusItemDidChange(StatusItem&, Change change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    switch (change) {
    case Change::visibility:
        m_item.isVisible() ? show() : hide();
        break;
    case Change::menu:
        // There is no exporter while hidden; show() reads the item's current menu, so a change
        // made meanwhile is not lost.
        if (m_menu)
            m_menu->setMenu(m_item.menu());
        break;
    case Change::menuContent:
        if (m_menu)
            m_menu->rebuild();
        break;
    case Change::length:
    case Change::content:
        updateContent();
        break;
    }
}

DBusValue StatusNotifierItem::iconPixmap(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(bitmap.pixelsWide()) * bitmap.pixelsHigh() * 4);
    for (int y = 0; y < bitmap.pixelsHigh(); ++y) {
        // Rows are found by bytesPerRow, as a row may be longer than its visible pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(bitmap.data() + y * bitmap.bytesPerRow());
        for (int x = 0; x < bitmap.pixelsWide(); ++x) {
            const std::uint32_t pixel = row[x];
            const unsigned alpha = pixel >> 24;
            // Undoes premultiplication with rounding: red 64 at alpha 128 gives (64 * 255 + 64) /
            // 128 = 128. Alpha 0 gives 0 instead of dividing by zero, and the cap holds a channel
            // greater than its alpha to 255.
            auto straight = [alpha](unsigned premultiplied) { return alpha ? static_cast<std::uint8_t>(std::min(255u, (premultiplied * 255 + alpha / 2) / alpha)) : std::uint8_t(0); };
            // Bytes are appended one by one as alpha, red, green, blue, so the result does not
            // depend on the machine's byte order.
            pixels.insert(pixels.end(), { static_cast<std::uint8_t>(alpha), straight((pixel >> 16) & 0xFF), straight((pixel >> 8) & 0xFF), straight(pixel & 0xFF) });
        }
    }
    return DBusValue::structure({ DBusValue::int32(bitmap.pixelsWide()), DBusValue::int32(bitmap.pixelsHigh()), DBusValue::bytes(std::move(pixels)) });
}

DBusProperties StatusNotifierItem::contentProperties() const
{
    auto& button = *m_item.button();
    DBusValue::Elements pixmaps;
    // A 26-point-wide button gives pixmaps of 26 by 22 and 52 by 44.
    for (double scale : { 1.0, 2.0 })
        pixmaps.push_back(iconPixmap(button.renderBitmap(scale)));
    // Without a tool tip of its own the button shows its title there.
    const std::string& toolTip = button.toolTip().empty() ? button.title() : button.toolTip();
    return {
        { "IconPixmap", DBusValue::array("(iiay)", std::move(pixmaps)) },
        { "XAyatanaLabel", DBusValue::string(button.title()) },
        { "XAyatanaLabelGuide", DBusValue::string(button.title()) },
        { "ToolTip", DBusValue::structure({ DBusValue::string(""), DBusValue::array("(iiay)", {}), DBusValue::string(toolTip), DBusValue::string("") }) },
    };
}

void StatusNotifierItem::show()
{
    if (m_itemExport)
        return;
    DBusProperties properties {
        { "Category", DBusValue::string("Hardware") },
        { "Id", DBusValue::string(applicationID()) },
        { "Title", DBusValue::string(applicationID()) },
        { "Status", DBusValue::string("Active") },
        { "WindowId", DBusValue::int32(0) },
        { "IconName", DBusValue::string("") },
        { "ItemIsMenu", DBusValue::boolean(false) },
        { "Menu", DBusValue::objectPath(menuPath) },
    };
    properties.merge(contentProperties());
    auto popUp = [this](const DBusValue::Elements& arguments) {
        // A coordinate that is absent or not an integer counts as 0, so a call without arguments
        // opens the menu at the screen's top left corner.
        auto coordinate = [&](size_t index) { return index < arguments.size() ? static_cast<int>(arguments[index].signedValue().value_or(0)) : 0; };
        m_item.popUpMenu(coordinate(0), coordinate(1));
        return DBusReply {};
    };
    m_menu = DBusMenuExporter::create(m_bus, menuPath);
    m_menu->setMenu(m_item.menu());
    // The menu and the item are exported before the name is requested, so a host that sees the
    // name finds the objects behind it.
    m_itemExport = m_bus->exportObject(itemPath,
        { { itemInterface, std::move(properties),
            { { "Activate", popUp }, { "ContextMenu", popUp }, { "SecondaryActivate", noAnswer }, { "Scroll", noAnswer } } } });
    m_name = m_bus->requestName(m_busName, [this](bool owned) {
        m_ownsName = owned;
        if (!owned)
            log().error("cannot own %@ on the session bus: the status item is not shown", m_busName);
        registerWithWatcher();
    });
}

void StatusNotifierItem::hide()
{
    m_registration.reset();
    m_name.reset();
    // Cleared by hand because the watch goes on: with a stale true, a restarted watcher would be
    // sent the name of a hidden item.
    m_ownsName = false;
    m_itemExport.reset();
    m_menu.reset();
}

void StatusNotifierItem::registerWithWatcher()
{
    // Either half may still be outstanding; the callback that supplies it calls here again.
    if (!m_ownsName || m_watcherOwner.empty())
        return;
    m_registration = m_bus->call({ watcherName, "/StatusNotifierWatcher", watcherName, "RegisterStatusNotifierItem", { DBusValue::string(m_busName) } },
        [](const DBusReply& reply) {
            if (reply.error)
                log().error("the status notifier watcher refused the status item: %@", reply.error->message);
        });
}

void StatusNotifierItem::updateContent()
{
    // Nothing is exported while hidden, and show() draws the content afresh.
    if (!m_itemExport)
        return;
    auto properties = contentProperties();
    const auto label = *properties.at("XAyatanaLabel").stringValue();
    // The new values are in place before the signals go out, because a host answers a signal by
    // reading the properties again.
    m_bus->setProperties(itemPath, itemInterface, properties);
    m_bus->emitSignal(itemPath, itemInterface, "NewIcon", {});
    m_bus->emitSignal(itemPath, itemInterface, "NewToolTip", {});
    m_bus->emitSignal(itemPath, itemInterface, "XAyatanaNewLabel", { DBusValue::string(label), DBusValue::string(label) });
}

}
