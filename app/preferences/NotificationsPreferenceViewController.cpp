/*
 * Lets the user pick a stored device entry in a table and change or delete it. A selection change
 * loads the entry into the controls and remembers its device identifier; the checkbox and slider
 * actions then go through changeSelectedEntry(), which finds that identifier in a freshly read
 * list and stores the list again. When the list is rewritten, the observation of the array
 * controller gives a lost selection back to the remembered device. The outlets must be connected
 * before viewDidLoad() runs, since it uses them without checking.
 */
#include "app/preferences/NotificationsPreferenceViewController.h"

#include "app/preferences/PaneResources.h"
#include "framework/support/Localization.h"
#include "framework/support/Log.h"
#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/Slider.h"
#include "platform/appkit/TableView.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/NamedImages.h"

#include <algorithm>
#include <cmath>

namespace ampora {

using platform::Button;
using platform::Event;

// The pane must be owned by a shared pointer, because viewDidLoad() and viewDidLayout() take
// shared and weak pointers to it.
std::shared_ptr<NotificationsPreferenceViewController> NotificationsPreferenceViewController::create(
    std::shared_ptr<PreferencesCenter> preferencesCenter, std::shared_ptr<const platform::Bundle> mainBundle)
{
    return std::make_shared<NotificationsPreferenceViewController>(std::move(preferencesCenter),
        mainBundle ? std::move(mainBundle) : platform::Bundle::main());
}

// Members are initialised in the order of their declaration, m_mainBundle before m_observer. The
// observer therefore reads the member, not the parameter of nearly the same name, which has been
// moved from by then; declaring m_mainBundle after m_observer would break this.
NotificationsPreferenceViewController::NotificationsPreferenceViewController(std::shared_ptr<PreferencesCenter> preferencesCenter,
    std::shared_ptr<const platform::Bundle> mainBundle)
    : m_mainBundle(std::move(mainBundle))
    , m_observer(RemoteDeviceObserver::create(true, m_mainBundle))
    , m_preferencesCenter(std::move(preferencesCenter))
{
    // The names are looked up as text, so they must match what the senders use:
    // "sliderValueDidChange" and "delete:" are set as actions in viewDidLoad().
    addActionMethod("sliderValueDidChange", [this](platform::Object*) { sliderValueDidChange(); });
    addActionMethod("_didToggleVisibleInUICheckboxWithSender:", [this](platform::Object*) {
        // The checkbox already has its new state when the action arrives, so the state is copied
        // into the entry, not inverted.
        changeSelectedEntry([this](PreferenceEntry& entry) { entry.setIsVisible(visibleInUICheckbox->state() == Button::State::on); });
    });
    addActionMethod("_notificationsEnabledCheckboxWithSender:", [this](platform::Object*) {
        changeSelectedEntry([this](PreferenceEntry& entry) { entry.setNotificationsEnabled(notificationsEnabledCheckbox->state() == Button::State::on); });
    });
    addActionMethod("delete:", [this](platform::Object*) { deleteSelectedEntry(); });
    addActionMethod("showHelp:", [this](platform::Object*) { openURLSetting(*m_mainBundle, "AmporaHelpPageURL"); });
}

NotificationsPreferenceViewController::~NotificationsPreferenceViewController() = default;

std::string NotificationsPreferenceViewController::paneTitle() const
{
    return localized("Notifications");
}

std::shared_ptr<platform::Image> NotificationsPreferenceViewController::toolbarItemIcon() const
{
    return requiredSystemImage(platform::NamedImages::touchBarAlarmTemplate);
}

void NotificationsPreferenceViewController::viewDidLoad()
{
    PreferencePane::viewDidLoad();
    // Hiding comes before the selection of row 0 below, because selecting a row can show the
    // container again through tableViewSelectionDidChange().
    notificationSettingsContainerView->setHidden(true);
    currentSliderPercentage->setHidden(true);
    auto self = std::static_pointer_cast<NotificationsPreferenceViewController>(shared_from_this());
    slider->setTarget(std::static_pointer_cast<platform::ActionTarget>(self));
    slider->setAction("sliderValueDidChange");
    setPreferredContentSize({ 640, 480 });
    // With an empty list there is no row 0: the selection stays at -1 and the settings stay
    // hidden.
    tableView->selectRowIndexes({ 0 }, false);

    auto menu = std::make_shared<platform::Menu>();
    auto deleteItem = std::make_shared<platform::MenuItem>(localized("Delete"), "delete:");
    deleteItem->setTarget(std::static_pointer_cast<platform::ActionTarget>(self));
    menu->addItem(deleteItem);
    tableView->setMenu(menu);

    // The delegate is set before the start, so that an early update already has a receiver.
    m_observer->setDelegate(std::static_pointer_cast<DeviceObserverRemoteDelegate>(self));
    m_observer->start();
    // The pane holds the subscription, so a shared pointer in its callback could keep the pane
    // alive through itself; the weak one lets it go.
    std::weak_ptr<ViewController> weakThis = self;
    m_arrangedNamesObservation = arrayController->observeKeyPath(observedKeyPath, [weakThis] {
        if (auto pane = std::static_pointer_cast<NotificationsPreferenceViewController>(weakThis.lock()))
            pane->reselectRememberedDevice();
    });
}

void NotificationsPreferenceViewController::viewDidAppear()
{
    PreferencePane::viewDidAppear();
    // The table takes the keys first, so that Delete reaches this pane along the responder chain.
    if (auto* window = tableView->window())
        window->makeFirstResponder(tableView.get());
}

// The rebuild removes and adds subviews, so it is queued to run after the current layout pass
// instead of changing the view tree in the middle of it. The pane may be gone by then, hence the
// weak pointer.
void NotificationsPreferenceViewController::viewDidLayout()
{
    PreferencePane::viewDidLayout();
    std::weak_ptr<ViewController> weakThis = weak_from_this();
    platform::DispatchQueue::main()->async([weakThis] {
        if (auto pane = std::static_pointer_cast<NotificationsPreferenceViewController>(weakThis.lock()))
            pane->rebuildTickMarkLabels();
    });
}

void NotificationsPreferenceViewController::rebuildTickMarkLabels()
{
    // The old labels go first, even if the check below then stops the rebuild, so repeated layouts
    // never pile up labels.
    for (const auto& label : m_tickMarkLabels)
        label->removeFromSuperview();
    m_tickMarkLabels.clear();
    auto* superview = slider->superview();
    // Index 4 is used below, so at least five tick marks must exist.
    if (!superview || slider->numberOfTickMarks() < 5)
        return;
    struct TickLabel {
        const char* text;
        int tickMark;
        bool centred;
    };
    const TickLabel labels[] = { { "5%", 0, false }, { "20%", 4, true }, { "50%", slider->numberOfTickMarks() - 1, false } };
    for (const auto& tick : labels) {
        // The labels are siblings of the slider, not its children, so the mark's rectangle is
        // converted to the superview's coordinates.
        platform::Rect rect = slider->convertRectToView(slider->rectOfTickMark(tick.tickMark), superview);
        auto label = platform::TextField::labelWithString(tick.text);
        label->setFont(platform::Font::systemFont(platform::Font::smallSystemFontSize()));
        label->setAlignment(tick.centred ? platform::TextAlignment::center : platform::TextAlignment::left);
        // Measured after the font is set, since the size depends on it.
        platform::Size natural = label->fittingSize();
        // A centred label with its mark at 100 and a natural width of 24 starts at 88; the other
        // two start at the left edge of their marks.
        double x = tick.centred ? rect.center().x - natural.width / 2 : rect.minX();
        label->setFrame({ x, rect.minY() - 20, natural.width + 1, natural.height });
        m_tickMarkLabels.push_back(label);
        superview->addSubview(label);
    }
}

// Table rows and stored entries share one order, so the row serves as the index. No selection (-1)
// and a row past the end of a list that has just shrunk, such as row 2 of two entries, both give
// no value.
std::optional<std::string> NotificationsPreferenceViewController::selectedEntryIdentifier() const
{
    int row = tableView->selectedRow();
    auto entries = m_preferencesCenter->devicePreferenceEntries();
    if (row < 0 || static_cast<size_t>(row) >= entries.size())
        return std::nullopt;
    return entries[static_cast<size_t>(row)]->deviceIdentifier();
}

// Runs for clicks and for selections lost or made in code. A click on the empty part of the table
// has a current event and clears the remembered device; a row that vanishes in a rewrite has none,
// so the identifier is kept for reselectRememberedDevice().
void NotificationsPreferenceViewController::tableViewSelectionDidChange(platform::TableView&)
{
    auto selected = selectedEntryIdentifier();
    // A selection lost to a rewrite of the list (no user event) keeps the device to select again.
    if (selected || platform::Application::shared()->currentEvent())
        m_currentlySelectedDeviceID = selected;
    auto entries = m_preferencesCenter->devicePreferenceEntries();
    // An empty optional equals no identifier, so without a selection the search ends at end().
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry->deviceIdentifier() == selected; });
    if (!selected || entry == entries.end()) {
        notificationSettingsContainerView->setHidden(true);
        return;
    }
    notificationSettingsContainerView->setHidden(false);
    visibleInUICheckbox->setState((*entry)->isVisible() ? Button::State::on : Button::State::off);
    notificationsEnabledCheckbox->setState((*entry)->notificationsEnabled() ? Button::State::on : Button::State::off);
    slider->setDoubleValue((*entry)->notificationPercentage());
}

