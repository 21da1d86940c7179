/*
 * Builds sample windows from fixed data and draws them together onto one bitmap.
 * makeWindowOfEveryKind starts with the window from makeControlsWindow and adds five more kinds;
 * renderSheet takes such a list, renders each window and lays the pictures out in rows. The
 * helpers at the top supply the table's cells, size labels, position views and build the rounded
 * strip boxes. Views are placed by literal coordinates with y growing upwards, so moving or
 * resizing one thing does not shift its neighbours. The table's data source, the alert and the
 * menu are function-local statics, shared by repeated calls.
 */
#include "tools/gallery/Gallery.h"

#include "platform/appkit/Alert.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/GridView.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/Layer.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/MenuView.h"
#include "platform/appkit/Slider.h"
#include "platform/appkit/TableView.h"
#include "platform/appkit/TableViewDataSource.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/Window.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/NamedImages.h"
#include "platform/graphics/SystemColors.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The table's rows: a device with its status image and level.
class SampleDevices : public TableViewDataSource {
public:
    int numberOfRowsInTableView(TableView&) override { return static_cast<int>(std::size(s_rows)); }
    TableCellContent contentForCell(TableView&, const TableColumn& column, int row) override
    {
        // The index is not checked here: row must be 0 to 2, the range that
        // numberOfRowsInTableView reports.
        const auto& sample = s_rows[row];
        // The identifier is the one given to the column in makeControlsWindow. Any identifier
        // other than "level" gets the name with its status image, so a third column would repeat
        // the names until it has a case here.
        if (column.identifier() == "level")
            return { std::string(sample.level), nullptr };
        return { std::string(sample.name), NamedImages::image(sample.available ? NamedImages::statusAvailable : NamedImages::statusUnavailable) };
    }

private:
    struct Row {
        const char* name;
        const char* level;
        bool available;
    };
    // The order matters: makeControlsWindow selects row 1, which is the mouse, and the golden
    // images show the rows as listed.
    static constexpr Row s_rows[] = { { "Desk Keyboard", "80%", true }, { "Mouse", "35%", true }, { "Phone", "12%", false } };
};

// Makes a label whose frame just fits its text. The size is taken after the font is set because
// the text's extent depends on it, and stripItem reads that width back to align the level. The
// origin is left for the caller to set.
std::shared_ptr<TextField> label(const std::string& text, Font font = Font::systemFont(Font::systemFontSize()), std::optional<Color> color = std::nullopt)
{
    auto field = TextField::labelWithString(text);
    field->setFont(font);
    field->setTextColor(color);
    field->setFrameSize(field->intrinsicContentSize());
    return field;
}

// Sets only the origin, so the view must already have its size. The view comes back with its own
// type, which lets a caller go on with calls such as setDefaultButton or setState.
template<typename V>
std::shared_ptr<V> place(View& parent, std::shared_ptr<V> view, Point origin)
{
    view->setFrameOrigin(origin);
    parent.addSubview(view);
    return view;
}

// A strip item: a dark rounded box with an icon, a name and a level, as the strip shows devices.
std::shared_ptr<View> stripItem(const std::string& name, const std::string& level, double width = 200)
{
    auto item = std::make_shared<View>(Rect { 0, 0, width, 30 });
    // The layer must be asked for before layer() is used for the background and the corners.
    item->setWantsLayer(true);
    item->layer()->setBackgroundColor(Color::grey(54 / 255.0));
    item->layer()->setCornerRadius(5);
    auto icon = ImageView::imageViewWithImage(NamedImages::image(NamedImages::bluetoothTemplate));
    icon->setContentTintColor(Color::white());
    icon->setImageScaling(ImageView::Scaling::proportionallyUpOrDown);
    icon->setFrame({ 6, 5, 20, 20 });
    item->addSubview(icon);
    place(*item, label(name, Font::systemFont(13), Color::white()), { 30, 6 });
    auto percent = label(level, Font::systemFont(13), Color::white());
    // Aligns the level to the right, 6 points inside the box. In a box 146 wide, a text 30 wide
    // starts at 146 - 6 - 30 = 110.
    place(*item, percent, { width - 6 - percent->frame().size.width, 6 });
    return item;
}

} // namespace

