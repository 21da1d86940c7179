#include "platform/appkit/Alert.h"

#include "platform/appkit/ActionTarget.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/Window.h"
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

class Alert::ButtonTarget : public ActionTarget {
public:
    explicit ButtonTarget(Alert& alert)
    {
        addActionMethod("alertButtonPressed:", [&alert](Object* sender) {
            auto& buttons = alert.m_buttons;
            auto found = std::find_if(buttons.begin(), buttons.end(), [sender](const auto& button) { return button.get() == sender; });
            if (found == buttons.end())
                return;
            alert.m_response = firstButtonReturn + (found - buttons.begin());
            RunLoop::main().stop();
        });
    }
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
    const double height = std::ceil(padding + messageHeight + (informativeHeight > 0 ? 6 + informativeHeight : 0) + padding + buttonHeight + padding);

    m_window = Window::create(WindowKind::modalDialog, { 0, 0, dialogWidth, height });
    auto content = m_window->contentView();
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
    dialog->makeKeyAndOrderFront();
    while (!m_response && dialog->isVisible())
        RunLoop::main().run();
    dialog->close();
    m_window.reset();
    return m_response.value_or(firstButtonReturn);
}

} // namespace platform
