/*
 * Lays out an alert dialog and serves the main run loop until the dialog is answered. The window
 * is built on demand from the texts and buttons set so far. A helper object, both action target of
 * the buttons and delegate of the window, turns a press or a close into a response, and runModal()
 * loops until that response is there. Texts and buttons therefore have to be set before window()
 * or runModal() is called.
 */
#include "platform/appkit/Alert.h"

#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/WindowDelegate.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double dialogWidth = 380;
constexpr double padding = 20;
constexpr double buttonGap = 12;
constexpr double minimumButtonWidth = 80;

} // namespace

// Ends the modal run when a button is pressed or the dialog is closed some other way (the window
// manager's close button answers as the first button).
class Alert::ButtonTarget : public ActionTarget, public WindowDelegate {
public:
    explicit ButtonTarget(Alert& alert)
        : m_alert(alert)
    {
        addActionMethod("alertButtonPressed:", [this](Object* sender) {
            auto& buttons = m_alert.m_buttons;
            // The button is found by identity and its position gives the answer: the third button
            // has index 2 and answers 1000 + 2 = 1002.
            auto found = std::find_if(buttons.begin(), buttons.end(), [sender](const auto& button) { return button.get() == sender; });
            if (found != buttons.end())
                answer(firstButtonReturn + (found - buttons.begin()));
        });
    }

    void windowWillClose(Window&) override { answer(firstButtonReturn); }

private:
    void answer(ModalResponse response)
    {
        // Only the first answer of a running dialog counts. A close made by runModal() itself or
        // by the destructor must not stop the main run loop, which the application may be serving.
        if (!m_alert.m_isRunningModal || m_alert.m_response)
            return;
        m_alert.m_response = response;
        RunLoop::main().stop();
    }

    Alert& m_alert;
};

OverrideSlot<Alert::ModalHandler>& Alert::runModalOverride()
{
    static OverrideSlot<ModalHandler> slot;
    return slot;
}

Alert::Alert()
    : m_target(std::make_shared<ButtonTarget>(*this))
{
    PLATFORM_ASSERT_MAIN_THREAD();
}

Alert::~Alert()
{
    if (m_window)
        m_window->close();
}

std::shared_ptr<Button> Alert::addButtonWithTitle(std::string title)
{
    auto button = Button::push(std::move(title), m_target, "alertButtonPressed:");
    // Asked before the push_back below, so that only the first button becomes the default one.
    button->setDefaultButton(m_buttons.empty());
    m_buttons.push_back(button);
    return button;
}

std::shared_ptr<Window> Alert::window()
{
    if (!m_window)
        buildWindow();
    return m_window;
}

void Alert::buildWindow()
{
    if (m_buttons.empty())
        addButtonWithTitle("OK");
    const double textWidth = dialogWidth - 2 * padding;
    auto message = TextField::wrappingLabelWithString(m_messageText);
    message->setFont(Font::boldSystemFont(Font::systemFontSize()));
    message->setPreferredMaxLayoutWidth(textWidth);
    auto informative = TextField::wrappingLabelWithString(m_informativeText);
    informative->setFont(Font::systemFont(Font::smallSystemFontSize()));
    informative->setPreferredMaxLayoutWidth(textWidth);
    const double messageHeight = message->intrinsicContentSize().height;
    const double informativeHeight = m_informativeText.empty() ? 0 : informative->intrinsicContentSize().height;
    const double buttonHeight = 24;
    // A message 16 high and an informative text 28 high give 20 + 16 + (6 + 28) + 20 + 24 + 20 =
    // 134.
    const double height = std::ceil(padding + messageHeight + (informativeHeight > 0 ? 6 + informativeHeight : 0) + padding + buttonHeight + padding);

    m_window = Window::create(WindowKind::modalDialog, { 0, 0, dialogWidth, height });
    m_window->setDelegate(m_target);
    auto content = m_window->contentView();
    // Frames are placed downwards with y growing upwards. At height 134 the message starts at 98
    // and the informative text at 64, which leaves 20 above the buttons' top edge at 44.
    double top = height - padding;
    message->setFrame({ padding, top - messageHeight, textWidth, messageHeight });
    content->addSubview(message);
    top -= messageHeight + 6;
    if (informativeHeight > 0) {
        informative->setFrame({ padding, top - informativeHeight, textWidth, informativeHeight });
        content->addSubview(informative);
    }
    // The first button at the right, the others to its left.
    double right = dialogWidth - padding;
    // At the minimum width the first button starts at 360 - 80 = 280 and the second at 280 - 12 -
    // 80 = 188.
    for (auto& button : m_buttons) {
        double width = std::max(minimumButtonWidth, button->intrinsicContentSize().width);
        button->setFrame({ right - width, padding, width, buttonHeight });
        content->addSubview(button);
        right -= width + buttonGap;
    }
    m_window->center();
}

Alert::ModalResponse Alert::runModal()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto dialog = window();
    if (auto handler = runModalOverride().get())
        return handler(*this);
    m_response.reset();
    m_isRunningModal = true;
    dialog->makeKeyAndOrderFront();
    // The loop may also be stopped by other code, so run() returning is not enough: only a
    // response ends the wait.
    while (!m_response)
        RunLoop::main().run();
    m_isRunningModal = false;
    dialog->close();
    // The next run builds a new window from the texts and buttons as they are then.
    m_window.reset();
    return *m_response;
}

} // namespace platform