// The order in which views are added is also the order of the subviews, and the accessibility test
// relies on it: "Battery" must stay the first label and "Show in Touch Bar" the first checkbox.
std::shared_ptr<Window> Gallery::makeControlsWindow()
{
    auto window = Window::create(WindowKind::titled, { 0, 0, 480, 400 });
    window->setTitle("Controls");
    View& content = *window->contentView();

    place(content, label("Battery", Font::preferredFont(TextStyle::title2).withBold()), { 20, 364 });
    place(content, label("Power Source: Battery", Font::preferredFont(TextStyle::callout), SystemColors::secondaryLabel()), { 20, 344 });

    // The keyboard focus is on the first button, to show its ring.
    auto focused = place(content, Button::push("Check for Updates…"), { 20, 306 });
    auto ok = place(content, Button::push("OK"), { 190, 306 });
    // Only the width is fixed; the height stays the one the button was made with.
    ok->setFrameSize({ 70, ok->frame().size.height });
    ok->setDefaultButton(true);
    auto disabled = place(content, Button::push("Disabled"), { 270, 306 });
    disabled->setEnabled(false);

    auto on = place(content, Button::checkbox("Show in Touch Bar"), { 20, 278 });
    on->setState(Button::State::on);
    place(content, Button::checkbox("Low battery notifications"), { 20, 256 });
    auto mixed = place(content, Button::checkbox("Mixed, disabled"), { 240, 278 });
    mixed->setState(Button::State::mixed);
    mixed->setEnabled(false);
    place(content, Button::link("Send Feedback"), { 240, 257 });

    auto slider = std::make_shared<Slider>();
    slider->setMinValue(5);
    slider->setMaxValue(50);
    slider->setNumberOfTickMarks(10);
    slider->setDoubleValue(20);
    slider->setFrame({ 20, 212, 260, slider->intrinsicContentSize().height });
    // The slider needs its frame and its parent before the loop below, which asks for tick
    // rectangles and converts them to the content view's coordinates.
    content.addSubview(slider);
    // The tick labels as the notifications pane places them: 20 points below the tick's rectangle.
    const struct {
        const char* text;
        int tick;
        bool centred;
    } ticks[] = { { "5%", 0, false }, { "20%", 4, true }, { "50%", 9, false } };
    for (const auto& tick : ticks) {
        auto tickLabel = label(tick.text, Font::systemFont(Font::smallSystemFontSize()));
        // Tick rectangles are in the slider's coordinates, but the labels are added to the content
        // view, hence the conversion.
        Rect rect = slider->convertRectToView(slider->rectOfTickMark(tick.tick), &content);
        Size size = tickLabel->intrinsicContentSize();
        // A centred label is shifted left by half its width: under a tick centred at 100, a label
        // 24 wide starts at 88. The other labels start at the tick's left edge.
        double x = tick.centred ? rect.center().x - size.width / 2 : rect.minX();
        tickLabel->setFrame({ x, rect.minY() - 20, size.width + 1, size.height });
        content.addSubview(tickLabel);
    }
    place(content, label("20%"), { 290, 220 });

    // Three images 28 wide with gaps of 8 start at 360, 396 and 432. The last ends at 460, which
    // leaves 20 points to the window's right edge.
    double x = 360;
    for (auto name : { NamedImages::statusAvailable, NamedImages::statusUnavailable, NamedImages::computer }) {
        auto image = ImageView::imageViewWithImage(NamedImages::image(name));
        image->setImageScaling(ImageView::Scaling::proportionallyUpOrDown);
        image->setFrame({ x, 352, 28, 28 });
        content.addSubview(image);
        x += 36;
    }
    auto tinted = ImageView::imageViewWithImage(NamedImages::image(NamedImages::bluetoothTemplate));
    tinted->setImageScaling(ImageView::Scaling::proportionallyUpOrDown);
    tinted->setContentTintColor(SystemColors::controlAccent());
    tinted->setFrame({ 360, 312, 28, 28 });
    content.addSubview(tinted);
    // A glyph drawn in a colour through its mask, as the legacy device rows draw theirs.
    auto masked = std::make_shared<View>(Rect { 396, 312, 28, 28 });
    masked->setWantsLayer(true);
    // This grey becomes the glyph's colour, since the mask's image only decides where the
    // background shows.
    masked->layer()->setBackgroundColor(Color::grey(0.55));
    auto mask = std::make_shared<Layer>();
    auto glyph = NamedImages::image(NamedImages::touchBarAlarmTemplate);
    mask->setFrame({ 0, 0, 24, 24 });
    // The position is set after the frame, to move the 24-point mask from the corner to the middle
    // of the 28-point view.
    mask->setPosition(masked->bounds().center());
    mask->setContents(glyph);
    masked->layer()->setMask(mask);
    content.addSubview(masked);

    auto table = std::make_shared<TableView>(Rect { 20, 70, 280, 104 });
    table->addTableColumn(std::make_shared<TableColumn>("deviceName", "Device", 200));
    table->addTableColumn(std::make_shared<TableColumn>("level", "Level", 80));
    // Static, so the data source lives on after this function returns, whatever the table itself
    // holds. Tables of several windows can share it because its rows are constant.
    static auto devices = std::make_shared<SampleDevices>();
    table->setDataSource(devices);
    // Rows count from 0, so this selects the mouse. The accessibility test expects this index as
    // the table's value.
    table->selectRowIndexes({ 1 }, false);
    content.addSubview(table);

    auto charging = Button::checkbox("Charging");
    charging->setState(Button::State::on);
    auto grid = GridView::gridViewWithViews({
        { label("Level:"), label("35%") },
        { label("Charging:"), charging },
        { label("Alert at:"), label("20%") },
    });
    place(content, grid, { 320, 100 });

    place(content, stripItem("Keyboard", "80%", 146), { 324, 214 });

    auto note = TextField::wrappingLabelWithString("Note: Low Battery notifications are only available for devices that are connected to the same network as this computer.");
    note->setFont(Font::systemFont(Font::smallSystemFontSize()));
    note->setTextColor(SystemColors::secondaryLabel());
    // The wrapping width has to be known before the intrinsic height is read on the next line, as
    // does the font, because both decide how many lines the note takes. 440 is the window's 480
    // less 20 on each side.
    note->setPreferredMaxLayoutWidth(440);
    note->setFrame({ 20, 16, 440, note->intrinsicContentSize().height });
    content.addSubview(note);
    // Done last, when the button is already in the window's view tree.
    window->makeFirstResponder(focused.get());
    return window;
}

