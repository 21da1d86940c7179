#pragma once

#include "app/preferences/GeneralPreferenceViewController.h"
#include "app/preferences/NotificationsPreferenceViewController.h"
#include "app/transformers/FullSoftwareVersionValueTransformer.h"
#include "app/transformers/RegisterValueTransformers.h"
#include "framework/preferences/PreferencesCenter.h"
#include "framework/preferences/SuiteDefaults.h"
#include "platform/appkit/Alert.h"
#include "platform/appkit/OffscreenWindowTest.h"
#include "platform/appkit/View.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testsupport/GoldenImage.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ampora {

// For the main application's tests (header only): a private home and runtime folder (no helper
// runs there), an application bundle "Ampora Tests.app" whose resources are the application's
// interface files (version 1.2, build 123, shown by the version transformer; its identifier is not the application's, so the panes'
// clients connect by name and register no login item), the shared settings' centre, the
// transformers and pane classes registered, alerts recorded instead of run, on the offscreen
// window system and mock time.
class PreferencesPaneTest : public platform::OffscreenWindowTest {
protected:
    PreferencesPaneTest()
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_folder.path() / "home");
        fs::create_directories(m_folder.path() / "run");
        fs::permissions(m_folder.path() / "run", fs::perms::owner_all);
        const fs::path contents = m_folder.path() / "Ampora Tests.app" / "Contents";
        fs::create_directories(contents);
        fs::create_directory_symlink(platform::GoldenImage::sourcePath("app/Resources"), contents / "Resources");
        platform::writePlistFile((contents / "Info.plist").string(),
            platform::Value(platform::Value::Dictionary {
                { "CFBundleIdentifier", "app.ampora.Ampora.Tests" },
                { "CFBundleShortVersionString", "1.2" },
                { "CFBundleVersion", "123" },
                { "AmporaFeedbackAddress", "feedback@example.org" },
                { "AmporaHomePageURL", "https://example.org/" },
                { "AmporaHelpPageURL", "https://example.org/help/" },
            }),
            platform::PlistFormat::xml);
        bundle = platform::Bundle::atPath((m_folder.path() / "Ampora Tests.app").string());
        registerValueTransformers();
        // The version shown is this bundle's, not the test program's.
        platform::ValueTransformer::setValueTransformer(std::make_shared<FullSoftwareVersionValueTransformer>(bundle), "FullSoftwareVersionValueTransformer");
        GeneralPreferenceViewController::registerInterfaceClass();
        NotificationsPreferenceViewController::registerInterfaceClass();
    }

    // Stored entries as the helper's merge writes them: identifier, name, notifications on, visible, 20 %.
    void storeEntries(const std::vector<std::pair<std::string, std::string>>& devices)
    {
        PreferenceEntryList entries;
        uint64_t sortOrder = 0;
        for (const auto& [identifier, name] : devices)
            entries.push_back(std::make_shared<PreferenceEntry>(identifier, name, true, true, 20.0, sortOrder++));
        center->setDevicePreferenceEntries(entries);
    }

    // A window showing the pane's view at its preferred size, drawn once.
    std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::ViewController>& pane)
    {
        auto window = platform::Window::windowWithContentViewController(pane);
        window->makeKeyAndOrderFront();
        environment.runUntilIdle();
        window->displayIfNeeded();
        environment.runUntilIdle();
        return window;
    }

    // The centre of a view in its window's content coordinates.
    static platform::Point centerOf(const platform::View& view)
    {
        return view.convertRectToView(view.bounds(), nullptr).center();
    }

    struct ShownAlert {
        std::string messageText;
        std::string informativeText;
    };
    std::vector<ShownAlert> alerts;

private:
    platform::TemporaryDirectory m_folder;
    platform::ScopedEnvironmentVariable m_home { "HOME", (m_folder.path() / "home").string() };
    platform::ScopedEnvironmentVariable m_runtime { "XDG_RUNTIME_DIR", (m_folder.path() / "run").string() };
    platform::ScopedOverride<platform::Alert::ModalHandler> m_alerts { platform::Alert::runModalOverride(), [this](platform::Alert& alert) {
        alerts.push_back({ alert.messageText(), alert.informativeText() });
        return platform::Alert::firstButtonReturn;
    } };

protected:
    std::shared_ptr<platform::Bundle> bundle;
    std::shared_ptr<PreferencesCenter> center = PreferencesCenter::create(SuiteDefaults::suiteDefaults(), SuiteDefaults::suiteDefaultsPlistURL());
};

}
