/*
 * Carries out a widget extension's command line: it either writes one entry to a PNG file and
 * ends, or hosts the widget for as long as the application runs. Rendering takes its window and
 * its choice of entry from WidgetHost, so the file and the desktop show the same thing. The placed
 * families travel through the settings: --place writes them, and hosting then reads them back, in
 * that run as in later ones.
 */
#include "platform/widgetkit/WidgetMain.h"

#include "platform/appkit/Application.h"
#include "platform/appkit/DesktopColorScheme.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Appearance.h"
#include "platform/graphics/Screen.h"
#include "platform/widgetkit/WidgetHost.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace platform {

namespace {

const char* const usage = "usage: %s [--place FAMILY...] | [--render FAMILY FILE.png]   (FAMILY: small, medium or large)\n";

std::shared_ptr<UserDefaults> extensionSettings()
{
    auto identifier = Bundle::main()->bundleIdentifier();
    // Without a bundle identifier there is no suite to open, and run() then hosts small without
    // reading or storing anything.
    return identifier ? UserDefaults::createWithSuiteName(*identifier) : nullptr;
}

std::optional<std::vector<WidgetFamily>> parseFamilies(int first, int argc, char** argv)
{
    std::vector<WidgetFamily> families;
    for (int index = first; index < argc; ++index) {
        auto family = WidgetFamilies::fromName(argv[index]);
        // One unknown name rejects the whole list. No names at all give an empty list instead,
        // which run() refuses itself.
        if (!family)
            return std::nullopt;
        families.push_back(*family);
    }
    return families;
}

// Runs the provider on a queue of its own and blocks the caller until it answers, with no time
// limit. The closures refer to this function's locals, which stay alive because it does not return
// before the answer.
WidgetTimeline waitForTimeline(const WidgetConfiguration& configuration, const TimelineProviderContext& context)
{
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<WidgetTimeline> timeline;
    auto queue = DispatchQueue::create(configuration.kind + ".widget-render-queue");
    queue->async([&] {
        configuration.timeline(context, [&](WidgetTimeline answer) {
            std::lock_guard lock(mutex);
            timeline = std::move(answer);
            // Notified with the mutex held: the waiter cannot leave wait(), and so destroy the
            // condition variable, until this call is over.
            answered.notify_one();
        });
    });
    std::unique_lock lock(mutex);
    // The condition covers an answer that came before the wait began, as well as spurious
    // wake-ups.
    answered.wait(lock, [&] { return timeline.has_value(); });
    return std::move(*timeline);
}

int render(const WidgetConfiguration& configuration, WidgetFamily family, const std::string& path)
{
    auto png = WidgetMain::renderPNG(configuration, family);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closed before the check, because buffered bytes may reach the disk only now. A failed open
    // or write also leaves the stream in a failed state, so one test covers all three.
    file.close();
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

std::vector<WidgetFamily> WidgetMain::placedFamilies(const UserDefaults& settings, const std::vector<WidgetFamily>& supported)
{
    std::vector<WidgetFamily> families;
    auto stored = settings.objectForKey(placedFamiliesKey);
    if (const Value::Array* items = stored ? stored->arrayValue() : nullptr) {
        for (const auto& item : *items) {
            // Entries that are not strings, name no family, are unsupported or repeat an earlier
            // one are skipped. With small and medium supported, a stored medium, large, small,
            // medium gives medium, small.
            auto family = item.stringValue() ? WidgetFamilies::fromName(*item.stringValue()) : std::nullopt;
            if (family && std::ranges::count(supported, *family) && !std::ranges::count(families, *family))
                families.push_back(*family);
        }
    }
    if (families.empty())
        families.push_back(WidgetFamily::systemSmall);
    return families;
}

void WidgetMain::setPlacedFamilies(UserDefaults& settings, const std::vector<WidgetFamily>& families)
{
    Value::Array names;
    for (auto family : families)
        names.push_back(std::string(WidgetFamilies::name(family)));
    settings.setObject(names, placedFamiliesKey);
    settings.synchronize();
}

std::vector<std::uint8_t> WidgetMain::renderPNG(const WidgetConfiguration& configuration, WidgetFamily family)
{
    auto timeline = waitForTimeline(configuration, { family, WidgetFamilies::size(family), true });
    // An empty timeline keeps this empty view, so the result is still an image of the family's
    // window; index 0 would be out of range there.
    std::function<declarative::View()> content = [] { return declarative::View(); };
    if (!timeline.entries.empty())
        content = timeline.entries[WidgetHost::currentEntryIndex(timeline, Clock::now())].view;
    auto offscreen = std::make_shared<OffscreenWindowSystem>(Screen::mainBackingScaleFactor().value_or(1.0));
    auto window = WidgetHost::makeWindow(family, content, offscreen);
    auto png = window->renderBitmap().pngData();
    window->close();
    return png;
}

int WidgetMain::run(const Widget& widget, int argc, char** argv)
{
    const WidgetConfiguration configuration = widget.body();
    const std::string arguments = argc > 1 ? argv[1] : "";
    // A missing argument gives no family, so a bare --render is refused and argv is not read past
    // its end.
    auto familyArgument = [&](int index) { return index < argc ? WidgetFamilies::fromName(argv[index]) : std::nullopt; };
    auto isSupported = [&](WidgetFamily family) { return std::ranges::count(configuration.supportedFamilies, family) > 0; };

    if (arguments == "--render") {
        auto family = familyArgument(2);
        // Exactly four arguments: the program, --render, the family and the file.
        if (argc != 4 || !family || !isSupported(*family)) {
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
        // This path returns before the application runs, so the colour scheme has to be read here
        // for the entry to match the desktop.
        if (auto scheme = DesktopColorScheme::read())
            Appearance::setDesktopColorScheme(*scheme);
        return render(configuration, *family, argv[3]);
    }

    auto settings = extensionSettings();
    if (arguments == "--place") {
        auto families = parseFamilies(2, argc, argv);
        // Checked before anything is stored, so a bad list leaves the earlier placement as it was.
        if (!families || families->empty() || !std::ranges::all_of(*families, isSupported)) {
            std::fprintf(stderr, usage, argv[0]);
            return 2;
        }
        if (settings)
            setPlacedFamilies(*settings, *families);
    } else if (argc > 1) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }

    // Read back from the settings even right after --place, which also drops repeats: small small
    // hosts one small widget.
    auto families = settings ? placedFamilies(*settings, configuration.supportedFamilies) : std::vector { WidgetFamily::systemSmall };
    // Made once the application runs, which reads the desktop's colour scheme first; kept for the
    // process's life.
    std::shared_ptr<WidgetHost> host;
    // `host` is captured by reference and outlives the block because run() stays in the
    // application's run loop below; the rest is copied.
    DispatchQueue::main()->async([&host, configuration, families] {
        host = WidgetHost::create(configuration, families);
        host->start();
    });
    Application::shared()->run();
    return 0;
}

} // namespace platform