std::vector<std::shared_ptr<Window>> Gallery::makeWindowOfEveryKind()
{
    std::vector<std::shared_ptr<Window>> windows { makeControlsWindow() };

    // Static so that the alert outlives this call, as the returned list holds its window. Later
    // calls set the same texts on the same alert.
    static Alert alert;
    alert.setMessageText("Warning: cannot communicate with helper app.");
    alert.setInformativeText("The helper did not answer within 20 seconds.");
    windows.push_back(alert.window());

    // The lambda runs on the first call only, so later calls reuse the finished menu and do not
    // add its items a second time.
    static auto menu = [] {
        auto menu = std::make_shared<Menu>();
        auto row = std::make_shared<View>(Rect { 0, 0, 260, 30 });
        row->addSubview(stripItem("Mouse", "35%"));
        // The strip item is the row's only subview, so front() finds it. At x = 30 and 200 wide it
        // leaves 30 points on each side of the 260-point row.
        row->subviews().front()->setFrame({ 30, 0, 200, 30 });
        auto item = std::make_shared<MenuItem>();
        item->setView(row);
        menu->addItem(item);
        menu->addItem(MenuItem::separatorItem());
        auto checked = std::make_shared<MenuItem>("Show in Menu Bar", "toggle:");
        checked->setState(1);
        menu->addItem(checked);
        auto disabledItem = std::make_shared<MenuItem>("Delete", "delete:");
        disabledItem->setEnabled(false);
        menu->addItem(disabledItem);
        menu->addItem(std::make_shared<MenuItem>("Battery Preferences…", "open:", ","));
        // Without this the menu would work out the enabled states by itself and could override the
        // setEnabled(false) on "Delete".
        menu->setAutoenablesItems(false);
        return menu;
    }();
    auto menuView = std::make_shared<MenuView>(menu);
    // Measured before the window is made, so the popup gets exactly the size its menu view asks
    // for.
    Size menuSize = menuView->fittingSize();
    auto popup = Window::create(WindowKind::popupMenu, { 0, 0, menuSize.width, menuSize.height });
    popup->setContentView(menuView);
    windows.push_back(popup);

    auto strip = Window::create(WindowKind::strip, { 0, 0, 640, 30 });
    strip->setBackgroundColor(Color::black());
    double x = 8;
    // The first element spells out std::pair, and the type of the other two follows from it. A
    // step of 208 is an item's default width of 200 plus a gap of 8: the items start at 8, 216 and
    // 424, and the last ends at 624 of 640.
    for (auto [name, level] : { std::pair { "Keyboard", "80%" }, { "Mouse", "35%" }, { "Phone", "12%" } }) {
        place(*strip->contentView(), stripItem(name, level), { x, 0 });
        x += 208;
    }
    windows.push_back(strip);

    auto widget = Window::create(WindowKind::desktopWidget, { 0, 0, 170, 170 });
    // Fully transparent, so that nothing of the window shows outside the panel's rounded corners.
    widget->setBackgroundColor(Color { 0, 0, 0, 0 });
    auto panel = std::make_shared<View>(Rect { 0, 0, 170, 170 });
    panel->setWantsLayer(true);
    panel->layer()->setBackgroundColor(SystemColors::controlBackground());
    panel->layer()->setCornerRadius(20);
    place(*panel, label("Keyboard", Font::preferredFont(TextStyle::body).withBold()), { 16, 130 });
    place(*panel, label("80%", Font::preferredFont(TextStyle::title2)), { 16, 100 });
    place(*panel, label("Mouse", Font::preferredFont(TextStyle::body).withBold()), { 16, 60 });
    place(*panel, label("35%", Font::preferredFont(TextStyle::title2)), { 16, 30 });
    widget->setContentView(panel);
    windows.push_back(widget);

    auto utility = Window::create(WindowKind::panel, { 0, 0, 220, 90 });
    utility->setTitle("Panel");
    place(*utility->contentView(), label("A utility panel"), { 16, 56 });
    place(*utility->contentView(), Button::push("Close"), { 16, 16 });
    windows.push_back(utility);
    return windows;
}

