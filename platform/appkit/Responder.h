#pragma once

#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/Event.h"
#include "platform/foundation/Object.h"

namespace platform {

// Something that takes part in event handling: views, windows and view controllers. Events a
// responder does not handle go to its next responder (a view's superview or its view controller,
// then the window). Actions sent with no target go along the same chain from the key window's
// first responder (Application::sendAction).
//
// Main thread only. The next responder is not owned.
class Responder : public Object, public ActionTarget {
public:
    Responder* nextResponder() const { return m_nextResponder; }
    void setNextResponder(Responder* responder) { m_nextResponder = responder; }

    virtual bool acceptsFirstResponder() const { return false; }
    virtual void becameFirstResponder() { }
    virtual void resignedFirstResponder() { }

    // Each passes the event to the next responder by default.
    virtual void mouseDown(const Event&);
    virtual void mouseDragged(const Event&);
    virtual void mouseUp(const Event&);
    virtual void mouseMoved(const Event&);
    virtual void rightMouseDown(const Event&);
    virtual void rightMouseUp(const Event&);
    virtual void scrollWheel(const Event&);
    virtual void keyDown(const Event&);
    virtual void keyUp(const Event&);
    virtual void flagsChanged(const Event&);

    // The responder of this chain (starting here) that has the action method, or none.
    ActionTarget* targetForAction(const std::string& selector);

private:
    Responder* m_nextResponder = nullptr;
};

} // namespace platform
