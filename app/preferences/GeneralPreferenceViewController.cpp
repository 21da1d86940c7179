/*
 * Runs the General pane: it links the Touch Bar checkbox to the stored setting, opens web and mail
 * links, and connects to the helper. Loading the view sets up the delegates, the connection and
 * the alive check. After that, user actions arrive through the registered action methods, and
 * preference changes through preferencesCenterDidUpdate(). A changed switch is stored first and
 * followed by a delayed restart of the helpers, while outside changes flow back into the checkbox
 * on the main thread.
 */
#include "app/preferences/GeneralPreferenceViewController.h"

#include "app/AppDelegate.h"
#include "app/HelperAppAliveStatusChecker.h"
#include "app/preferences/PaneResources.h"
#include "framework/support/Localization.h"
#include "framework/support/Log.h"
#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/GridView.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/NamedImages.h"


namespace ampora {

std::shared_ptr<GeneralPreferenceViewController> GeneralPreferenceViewController::create(std::shared_ptr<PreferencesCenter> preferencesCenter,
    std::shared_ptr<const platform::Bundle> mainBundle)
{
    return std::make_shared<GeneralPreferenceViewController>(std::move(preferencesCenter), mainBundle ? std::move(mainBundle) : platform::Bundle::main());
}

GeneralPreferenceViewController::GeneralPreferenceViewController(std::shared_ptr<PreferencesCenter> preferencesCenter,
    std::shared_ptr<const platform::Bundle> mainBundle)
    : m_mainBundle(std::move(mainBundle))
    , m_observer(RemoteDeviceObserver::create(true, m_mainBundle))
    , m_preferencesCenter(std::move(preferencesCenter))
{
    // The handlers capture a plain pointer because they are registered on the pane itself.
    // shared_from_this() is not available yet, as no shared_ptr owns the object during
    // construction.
    addActionMethod("toggleShowsInTouchBar:", [this](platform::Object* sender) { toggleShowsInTouchBar(sender); });
    addActionMethod("checkForUpdatesWithSender:", [this](platform::Object*) { m_observer->checkForUpdates(); });
    addActionMethod("provideFeedbackWithSender:", [this](platform::Object*) { openURL(feedbackURL()); });
    addActionMethod("seeOtherAppsWithSender:", [this](platform::Object*) { openURLSetting(*m_mainBundle, "AmporaHomePageURL"); });
    addActionMethod("showHelp:", [this](platform::Object*) { openURLSetting(*m_mainBundle, "AmporaHelpPageURL"); });
}

// Defined here, where HelperAppAliveStatusChecker is a complete type. The header only declares it,
// and the unique_ptr member needs the full type to delete it.
GeneralPreferenceViewController::~GeneralPreferenceViewController() = default;

std::string GeneralPreferenceViewController::paneTitle() const
{
    return localized("General");
}

std::shared_ptr<platform::Image> GeneralPreferenceViewController::toolbarItemIcon() const
{
    return requiredSystemImage(platform::NamedImages::preferencesGeneral);
}

void GeneralPreferenceViewController::viewDidLoad()
{
    PreferencePane::viewDidLoad();
    auto self = std::static_pointer_cast<GeneralPreferenceViewController>(shared_from_this());
    // Both delegates are set before the observer starts, so updates that follow the connection
    // find the pane in place. The pane must be owned by a shared_ptr by now, which create()
    // ensures.
    m_preferencesCenter->setDelegate(std::static_pointer_cast<PreferencesCenterDelegate>(self));
    m_observer->setDelegate(std::static_pointer_cast<DeviceObserverRemoteDelegate>(self));
    m_observer->start();
    setPreferredContentSize({ 480, 300 });
    setCheckboxFromPreferences();
    m_helperAppAliveStatusChecker = std::make_unique<HelperAppAliveStatusChecker>(m_observer, helperAliveWaitTime);
    // Comes after start(), because a request made without a connection does not count as an answer
    // and would end in the alert.
    m_helperAppAliveStatusChecker->checkHelperAlive();
}

void GeneralPreferenceViewController::setCheckboxFromPreferences()
{
    // The outlet is null until the interface file has been loaded, so an update that arrives
    // earlier is ignored. viewDidLoad() calls this again to catch up.
    if (showInTouchBar)
        showInTouchBar->setState(m_preferencesCenter->showInTouchBar() ? platform::Button::State::on : platform::Button::State::off);
}

void GeneralPreferenceViewController::preferencesCenterDidUpdate()
{
    if (platform::RunLoop::isMainThread()) {
        setCheckboxFromPreferences();
        return;
    }
    // The weak pointer keeps a queued update from extending the pane's life: if the pane has gone,
    // lock() gives null and nothing happens. The setting is read when the block runs, so several
    // queued updates all show the latest value.
    std::weak_ptr<ViewController> weakThis = weak_from_this();
    platform::DispatchQueue::main()->async([weakThis] {
        if (auto self = std::static_pointer_cast<GeneralPreferenceViewController>(weakThis.lock()))
            self->setCheckboxFromPreferences();
    });
}

void GeneralPreferenceViewController::didUpdateDevices(ConcreteDeviceList devices)
{
    Log::appLog().debug("did receive list of updated devices: %@", devices);
}

void GeneralPreferenceViewController::toggleShowsInTouchBar(platform::Object* sender)
{
    auto* checkbox = dynamic_cast<platform::Button*>(sender);
    // A sender that is null or not a button stores false, the same as a checkbox that is off.
    m_preferencesCenter->setShowInTouchBar(checkbox && checkbox->state() == platform::Button::State::on);
    // The setting is written before the wait, so a helper started after the termination reads the
    // new value. The block captures nothing from the pane and still runs if the pane is gone. Each
    // toggle schedules its own termination, so two clicks within 0.5 s lead to two. With a
    // delegate of another type the cast gives null and the helpers are left running.
    platform::DispatchQueue::main()->asyncAfter(platform::seconds(helperRestartDelay), [] {
        if (auto appDelegate = std::dynamic_pointer_cast<AppDelegate>(platform::Application::shared()->delegate()))
            appDelegate->terminateHelpers(false);
    });
}

std::optional<std::string> GeneralPreferenceViewController::bundleVersion() const
{
    const auto* version = m_mainBundle->objectForInfoDictionaryKey("CFBundleVersion");
    // A missing entry and an entry that is not a string both give no version.
    if (!version || !version->stringValue())
        return std::nullopt;
    return *version->stringValue();
}

std::string GeneralPreferenceViewController::feedbackURL() const
{
    const auto* address = m_mainBundle->objectForInfoDictionaryKey("AmporaFeedbackAddress");
    // The fixed parts of the subject are already percent-encoded: with version "12" the subject is
    // "Ampora%20Feedback%20%28v12%29", which a mail program shows as "Ampora Feedback (v12)".
    return "mailto:" + std::string(address && address->stringValue() ? *address->stringValue() : "") + "?subject="
        + "Ampora%20Feedback%20%28v" + bundleVersion().value_or("Unknown Version") + "%29";
}

platform::AnyValue GeneralPreferenceViewController::valueForKey(const std::string& key) const
{
    // With no version the result is an empty value, not an empty string.
    if (key == "bundleVersion")
        return bundleVersion() ? platform::AnyValue(platform::Value(*bundleVersion())) : platform::AnyValue();
    if (key == "isInDebugMode")
        return platform::Value(false);
    if (key == "debugModeString")
        return {};
    if (key == "preferencesCenter")
        return platform::AnyValue(m_preferencesCenter);
    return PreferencePane::valueForKey(key);
}

void GeneralPreferenceViewController::registerInterfaceClass()
{
    using platform::InterfaceClass;
    // Must run before the pane's interface file is loaded, which AppDelegate's launch ensures by
    // registering the panes before it shows the window. The outlet names have to match those used
    // in the file.
    auto pane = InterfaceClass::of<GeneralPreferenceViewController>("GeneralPreferenceViewController", "ViewController");
    pane.outlets["showInTouchBar"] = InterfaceClass::outlet<GeneralPreferenceViewController, platform::Button>(
        [](GeneralPreferenceViewController& owner, std::shared_ptr<platform::Button> button) { owner.showInTouchBar = std::move(button); });
    pane.outlets["gridView"] = InterfaceClass::outlet<GeneralPreferenceViewController, platform::GridView>(
        [](GeneralPreferenceViewController& owner, std::shared_ptr<platform::GridView> grid) { owner.gridView = std::move(grid); });
    platform::InterfaceClassRegistry::shared().registerClass(std::move(pane));
}

}
