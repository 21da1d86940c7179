/*
 * Forwards each unhandled event one step along the responder chain, through identical methods
 * stamped out by a macro. An event that reaches the end of the chain is dropped.
 */
#include "platform/appkit/Responder.h"

namespace platform {

#define PASS_ON(member)                      \
    void Responder::member(const Event& event) \
    {                                        \
        if (m_nextResponder)                 \
            m_nextResponder->member(event);  \
    }

PASS_ON(mouseDown)
PASS_ON(mouseDragged)
PASS_ON(mouseUp)
PASS_ON(mouseMoved)
PASS_ON(rightMouseDown)
PASS_ON(rightMouseUp)
PASS_ON(scrollWheel)
PASS_ON(keyDown)
PASS_ON(keyUp)
PASS_ON(flagsChanged)

#undef PASS_ON

ActionTarget* Responder::targetForAction(const std::string& selector)
{
    // Starts at this responder itself, so the nearest one with the method wins.
    for (Responder* responder = this; responder; responder = responder->m_nextResponder) {
        if (responder->respondsToSelector(selector))
            return responder;
    }
    return nullptr;
}

} // namespace platform
