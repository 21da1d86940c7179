/*
 * Serves a Menu to D-Bus hosts: calls read its rows and properties or send clicks back, and
 * changes of the menu go out as a signal. The handlers set up in exportObject run against the live
 * menu, whose rows are addressed by position plus one. A host's first GetLayout or property read
 * passes through hostReads, which has the menu built before the answer is put together. Changes
 * arrive in menuDidChange, which raises m_revision at once and queues a single announceLayout;
 * m_hostHasRead and m_announcedLayout decide whether that ends in a signal.
 */
#include "platform/statusnotifier/DBusMenuExporter.h"

#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/View.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr const char* menuInterface = "com.canonical.dbusmenu";
constexpr double iconScale = 2;

// Doubles each underscore, so "a_b" goes out as "a__b" and the host shows a plain underscore.
std::string withoutAccessKeys(const std::string& title)
{
    std::string label;
    for (char c : title) {
        label += c;
        if (c == '_')
            label += '_';
    }
    return label;
}

// The trailing `width` points of the view, at the icon scale, as PNG data.
std::vector<std::uint8_t> trailingPNG(View& view, double width)
{
    const Bitmap whole = view.renderBitmap(iconScale);
    // With 48 points at scale 2 the strip is 96 pixels wide; a view narrower than that is taken
    // whole, which keeps the source offset below from going negative.
    const int wide = std::min(whole.pixelsWide(), static_cast<int>(std::ceil(width * iconScale)));
    Bitmap part(wide, whole.pixelsHigh(), PixelFormat::argb32);
    // Copies row by row because the two bitmaps have different row lengths. For a view 600 pixels
    // wide, each row is read from byte (600 - 96) * 4 = 2016 on, at four bytes a pixel.
    for (int row = 0; row < whole.pixelsHigh(); ++row)
        std::memcpy(part.data() + row * part.bytesPerRow(), whole.data() + row * whole.bytesPerRow() + (whole.pixelsWide() - wide) * 4, wide * 4);
    return part.pngData();
}

DBusReply answer(DBusValue::Elements arguments)
{
    return { std::nullopt, std::move(arguments) };
}

DBusReply invalidArguments()
{
    return { DBusError { "org.freedesktop.DBus.Error.InvalidArgs", "unexpected arguments" }, {} };
}

// A missing or non-integer argument becomes -1. As an id that matches no row, so exists() turns it
// down; as a depth it means no limit.
std::int32_t argumentInt(const DBusValue::Elements& arguments, size_t index)
{
    return index < arguments.size() ? static_cast<std::int32_t>(arguments[index].signedValue().value_or(-1)) : -1;
}

// Keeps one entry for each element, with -1 for those that are not integers; a value that is not a
// container gives an empty list.
std::vector<std::int32_t> argumentIds(const DBusValue& value)
{
    std::vector<std::int32_t> ids;
    if (const auto* elements = value.elements())
        for (const auto& element : *elements)
            ids.push_back(static_cast<std::int32_t>(element.signedValue().value_or(-1)));
    return ids;
}

DBusValue idArray(const std::vector<std::int32_t>& ids)
{
    DBusValue::Elements elements;
    for (auto id : ids)
        elements.push_back(DBusValue::int32(id));
    return DBusValue::array("i", std::move(elements));
}

}

std::shared_ptr<DBusMenuExporter> DBusMenuExporter::create(std::shared_ptr<DBusConnection> bus, std::string path)
{
    auto exporter = std::make_shared<DBusMenuExporter>(std::move(bus), std::move(path));
    // Done after make_shared because weak_from_this() is empty inside the constructor, and each
    // call would then be answered with "gone".
    exporter->exportObject();
    return exporter;
}

DBusMenuExporter::DBusMenuExporter(std::shared_ptr<DBusConnection> bus, std::string path)
    : m_bus(std::move(bus))
    , m_path(std::move(path))
{
}

