/*
 * Checks modal alerts against an offscreen window system, which the fixture puts in place of the
 * shared one. Each input is queued on the main run loop before runModal() is called, because that
 * call blocks and serves the queue itself. The last test replaces the whole modal run with a
 * handler.
 */
#include "platform/appkit/Alert.h"

#include "platform/appkit/Button.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/RunLoop.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// No mock time here: runModal serves the real main run loop until a button is pressed.
class AlertTests : public ::testing::Test {
protected:
    // Declared before the override, so it is destroyed after the override has ended.
    std::shared_ptr<OffscreenWindowSystem> offscreen = std::make_shared<OffscreenWindowSystem>();
    ScopedOverride<std::shared_ptr<WindowSystem>> chosen { WindowSystem::sharedOverride(), offscreen };
};

TEST_F(AlertTests, RunsModallyUntilAButtonIsPressedAndAnswersWhich)
{
    Alert alert;
    alert.setMessageText("Warning: cannot communicate with helper app.");
    alert.setInformativeText("The helper did not answer.");
    alert.addButtonWithTitle("OK");
    alert.addButtonWithTitle("Quit");
    // Runs inside runModal(), once the dialog is on screen; queued after that call it would never
    // be reached.
    RunLoop::main().perform([&] {
        Window& dialog = *offscreen->visibleWindows().front();
        EXPECT_EQ(dialog.kind(), WindowKind::modalDialog);
        // Index 1 is the second button, hence the expected answer 1000 + 1.
        offscreen->click(dialog, alert.buttons()[1]->frame().center());
    });
    EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn + 1);
    EXPECT_TRUE(offscreen->visibleWindows().empty());

    Alert defaulted;
    defaulted.setMessageText("Done");
    RunLoop::main().perform([&] { offscreen->pressKey(*offscreen->visibleWindows().front(), "\r", SpecialKey::returnKey); });
    EXPECT_EQ(defaulted.runModal(), Alert::firstButtonReturn);
    // No button was added here, so the single one comes from laying out the window.
    ASSERT_EQ(defaulted.buttons().size(), 1u);
    EXPECT_EQ(defaulted.buttons()[0]->title(), "OK");

    // Closed by the window manager: the loop ends too.
    Alert closed;
    closed.addButtonWithTitle("OK");
    closed.addButtonWithTitle("Cancel");
    RunLoop::main().perform([&] { offscreen->visibleWindows().front()->performClose(); });
    EXPECT_EQ(closed.runModal(), Alert::firstButtonReturn);
}

TEST_F(AlertTests, ATestCanAnswerInsteadOfAPerson)
{
    std::string shown;
    ScopedOverride answer(Alert::runModalOverride(), Alert::ModalHandler([&](Alert& alert) {
        shown = alert.messageText();
        return Alert::firstButtonReturn;
    }));
    // Nothing is queued to press a button, so the test ends only if runModal() returns the
    // handler's answer without serving the loop.
    Alert alert;
    alert.setMessageText("Warning: cannot communicate with helper app.");
    EXPECT_EQ(alert.runModal(), Alert::firstButtonReturn);
    EXPECT_EQ(shown, "Warning: cannot communicate with helper app.");
}

} // namespace
} // namespace platform
