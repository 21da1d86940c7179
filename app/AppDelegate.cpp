#include "app/AppDelegate.h"

#include "app/HelperTermination.h"
#include "app/preferences/GeneralPreferenceViewController.h"
#include "app/preferences/NotificationsPreferenceViewController.h"
#include "app/transformers/RegisterValueTransformers.h"
#include "framework/preferences/SuiteDefaults.h"
#include "framework/support/Localization.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/PreferencesWindowController.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/Bundle.h"

namespace ampora {

std::shared_ptr<AppDelegate> AppDelegate::create(std::shared_ptr<PreferencesCenter> preferencesCenter, HelperTerminator terminator,
    std::shared_ptr<const platform::Bundle> mainBundle)
{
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
    addActionMethod("performClose:", [](platform::Object*) {
        if (auto window = platform::Application::shared()->keyWindow())
            window->performClose();
    });
    addActionMethod("terminate:", [](platform::Object*) { platform::Application::shared()->quit(); });
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    terminateHelpers(true);
    registerValueTransformers();
    GeneralPreferenceViewController::registerInterfaceClass();
    NotificationsPreferenceViewController::registerInterfaceClass();
    installMainMenu();
    paneWindowController()->show();
}

std::shared_ptr<platform::PreferencesWindowController> AppDelegate::paneWindowController()
{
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
    auto self = std::static_pointer_cast<platform::ActionTarget>(shared_from_this());
    auto menu = std::make_shared<platform::Menu>("Ampora");
    auto close = std::make_shared<platform::MenuItem>(localized("Close"), "performClose:", "w");
    close->setTarget(self);
    auto quit = std::make_shared<platform::MenuItem>(localized("Quit Ampora"), "terminate:", "q");
    quit->setTarget(self);
    // No target: the action goes along the key window's responder chain to the Notifications pane.
    auto remove = std::make_shared<platform::MenuItem>(localized("Delete"), "delete:", "\b");
    remove->setKeyEquivalentModifierMask(0);
    menu->addItem(close);
    menu->addItem(quit);
    menu->addItem(remove);
    m_mainMenu = menu;
    platform::Application::shared()->setMainMenu(menu);
}

platform::AnyValue AppDelegate::valueForKey(const std::string& key) const
{
    if (key == "preferencesCenter")
        return platform::AnyValue(m_preferencesCenter);
    return Object::valueForKey(key);
}

}