// One action serves the whole drag, and the type of the current event tells the phases apart:
// press and drag only update the label, release stores. Without a current event nothing happens.
void NotificationsPreferenceViewController::sliderValueDidChange()
{
    const Event* event = platform::Application::shared()->currentEvent();
    if (!event)
        return;
    switch (event->type) {
    case Event::Type::leftMouseDown:
    case Event::Type::leftMouseDragged:
        currentSliderPercentage->setHidden(false);
        // The cast drops the fraction, so 37.8 is shown as "37%".
        currentSliderPercentage->setStringValue(std::to_string(static_cast<int>(slider->floatValue())) + "%");
        currentSliderPercentage->setNeedsDisplay();
        break;
    case Event::Type::leftMouseUp:
        currentSliderPercentage->setHidden(true);
        changeSelectedEntry([this](PreferenceEntry& entry) { entry.setNotificationPercentage(std::trunc(slider->doubleValue())); });
        break;
    default:
        break;
    }
}

// Finds the entry by the remembered identifier, not by row, so a list whose rows have shifted
// cannot make the change hit another device. If nothing is remembered or the device has left the
// list, nothing is written.
void NotificationsPreferenceViewController::changeSelectedEntry(const std::function<void(PreferenceEntry&)>& change)
{
    if (!m_currentlySelectedDeviceID)
        return;
    auto entries = m_preferencesCenter->devicePreferenceEntries();
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry->deviceIdentifier() == *m_currentlySelectedDeviceID; });
    if (entry == entries.end())
        return;
    // The callback alters the entry in place; handing the list back to the center is what stores
    // it, so this order matters.
    change(**entry);
    m_preferencesCenter->setDevicePreferenceEntries(entries);
}

