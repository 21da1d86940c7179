#pragma once

#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/Window.h"
#include "platform/base/ScopedOverride.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// For tests only (header only): an action target that records every action it is sent, with the
// sender and the type of the application's current event at that moment.
class ActionRecorder : public ActionTarget {
public:
    struct Call {
        std::string selector;
        Object* sender;
        std::optional<Event::Type> eventType;
    };

    explicit ActionRecorder(std::vector<std::string> selectors)
    {
        for (auto& selector : selectors) {
            addActionMethod(selector, [this, selector](Object* sender) {
                const Event* event = Application::shared()->currentEvent();
                calls.push_back({ selector, sender, event ? std::optional(event->type) : std::nullopt });
            });
        }
    }

    std::vector<Call> calls;
};

// For tests only (header only): a fixture whose windows are drawn by an offscreen window system
// at `scale`, on mock time, with the test's thread as the main thread.
//
//     class SliderTests : public OffscreenWindowTest { };
//     TEST_F(SliderTests, ...) { auto window = makeWindow({ 0, 0, 200, 40 }); offscreen->click(*window, { 10, 10 }); }
class OffscreenWindowTest : public ::testing::Test {
protected:
    explicit OffscreenWindowTest(double scale = 1.0)
        : offscreen(std::make_shared<OffscreenWindowSystem>(scale))
        , m_chosen(WindowSystem::sharedOverride(), offscreen)
    {
    }

    // A visible titled window of that content size.
    std::shared_ptr<Window> makeWindow(Rect contentRect, WindowKind kind = WindowKind::titled)
    {
        auto window = Window::create(kind, contentRect);
        window->makeKeyAndOrderFront();
        return window;
    }

    TestEnvironment environment;
    std::shared_ptr<OffscreenWindowSystem> offscreen;

private:
    ScopedOverride<std::shared_ptr<WindowSystem>> m_chosen;
};

} // namespace platform
