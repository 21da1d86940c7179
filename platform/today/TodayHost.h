#pragma once

#include "platform/base/Subscription.h"
#include "platform/dispatch/Clock.h"
#include "platform/today/EdgeInsets.h"
#include "platform/today/UpdateResult.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class RunLoopTimer;
class View;
class ViewController;
class Window;
class WindowSystem;
class WidgetProviding;

// Shows a Today extension's principal view controller, inside the extension's own process (this
// platform has no notification centre to host it).
//
//     int main(int argc, char** argv) { registerClasses(); return TodayHost::extensionMain(argc, argv); }
//
// extensionMain (the program's whole main) makes the principal view controller named by the bundle's Info.plist
// (NSExtension / NSExtensionPrincipalClass, a class registered with InterfaceClassRegistry), which
// loads its interface file, and then either
// - shows it in a panel near the status area (the top right corner of the primary screen:
//   undecorated, above other windows, on every workspace, not in the task bar), asks the widget to
//   update when the panel is shown and every 60 s while it is shown, and runs the application
//   until the panel is closed; or, with `--render FILE.png`,
// - draws offscreen whatever the display: asks the widget to update once, waits for its answer,
//   writes the panel's pixels to FILE.png and ends (exit status 0, or 1 when the file cannot be
//   written), for machines without a display.
// A bundle that names no registered view controller class adopting WidgetProviding, or other
// arguments, end it with a message on standard error and exit status 1 (2 for the arguments).
//
// The widget's view sits inside the panel at the margins widgetMarginInsets answers for the
// proposed ones; the panel keeps the widget's width and follows its height.
//
// Main thread only (checked in debug builds).
class TodayHost : public std::enable_shared_from_this<TodayHost> {
public:
    static constexpr Duration updateInterval = std::chrono::seconds(60);
    static constexpr EdgeInsets proposedMarginInsets { 16, 16, 16, 16 };
    // How far the panel keeps from the primary screen's top and right edges.
    static constexpr double screenMargin = 8;

    // `principal` must adopt WidgetProviding; nullptr otherwise. The panel is shown by
    // `windowSystem` (none: the process's).
    static std::shared_ptr<TodayHost> create(std::shared_ptr<ViewController> principal, std::shared_ptr<WindowSystem> windowSystem = nullptr);
    ~TodayHost();

    static int extensionMain(int argc, char** argv);

    // Orders the panel front and asks for an update; then every updateInterval while shown.
    void show();
    // Orders the panel out; no further updates until it is shown again.
    void hide();
    // Asks the widget to update; `completion` (if any) hears the result, on the main thread.
    void requestUpdate(std::function<void(UpdateResult)> completion = nullptr);
    // Asks for an update, runs the main run loop until the widget answers, and writes the panel to
    // `path` as PNG. False when the file cannot be written.
    bool renderToFile(const std::string& path);

    Window& window() const { return *m_window; }
    // The result of the last update that was answered.
    std::optional<UpdateResult> lastUpdateResult() const { return m_lastUpdateResult; }

private:
    TodayHost(std::shared_ptr<ViewController> principal, WidgetProviding& provider, std::shared_ptr<WindowSystem> windowSystem);
    void fitWindowToWidget();

    std::shared_ptr<ViewController> m_principal;
    WidgetProviding& m_provider;
    std::shared_ptr<View> m_container;
    std::shared_ptr<Window> m_window;
    EdgeInsets m_margins;
    Subscription m_frameObservation;
    std::shared_ptr<RunLoopTimer> m_updateTimer;
    std::optional<UpdateResult> m_lastUpdateResult;
};

} // namespace platform
