/*
 * Hosts a widget's view controller in a panel at the upper right of the primary screen, and
 * supplies the main function of a process that does so. The controller is made from the class name
 * in the bundle, must also provide the widget interface, and has its view placed in a container
 * larger by the margins. From then on a change of the view's frame refits the panel, while show
 * and a repeating timer ask the widget to update. Given a render path, the same host draws one
 * image to a file and the application is not run.
 */
#include "platform/today/TodayHost.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/ApplicationDelegate.h"
#include "platform/appkit/DesktopColorScheme.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/View.h"
#include "platform/appkit/ViewController.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowSystem.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/foundation/Bundle.h"
#include "platform/today/WidgetProviding.h"

#include <cstdio>
#include <fstream>

namespace platform {

namespace {

// Shows the panel once the application has launched; the process ends when it is closed.
class HostApplicationDelegate final : public ApplicationDelegate {
public:
    explicit HostApplicationDelegate(std::shared_ptr<TodayHost> host)
        : m_host(std::move(host))
    {
    }

    void applicationDidFinishLaunching() override { m_host->show(); }
    bool applicationShouldTerminateAfterLastWindowClosed() override { return true; }

private:
    std::shared_ptr<TodayHost> m_host;
};

// Empty when the extension entry, the class key or its string is absent; extensionMain then prints
// `none` as the class.
std::optional<std::string> principalClassName(const Bundle& bundle)
{
    const Value* extension = bundle.objectForInfoDictionaryKey("NSExtension");
    const Value* name = extension ? extension->find("NSExtensionPrincipalClass") : nullptr;
    if (!name || !name->stringValue())
        return std::nullopt;
    return *name->stringValue();
}

// Null for a name that is not registered or cannot be made, and also for a class whose object is
// not a ViewController.
std::shared_ptr<ViewController> makePrincipal(const std::string& className)
{
    auto description = InterfaceClassRegistry::shared().classNamed(className);
    if (!description || !description->make)
        return nullptr;
    return std::dynamic_pointer_cast<ViewController>(description->make());
}

} // namespace

std::shared_ptr<TodayHost> TodayHost::create(std::shared_ptr<ViewController> principal, std::shared_ptr<WindowSystem> windowSystem)
{
    // The interface is looked up on the controller object itself, so the reference passed on stays
    // valid for as long as m_principal owns the controller.
    auto* provider = dynamic_cast<WidgetProviding*>(principal.get());
    if (!provider)
        return nullptr;
    return std::shared_ptr<TodayHost>(new TodayHost(std::move(principal), *provider, std::move(windowSystem)));
}

TodayHost::TodayHost(std::shared_ptr<ViewController> principal, WidgetProviding& provider, std::shared_ptr<WindowSystem> windowSystem)
    : m_principal(std::move(principal))
    , m_provider(provider)
    , m_container(std::make_shared<View>())
    , m_margins(provider.widgetMarginInsets(proposedMarginInsets))
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto widget = m_principal->view();
    m_container->addSubview(widget);
    m_window = Window::create(WindowKind::statusPanel, {}, std::move(windowSystem));
    m_window->setContentView(m_container);
    m_frameObservation = widget->addObserver("frame", [this](const std::string&) { fitWindowToWidget(); });
    // The first fit cannot wait for a change of the frame, which may never come.
    fitWindowToWidget();
}

TodayHost::~TodayHost()
{
    if (m_updateTimer)
        m_updateTimer->invalidate();
    m_window->close();
}

void TodayHost::show()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    m_window->makeKeyAndOrderFront();
    // Asked for right away, so that the first content does not depend on the timer.
    requestUpdate();
    // A second show without a hide between them would otherwise leave two timers asking for
    // updates.
    if (m_updateTimer)
        m_updateTimer->invalidate();
    // The timer's block holds the host weakly, so a repeating timer does not keep it alive.
    std::weak_ptr<TodayHost> weakThis = weak_from_this();
    m_updateTimer = RunLoopTimer::scheduledTimer(updateInterval, true, [weakThis](RunLoopTimer&) {
        if (auto host = weakThis.lock())
            host->requestUpdate();
    });
}