// Works in two passes: the first renders the windows and assigns their places, the second draws
// them. The bitmap's size is known only once every window has its place, so the pictures are kept
// in between.
Bitmap Gallery::renderSheet(const std::vector<std::shared_ptr<Window>>& windows, double scale)
{
    constexpr double margin = 20, caption = 22, rowWidth = 1180;
    // The rectangle covers the picture alone, in points measured downwards from the sheet's top;
    // the caption's space lies above it.
    struct Placed {
        Bitmap pixels;
        Rect rect;
        std::string caption;
    };
    std::vector<Placed> placed;
    double x = margin, y = margin, rowHeight = 0, width = 0;
    for (const auto& window : windows) {
        Size size = window->frame().size;
        // A window starts a new row when it would pass rowWidth: at x = 1000 a width of 170 still
        // fits, 190 does not. The test x > margin keeps an oversized window from wrapping out of a
        // row that is still empty.
        if (x > margin && x + size.width > rowWidth) {
            x = margin;
            y += rowHeight + caption + margin;
            rowHeight = 0;
        }
        std::string title = std::string(windowKindName(window->kind())) + (window->title().empty() ? "" : " — " + window->title());
        placed.push_back({ window->renderBitmap(), { x, y + caption, size.width, size.height }, title });
        x += size.width + margin;
        // x already includes the margin after the window, so the widest row brings its right
        // margin along: a window 480 wide at x = 20 gives 520.
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, size.height);
    }
    const double height = y + rowHeight + caption + margin;
    // Pixel sizes are rounded up so that a fraction of a point is not cut off: 100.5 points at
    // scale 1 become 101 pixels. The context is given the scale too, so the drawing below stays in
    // points.
    auto context = GraphicsContext::createBitmapContext(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale)), PixelFormat::argb32, scale);
    context->setFillColor(Color::grey(0.75));
    context->fillRect({ 0, 0, width, height }, CompositingOperation::copy);
    // On a sheet 500 high, a picture 400 high that starts 42 below the top ends at 442, so it is
    // drawn from y = 58.
    for (auto& item : placed) {
        // The layout above runs downwards; the context's y grows upwards.
        Rect rect { item.rect.minX(), height - item.rect.maxY(), item.rect.size.width, item.rect.size.height };
        // The bitmap counts pixels; the size passed here gives the image its extent in points.
        auto image = Image::createWithBitmap(item.pixels, rect.size);
        context->drawImage(*image, rect);
        // The caption starts 4 points above the picture and is 16 high, which fits the 22 reserved
        // for it. It may run on to the left edge of the next window.
        TextLayout::draw(*context, item.caption, Font::systemFont(Font::smallSystemFontSize()), Color::black(0.8), { rect.minX(), rect.maxY() + 4, rect.size.width + margin, 16 });
    }
    return context->bitmap();
}