// Removes through the array controller, whose arranged index is the table row. The check keeps -1
// from turning into a huge unsigned index.
void NotificationsPreferenceViewController::deleteSelectedEntry()
{
    int row = tableView->selectedRow();
    if (row >= 0)
        arrayController->removeObjectAtArrangedObjectIndex(static_cast<size_t>(row));
}

// Uses the same condition as deleteSelectedEntry(), so Delete is enabled exactly when it would
// act.
bool NotificationsPreferenceViewController::validateMenuItem(const platform::MenuItem& item)
{
    if (item.action() == "delete:")
        return tableView->selectedRow() >= 0;
    return true;
}

// Does nothing while a row is selected, so a current choice is not overridden. If "phone" was row
// 2 and the new list is mouse, phone, the loop finds it at index 1 and selects that row. A device
// missing from the list stays remembered, so a later list that contains it can select it again.
void NotificationsPreferenceViewController::reselectRememberedDevice()
{
    if (tableView->selectedRow() >= 0 || !m_currentlySelectedDeviceID)
        return;
    auto entries = m_preferencesCenter->devicePreferenceEntries();
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index]->deviceIdentifier() == *m_currentlySelectedDeviceID) {
            tableView->selectRowIndexes({ static_cast<int>(index) }, false);
            return;
        }
    }
}

// The table does not depend on this update: its rows come from the stored entries.
void NotificationsPreferenceViewController::didUpdateDevices(ConcreteDeviceList devices)
{
    Log::appLog().debug("did receive list of updated devices: %@", devices);
}

// Makes the center reachable by name, as the first step of the key path
// preferencesCenter.devicePreferenceEntries that the interface file binds to.
platform::AnyValue NotificationsPreferenceViewController::valueForKey(const std::string& key) const
{
    if (key == "preferencesCenter")
        return platform::AnyValue(m_preferencesCenter);
    return PreferencePane::valueForKey(key);
}

void NotificationsPreferenceViewController::registerInterfaceClass()
{
    using platform::InterfaceClass;
    using Pane = NotificationsPreferenceViewController;
    auto pane = InterfaceClass::of<Pane>("NotificationsPreferenceViewController", "ViewController");
    // T is deduced from the member pointer, so one helper serves outlets of every view type. It
    // writes into pane through a reference and so must not be called after pane is moved into the
    // registry below.
    auto outlet = [&pane]<typename T>(const char* name, std::shared_ptr<T> Pane::*member) {
        pane.outlets[name] = InterfaceClass::outlet<Pane, T>([member](Pane& owner, std::shared_ptr<T> object) { owner.*member = std::move(object); });
    };
    outlet("tableView", &Pane::tableView);
    outlet("notificationSettingsContainerView", &Pane::notificationSettingsContainerView);
    outlet("slider", &Pane::slider);
    outlet("currentSliderPercentage", &Pane::currentSliderPercentage);
    outlet("visibleInUICheckbox", &Pane::visibleInUICheckbox);
    outlet("notificationsEnabledCheckbox", &Pane::notificationsEnabledCheckbox);
    outlet("arrayController", &Pane::arrayController);
    platform::InterfaceClassRegistry::shared().registerClass(std::move(pane));
}

}
