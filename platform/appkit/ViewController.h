#pragma once

#include "platform/appkit/Responder.h"
#include "platform/graphics/Size.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Bundle;
class View;

// Manages one view, usually loaded from an interface file named by nibName().
//
//     class GeneralPane : public ViewController {
//         std::optional<std::string> nibName() const override { return "GeneralPreferenceViewController"; }
//         void viewDidLoad() override { ViewController::viewDidLoad(); ... }
//     };
//     auto pane = std::make_shared<GeneralPane>();
//     window->setContentView(pane->view());   // loadView() on first use, then viewDidLoad()
//
// view() loads the view on first use: loadView() (which by default loads the interface file through
// the installed interface loader, with this controller as the owner, and takes the file's "view"
// outlet), then viewDidLoad(). A loadView() that leaves no view, or a nibName without an interface
// loader, is a programming error and throws std::logic_error with the reason. The controller
// follows its view in the responder chain. "representedObject" and "view" are answered and
// observable by key (willChange/didChange), for bindings through them.
//
// Main thread only (checked in debug builds).
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    // Loads `nibName` from `bundle` (none: the main bundle) with `owner` as the file's owner and
    // connects its outlets, so that owner.setView() has been called. Installed by the interface-file
    // loader; throws what the loader throws for a missing or broken file.
    using InterfaceLoader = std::function<void(ViewController& owner, const std::string& nibName, const Bundle* bundle)>;
    static void setInterfaceLoader(InterfaceLoader loader);

    ViewController();
    ~ViewController() override;

    // The interface file's name; none by default (then loadView() must be overridden).
    virtual std::optional<std::string> nibName() const { return std::nullopt; }
    // The bundle the interface file is looked up in; none: the main bundle.
    virtual const Bundle* nibBundle() const { return nullptr; }

    std::shared_ptr<View> view();
    void setView(std::shared_ptr<View> view);
    bool isViewLoaded() const { return m_view != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear() { }
    virtual void viewDidAppear() { }
    virtual void viewWillDisappear() { }
    virtual void viewDidLayout() { }

    Size preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(Size size);

    std::shared_ptr<Object> representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<Object> object);

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    AnyValue valueForKey(const std::string& key) const override;

private:
    std::shared_ptr<View> m_view;
    Size m_preferredContentSize;
    std::shared_ptr<Object> m_representedObject;
    std::string m_title;
};

} // namespace platform