// Hiding also ends the periodic updates; show starts a new timer and asks for an update at once.
void TodayHost::hide()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (m_updateTimer)
        m_updateTimer->invalidate();
    m_updateTimer = nullptr;
    m_window->orderOut();
}

void TodayHost::requestUpdate(std::function<void(UpdateResult)> completion)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    std::weak_ptr<TodayHost> weakThis = weak_from_this();
    // The widget may answer later, even after the host is gone: the result is then not stored, but
    // the completion still runs.
    m_provider.widgetPerformUpdate([weakThis, completion = std::move(completion)](UpdateResult result) {
        if (auto host = weakThis.lock())
            host->m_lastUpdateResult = result;
        if (completion)
            completion(result);
    });
}

bool TodayHost::renderToFile(const std::string& path)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    bool answered = false;
    requestUpdate([&answered](UpdateResult) {
        answered = true;
        RunLoop::main().stop();
    });
    // The widget may answer within requestUpdate itself. The loop is then not entered, because the
    // stop meant to end it has already been called.
    if (!answered)
        RunLoop::main().run();
    auto png = m_window->renderBitmap().pngData();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closed before the check, so that an error in writing out the last buffered bytes is also
    // reported.
    file.close();
    return file.good();
}

void TodayHost::fitWindowToWidget()
{
    auto widget = m_principal->view();
    // Only the size is the widget's to choose; its origin is replaced by the left and bottom
    // margins.
    const Size size = widget->frame().size;
    widget->setFrameOrigin({ m_margins.left, m_margins.bottom });
    // For example, a 300 x 100 widget with margins of 20 left, 10 right, 5 top and 15 bottom needs
    // a panel of 330 x 120.
    const Size panel { size.width + m_margins.left + m_margins.right, size.height + m_margins.top + m_margins.bottom };
    const Rect screen = m_window->windowSystem().primaryScreenFrame();
    // The upper right corner stays fixed: a widget that grows 10 points wider moves the panel's x
    // 10 points to the left.
    m_window->setFrame({ screen.maxX() - screenMargin - panel.width, screen.maxY() - screenMargin - panel.height, panel.width, panel.height });
}

int TodayHost::extensionMain(int argc, char** argv)
{
    std::optional<std::string> renderPath;
    for (int index = 1; index < argc; ++index) {
        // `--render` as the last argument has no file to take and ends in the usage message with
        // status 2. When it is given twice, the later path wins.
        if (std::string(argv[index]) == "--render" && index + 1 < argc) {
            renderPath = argv[++index];
            continue;
        }
        std::fprintf(stderr, "usage: %s [--render FILE.png]\n", argv[0]);
        return 2;
    }
    auto bundle = Bundle::main();
    auto className = principalClassName(*bundle);
    auto principal = className ? makePrincipal(*className) : nullptr;
    // Rendering brings an offscreen window system; otherwise a null one goes through to
    // Window::create.
    auto host = principal ? create(principal, renderPath ? std::make_shared<OffscreenWindowSystem>() : nullptr) : nullptr;
    if (!host) {
        std::fprintf(stderr, "fatal: the bundle %s names no view controller class that provides a widget (NSExtension / NSExtensionPrincipalClass: %s)\n",
            bundle->bundlePath().c_str(), className.value_or("none").c_str());
        return 1;
    }
    if (renderPath) {
        // Set before the drawing, so that the image can follow the desktop's scheme; when none can
        // be read, the appearance is left as it is.
        if (auto scheme = DesktopColorScheme::read())
            Appearance::setDesktopColorScheme(*scheme);
        if (host->renderToFile(*renderPath))
            return 0;
        std::fprintf(stderr, "cannot write %s\n", renderPath->c_str());
        return 1;
    }
    auto application = Application::shared();
    auto delegate = std::make_shared<HostApplicationDelegate>(host);
    application->setDelegate(delegate);
    application->run();
    return 0;
}

} // namespace platform