void DBusMenuExporter::exportObject()
{
    // Wraps a handler so that the bus holds only a weak reference. The lock keeps the exporter
    // alive until the handler returns, even if an action it triggers drops the last other
    // reference.
    auto call = [weak = weak_from_this()](auto method) {
        return [weak, method](const DBusValue::Elements& arguments) {
            auto self = weak.lock();
            return self ? method(*self, arguments) : DBusReply { DBusError { "org.freedesktop.DBus.Error.UnknownObject", "gone" }, {} };
        };
    };
    DBusInterface interface { menuInterface,
        { { "Version", DBusValue::uint32(3) }, { "TextDirection", DBusValue::string("ltr") }, { "Status", DBusValue::string("normal") },
            { "IconThemePath", DBusValue::strings({}) } },
        {} };
    interface.methods["GetLayout"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        const auto parent = argumentInt(arguments, 0);
        if (!self.exists(parent))
            return invalidArguments();
        // Has to come before the layout and the revision are read, since the first read may
        // rebuild the rows and raise the revision.
        self.hostReads();
        auto layout = self.layout(parent, argumentInt(arguments, 1));
        // Only the full tree is remembered, because announceLayout compares full trees. The change
        // notice queued by the first read's own rebuild then finds an equal layout and sends
        // nothing.
        if (parent == 0 && argumentInt(arguments, 1) == -1)
            self.m_announcedLayout = layout;
        return answer({ DBusValue::uint32(self.m_revision), std::move(layout) });
    });
    interface.methods["GetGroupProperties"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        self.hostReads();
        auto ids = arguments.empty() ? std::vector<std::int32_t> {} : argumentIds(arguments[0]);
        // An empty id list asks for everything. Ids run from the root 0 to the item count, so
        // three items give 0, 1, 2 and 3, hence the "<=".
        if (ids.empty() && self.m_menu)
            for (int index = 0; index <= self.m_menu->numberOfItems(); ++index)
                ids.push_back(index);
        DBusValue::Elements entries;
        for (auto id : ids)
            if (self.exists(id))
                entries.push_back(DBusValue::structure({ DBusValue::int32(id), DBusValue::properties(self.properties(id)) }));
        return answer({ DBusValue::array("(ia{sv})", std::move(entries)) });
    });
    interface.methods["GetProperty"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        const auto id = argumentInt(arguments, 0);
        const std::string* name = arguments.size() > 1 ? arguments[1].stringValue() : nullptr;
        if (!self.exists(id) || !name)
            return invalidArguments();
        self.hostReads();
        auto properties = self.properties(id);
        auto found = properties.find(*name);
        if (found == properties.end())
            return invalidArguments();
        return answer({ DBusValue::variant(found->second) });
    });
    interface.methods["Event"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        const std::string* type = arguments.size() > 1 ? arguments[1].stringValue() : nullptr;
        if (!type)
            return invalidArguments();
        self.event(argumentInt(arguments, 0), *type);
        return answer({});
    });
    interface.methods["EventGroup"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        std::vector<std::int32_t> unknown;
        if (!arguments.empty() && arguments[0].elements()) {
            for (const auto& event : *arguments[0].elements()) {
                const auto* fields = event.elements();
                const std::string* type = fields && fields->size() > 1 ? (*fields)[1].stringValue() : nullptr;
                // An entry that is no structure is reported as -1, and one with an id but no
                // readable type is reported under that id; the remaining entries of the group are
                // still handled.
                const auto id = fields ? argumentInt(*fields, 0) : -1;
                if (!type || !self.exists(id))
                    unknown.push_back(id);
                else
                    self.event(id, *type);
            }
        }
        return answer({ idArray(unknown) });
    });
    interface.methods["AboutToShow"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        return answer({ DBusValue::boolean(self.aboutToShow(argumentInt(arguments, 0))) });
    });
    interface.methods["AboutToShowGroup"] = call([](DBusMenuExporter& self, const DBusValue::Elements& arguments) {
        std::vector<std::int32_t> updated, unknown;
        // The ids are handled in order, so those after a 0 are checked against the menu as the
        // root's opening left it. A known row other than the root lands in neither list, as it has
        // no submenu to update.
        for (auto id : arguments.empty() ? std::vector<std::int32_t> {} : argumentIds(arguments[0])) {
            if (!self.exists(id))
                unknown.push_back(id);
            else if (self.aboutToShow(id))
                updated.push_back(id);
        }
        return answer({ idArray(updated), idArray(unknown) });
    });
    m_export = m_bus->exportObject(m_path, { std::move(interface) });
}

void DBusMenuExporter::setMenu(std::shared_ptr<Menu> menu)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_menu = std::move(menu);
    // Replaces the subscription together with the menu, so m_changes belongs to the current menu,
    // or is empty when there is none.
    m_changes = m_menu ? m_menu->observeChanges([this] { menuDidChange(); }) : Subscription();
    menuDidChange();
}

void DBusMenuExporter::menuDidChange()
{
    // Counts every change, while the flag below lets just one notice wait in the queue: two
    // changes in one turn take the revision from 1 to 3 and lead to one announceLayout.
    ++m_revision;
    if (std::exchange(m_updateScheduled, true))
        return;
    DispatchQueue::main()->async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->announceLayout();
    });
}

