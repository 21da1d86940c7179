/*
 * Wires the main application together at launch and answers its menu's actions. Launching runs in
 * a fixed order: stray helpers go first, then registrations, then the menu, and last the window,
 * which is built on demand from two panes sharing one preferences centre and one bundle. Loading
 * the menu file hands the menu back through the "mainMenu" outlet, so the class must be registered
 * before that file is instantiated. Helper termination goes through a replaceable function, which
 * lets tests observe it without touching processes.
 */
#include "app/AppDelegate.h"

#include "app/HelperTermination.h"
#include "app/preferences/GeneralPreferenceViewController.h"
#include "app/preferences/NotificationsPreferenceViewController.h"
#include "app/transformers/RegisterValueTransformers.h"
#include "framework/preferences/SuiteDefaults.h"
#include "framework/support/Log.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/InterfaceFile.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/PreferencesWindowController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/Bundle.h"

#include <cstdlib>

namespace ampora {

std::shared_ptr<AppDelegate> AppDelegate::create(std::shared_ptr<PreferencesCenter> preferencesCenter, HelperTerminator terminator,
    std::shared_ptr<const platform::Bundle> mainBundle)
{
    // A null centre, an empty terminator and a null bundle are each replaced separately, so a
    // caller may supply just one of them and the constructor still receives three usable values.
    if (!preferencesCenter)
        preferencesCenter = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), SuiteDefaults::suiteDefaultsPlistURL());
    return std::make_shared<AppDelegate>(std::move(preferencesCenter), terminator ? std::move(terminator) : HelperTerminator(terminateRunningHelpers),
        mainBundle ? std::move(mainBundle) : platform::Bundle::main());
}

AppDelegate::AppDelegate(std::shared_ptr<PreferencesCenter> preferencesCenter, HelperTerminator terminator,
    std::shared_ptr<const platform::Bundle> mainBundle)
    : m_preferencesCenter(std::move(preferencesCenter))
    , m_terminator(std::move(terminator))
    , m_mainBundle(std::move(mainBundle))
{
    // The key window is looked up when the action runs, not when it is registered, so Close acts
    // on whichever window has the focus then, and does nothing when there is none.
    addActionMethod("performClose:", [](platform::Object*) {
        if (auto window = platform::Application::shared()->keyWindow())
            window->performClose();
    });
    addActionMethod("terminate:", [](platform::Object*) { platform::Application::shared()->quit(); });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // Termination is requested before the window exists, because showing it loads the General
    // pane, whose viewDidLoad starts the connection to the helper.
    terminateHelpers(true);
    registerValueTransformers();
    GeneralPreferenceViewController::registerInterfaceClass();
    NotificationsPreferenceViewController::registerInterfaceClass();
    registerInterfaceClass();
    installMainMenu();
    paneWindowController()->show();
}

std::shared_ptr<platform::PreferencesWindowController> AppDelegate::paneWindowController()
{
    // The controller is kept after the first call, so later callers get the same window and pane
    // objects. The order of this list is the order of the panes: General is index 0 and
    // Notifications index 1.
    if (!m_paneWindowController) {
        std::vector<std::shared_ptr<platform::PreferencePane>> panes {
            GeneralPreferenceViewController::create(m_preferencesCenter, m_mainBundle),
            NotificationsPreferenceViewController::create(m_preferencesCenter, m_mainBundle),
        };
        m_paneWindowController = std::make_shared<platform::PreferencesWindowController>(std::move(panes),
            platform::PreferencesWindowController::Style::segmentedControl, true, true);
    }
    return m_paneWindowController;
}

void AppDelegate::terminateHelpers(bool onlyStray)
{
    m_terminator(onlyStray);
}

void AppDelegate::installMainMenu()
{
    try {
        // shared_from_this() needs a shared_ptr that already owns the delegate, so this method
        // cannot be called from the constructor. Instantiating the file fills m_mainMenu through
        // the outlet, which is why the menu is handed to the application only afterwards.
        platform::InterfaceFile::load("MainMenu", *m_mainBundle).instantiate(shared_from_this());
    } catch (const platform::InterfaceFileError& error) {
        Log::appLog().fault("cannot load the application's menu: %@", std::string(error.what()));
        std::abort();
    }
    platform::Application::shared()->setMainMenu(m_mainMenu);
}

void AppDelegate::registerInterfaceClass()
{
    using platform::InterfaceClass;
    auto appDelegate = InterfaceClass::of<AppDelegate>("AppDelegate");
    // The setter stores a shared_ptr, so the delegate keeps the menu alive for as long as it lives
    // or until the file is loaded again.
    appDelegate.outlets["mainMenu"] = InterfaceClass::outlet<AppDelegate, platform::Menu>(
        [](AppDelegate& owner, std::shared_ptr<platform::Menu> menu) { owner.m_mainMenu = std::move(menu); });
    platform::InterfaceClassRegistry::shared().registerClass(std::move(appDelegate));
}

platform::AnyValue AppDelegate::valueForKey(const std::string& key) const
{
    if (key == "preferencesCenter")
        return platform::AnyValue(m_preferencesCenter);
    return Object::valueForKey(key);
}

}
