#pragma once

#include "platform/base/ScopedOverride.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Button;
class Window;

// A modal alert: a message, an informative text and buttons (an "OK" default button when none was
// added). runModal() shows it in a modal dialog window and serves the main run loop until a button
// is pressed, then closes the window and answers which: firstButtonReturn for the first button,
// firstButtonReturn + 1 for the second, ... Return presses the first (default) button; a dialog
// closed otherwise (by the window manager) answers firstButtonReturn.
//
//     Alert alert;
//     alert.setMessageText("Warning: cannot communicate with helper app.");
//     alert.runModal();
//
// A test answers alerts instead of a person with runModalOverride: the function is called with the
// alert (its window already laid out, see window()) and its answer is returned at once.
//
// Main thread only (checked in debug builds).
class Alert {
public:
    using ModalResponse = long;
    static constexpr ModalResponse firstButtonReturn = 1000;

    using ModalHandler = std::function<ModalResponse(Alert&)>;
    static OverrideSlot<ModalHandler>& runModalOverride();

    Alert();
    ~Alert();

    const std::string& messageText() const { return m_messageText; }
    void setMessageText(std::string text) { m_messageText = std::move(text); }
    const std::string& informativeText() const { return m_informativeText; }
    void setInformativeText(std::string text) { m_informativeText = std::move(text); }
    std::shared_ptr<Button> addButtonWithTitle(std::string title);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }

    ModalResponse runModal();
    // The dialog, made (and laid out) on first use.
    std::shared_ptr<Window> window();

private:
    class ButtonTarget;
    void buildWindow();

    std::string m_messageText;
    std::string m_informativeText;
    std::vector<std::shared_ptr<Button>> m_buttons;
    std::shared_ptr<Window> m_window;
    std::shared_ptr<ButtonTarget> m_target;
    std::optional<ModalResponse> m_response;
    bool m_isRunningModal = false;
};

} // namespace platform
