#pragma once

#include "framework/preferences/PreferencesCenter.h"
#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/ApplicationDelegate.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <memory>

namespace platform {
class Bundle;
class Menu;
class PreferencesWindowController;
}

namespace ampora {

// The main application's delegate. At launch it terminates stray helpers, registers the value
// transformers and the panes' interface classes, installs the application's menu and shows the
// preferences window (General and Notifications panes); closing the window quits.
//
//     auto appDelegate = AppDelegate::create();
//     platform::Application::shared()->setDelegate(appDelegate);
//     platform::Application::shared()->run();
//
// The application's menu, from the interface file "MainMenu", holds Close (Command-W: closes the
// key window), Quit (Command-Q) and Delete (Backspace: "delete:" along the responder chain, the
// Notifications table's entry).
//
// Key-value coding: "preferencesCenter". Main thread only.
class AppDelegate : public platform::Object, public platform::ApplicationDelegate, public platform::ActionTarget,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    // What terminates helpers: terminateRunningHelpers unless a test records the calls instead.
    using HelperTerminator = std::function<void(bool onlyStray)>;

    // `preferencesCenter`: the shared suite's centre, `mainBundle` (the panes' interface files and
    // settings): the process's main bundle, unless a test gives others.
    static std::shared_ptr<AppDelegate> create(std::shared_ptr<PreferencesCenter> preferencesCenter = nullptr,
        HelperTerminator terminator = nullptr, std::shared_ptr<const platform::Bundle> mainBundle = nullptr);
    ~AppDelegate() override;

    const std::shared_ptr<PreferencesCenter>& preferencesCenter() const { return m_preferencesCenter; }
    // Made on first use.
    std::shared_ptr<platform::PreferencesWindowController> paneWindowController();
    const std::shared_ptr<platform::Menu>& mainMenu() const { return m_mainMenu; }

    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }
    void applicationWillTerminate() override { }

    // terminateRunningHelpers(onlyStray), through the terminator.
    void terminateHelpers(bool onlyStray);
    // Loads the application's menu from the interface file "MainMenu" (owner: this delegate, outlet
    // "mainMenu") and installs it; launching does this. A missing or broken file stops the process.
    void installMainMenu();
    // Registers the class "AppDelegate" with the interface-class registry (launching does this).
    static void registerInterfaceClass();

    platform::AnyValue valueForKey(const std::string& key) const override;

    // Use create(); public only for std::make_shared.
    AppDelegate(std::shared_ptr<PreferencesCenter>, HelperTerminator, std::shared_ptr<const platform::Bundle> mainBundle);

private:
    const std::shared_ptr<PreferencesCenter> m_preferencesCenter;
    std::shared_ptr<platform::PreferencesWindowController> m_paneWindowController;
    const HelperTerminator m_terminator;
    const std::shared_ptr<const platform::Bundle> m_mainBundle;
    std::shared_ptr<platform::Menu> m_mainMenu;
};

}