void DBusMenuExporter::announceLayout()
{
    // Cleared before the early return below; otherwise an unchanged layout would block all later
    // notices.
    m_updateScheduled = false;
    // Until a host has read the menu, nothing it holds can be stale: the layout is not worked out.
    if (m_hostHasRead) {
        auto current = layout(0, -1);
        if (current == m_announcedLayout)
            return;
        m_announcedLayout = std::move(current);
    }
    // Parent 0 tells the host that the whole tree may have changed.
    m_bus->emitSignal(m_path, menuInterface, "LayoutUpdated", { DBusValue::uint32(m_revision), DBusValue::int32(0) });
}

void DBusMenuExporter::rebuild()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The local reference keeps the menu alive if its delegate replaces m_menu while building.
    auto menu = m_menu;
    if (!menu || !m_hostHasRead)
        return;
    // A menu that was already open stays open; closing it here would end a showing that the host
    // has not closed.
    const bool wasOpen = menu->isOpen();
    menu->willOpen();
    if (!wasOpen)
        menu->didClose();
}

void DBusMenuExporter::hostReads()
{
    // The flag is set before the call because rebuild() does nothing while it is false.
    if (!std::exchange(m_hostHasRead, true))
        rebuild();
}

std::shared_ptr<MenuItem> DBusMenuExporter::item(std::int32_t id) const
{
    // Id 0 is the root and has no MenuItem, so a null result means either the root or an id that
    // is not a row; exists() tells them apart.
    return m_menu && id > 0 ? m_menu->itemAtIndex(id - 1) : nullptr;
}

bool DBusMenuExporter::exists(std::int32_t id) const
{
    return id == 0 || item(id);
}

DBusProperties DBusMenuExporter::properties(std::int32_t id) const
{
    auto menuItem = item(id);
    // Without a MenuItem the id is taken as the root; callers check exists() first, so an unknown
    // id does not get here.
    if (!menuItem)
        return { { "children-display", DBusValue::string("submenu") } };
    if (menuItem->isSeparatorItem())
        return { { "type", DBusValue::string("separator") }, { "visible", DBusValue::boolean(!menuItem->isHidden()) } };
    DBusProperties properties { { "visible", DBusValue::boolean(!menuItem->isHidden()) } };
    if (auto view = menuItem->view()) {
        properties["label"] = DBusValue::string(withoutAccessKeys(view->accessibilityLabel()));
        // Disabled whatever the item says, matching event(), which ignores clicks on rows with a
        // view.
        properties["enabled"] = DBusValue::boolean(false);
        properties["icon-data"] = DBusValue::bytes(trailingPNG(*view, glyphWidth));
        return properties;
    }
    properties["label"] = DBusValue::string(withoutAccessKeys(menuItem->title()));
    properties["enabled"] = DBusValue::boolean(menuItem->isEnabled());
    if (menuItem->state() != 0) {
        properties["toggle-type"] = DBusValue::string("checkmark");
        properties["toggle-state"] = DBusValue::int32(menuItem->state() > 0 ? 1 : 0);
    }
    return properties;
}

// Only the root has children, so the recursion ends after one level: depth -1 and depth 1 give the
// same tree, and depth 0 gives the root alone.
DBusValue DBusMenuExporter::layout(std::int32_t id, std::int32_t depth) const
{
    DBusValue::Elements children;
    if (id == 0 && depth != 0 && m_menu)
        for (int index = 0; index < m_menu->numberOfItems(); ++index)
            children.push_back(DBusValue::variant(layout(index + 1, depth - 1)));
    return DBusValue::structure({ DBusValue::int32(id), DBusValue::properties(properties(id)), DBusValue::array("v", std::move(children)) });
}

bool DBusMenuExporter::aboutToShow(std::int32_t id)
{
    if (id != 0 || !m_menu)
        return false;
    // Set directly and not through hostReads(), which would build the menu and close it again just
    // before the opening below.
    m_hostHasRead = true;
    const auto before = m_revision;
    auto menu = m_menu;
    menu->willOpen();
    // Relies on the delegate's changes reaching menuDidChange before willOpen returns; a change
    // that comes later is announced by signal instead.
    return m_revision != before;
}

void DBusMenuExporter::event(std::int32_t id, const std::string& type)
{
    auto menu = m_menu;
    if (id == 0 && type == "closed" && menu)
        menu->didClose();
    if (type != "clicked")
        return;
    // Looked up at the time of the click, so the id means whatever row is at that position now.
    if (auto menuItem = item(id); menuItem && menuItem->isEnabled() && !menuItem->view())
        menuItem->performAction();
}

}
