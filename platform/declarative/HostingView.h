#pragma once

#include "platform/appkit/View.h"
#include "platform/base/Subscription.h"
#include "platform/declarative/Environment.h"
#include "platform/declarative/ObservableObject.h"
#include "platform/declarative/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::declarative {

// An appkit view whose content is a declarative view tree. The tree is made by `body` each time
// the view draws or is measured, so it always shows the observed objects as they are now. When an
// observed object announces a change, the view asks to be drawn again (on the main run loop, after
// the change is made) and its intrinsic size is invalidated. The intrinsic size is the tree's
// ideal size (measured without an offer); the tree is drawn laid out in the view's bounds.
//
//     auto hosting = HostingView::create(MenuBarDeviceView(observer));   // any type with body(),
//     hosting->setFrameSize(hosting->intrinsicContentSize());            // and observedObjects()
//                                                                        // when it observes any
//
// The environment is the one set, else a default one in the desktop's current colour scheme.
// Main thread only (checked in debug builds); the view keeps the observed objects alive.
class HostingView final : public platform::View {
public:
    using Body = std::function<declarative::View()>;

    HostingView(Body body, std::vector<std::shared_ptr<ObservableObject>> observedObjects);

    template<typename RootView>
        requires requires(const RootView& root) { root.body(); }
    static std::shared_ptr<HostingView> create(RootView rootView)
    {
        std::vector<std::shared_ptr<ObservableObject>> observed;
        if constexpr (requires { rootView.observedObjects(); })
            observed = rootView.observedObjects();
        return std::make_shared<HostingView>([rootView = std::move(rootView)] { return rootView.body(); }, std::move(observed));
    }
    static std::shared_ptr<HostingView> create(Body body, std::vector<std::shared_ptr<ObservableObject>> observedObjects = {})
    {
        return std::make_shared<HostingView>(std::move(body), std::move(observedObjects));
    }

    std::string className() const override { return "HostingView"; }

    Environment environment() const;
    void setEnvironment(std::optional<Environment> environment);

    // The current tree.
    declarative::View rootView() const { return m_body(); }

    Size intrinsicContentSize() const override;
    void draw(GraphicsContext& context) override;

private:
    Body m_body;
    std::vector<std::shared_ptr<ObservableObject>> m_observedObjects;
    std::vector<Subscription> m_subscriptions;
    std::optional<Environment> m_environment;
};

} // namespace platform::declarative
