/*
 * Works the Notifications pane with offscreen clicks, drags and key presses and checks the stored
 * entries and the controls afterwards. Entries are stored before the pane is shown, so it opens
 * with its first row selected. An outside writer is imitated by replacing the whole list from
 * another thread and then running the queued main-thread work. The parameterised test at the end
 * renders this pane and the General pane in light and dark and compares them with committed
 * images.
 */
#include "app/AppDelegate.h"
#include "app/preferences/NotificationsPreferenceViewController.h"
#include "app/preferences/PreferencesPaneTest.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/ArrayController.h"
#include "platform/appkit/Button.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/MenuItem.h"
#include "platform/appkit/Slider.h"
#include "platform/appkit/TableView.h"
#include "platform/appkit/TextField.h"
#include "platform/graphics/Appearance.h"

#include <cmath>
#include <thread>

namespace ampora {
namespace {

using platform::Button;
using platform::Point;

class NotificationsPreferenceViewControllerTests : public PreferencesPaneTest {
protected:
    std::shared_ptr<NotificationsPreferenceViewController> pane = NotificationsPreferenceViewController::create(center, bundle);

    // Where the slider's knob is for a value, in window coordinates.
    Point knobAt(double value) const
    {
        auto& slider = *pane->slider;
        return slider.convertPointToView({ slider.knobCenterX(value), slider.bounds().center().y }, nullptr);
    }
    // In window coordinates, as the offscreen clicks expect; the row must exist.
    Point rowCenter(int row) const
    {
        return pane->tableView->convertRectToView(pane->tableView->rectOfRow(row), nullptr).center();
    }
    PreferenceEntryList entries() const { return center->devicePreferenceEntries(); }
    // What the helper does: the whole list replaced from another thread (as another process's write is reported).
    void helperWrites(const std::vector<std::pair<std::string, std::string>>& devices)
    {
        // Entries are built anew with both flags on and level 20, so changes made earlier through
        // the pane do not survive this write.
        PreferenceEntryList list;
        for (const auto& [identifier, name] : devices)
            list.push_back(std::make_shared<PreferenceEntry>(identifier, name, true, true, 20.0, 0));
        // The thread reads list by reference; joining at once keeps the list alive for as long as
        // it is used.
        std::thread([&] { SuiteDefaults::setPreferenceEntries(*SuiteDefaults::suiteDefaults(), list); }).join();
        // The pane hears of the write only through queued work, so without this the caller would
        // still see the old rows.
        environment.runUntilIdle();
    }
};

TEST_F(NotificationsPreferenceViewControllerTests, ASliderDragShowsTheLevelOnEveryEventAndStoresTheTruncatedLevelOnRelease)
{
    storeEntries({ { "mouse", "Mouse" } });
    auto window = show(pane);
    ASSERT_FALSE(pane->notificationSettingsContainerView->isHidden());
    std::vector<std::string> shown;
    // The observer runs inside the drag, at each write of the label. That is the only moment to
    // see that the label is visible and that the stored level is still 20; after the release both
    // have changed.
    auto watch = pane->currentSliderPercentage->addObserver("stringValue", [&](const std::string&) {
        shown.push_back(pane->currentSliderPercentage->stringValue());
        EXPECT_FALSE(pane->currentSliderPercentage->isHidden());
        EXPECT_EQ(entries()[0]->notificationPercentage(), 20.0);
    });

    offscreen->drag(*window, { knobAt(20), knobAt(30.4), knobAt(37.8) });
    // Fractions are dropped, not rounded: 30.4 gives 30 and 37.8 gives 37, not 38.
    EXPECT_EQ(shown, (std::vector<std::string> { "20%", "30%", "37%" }));
    EXPECT_TRUE(pane->currentSliderPercentage->isHidden());
    // The release at 37.8 stores 37.0, the one write of the drag.
    EXPECT_EQ(entries()[0]->notificationPercentage(), 37.0);
}

TEST_F(NotificationsPreferenceViewControllerTests, AnEmptyListSelectsNothingAndHidesTheSettings)
{
    // viewDidLoad() asks for row 0 even here; as no such row exists, the selection stays at -1.
    show(pane);
    EXPECT_EQ(pane->tableView->selectedRow(), -1);
    EXPECT_TRUE(pane->notificationSettingsContainerView->isHidden());
    EXPECT_EQ(pane->currentlySelectedDeviceID(), std::nullopt);
}

TEST_F(NotificationsPreferenceViewControllerTests, TheCheckboxesChangeTheSelectedEntryOnly)
{
    storeEntries({ { "mouse", "Mouse" }, { "phone", "Phone" } });
    auto window = show(pane);
    // Row 0 is selected on opening, so choosing row 1 shows that the checkboxes follow the
    // selection and not the first entry.
    offscreen->click(*window, rowCenter(1));
    ASSERT_EQ(pane->currentlySelectedDeviceID(), "phone");
    offscreen->click(*window, centerOf(*pane->visibleInUICheckbox));
    offscreen->click(*window, centerOf(*pane->notificationsEnabledCheckbox));
    EXPECT_FALSE(entries()[1]->isVisible());
    EXPECT_FALSE(entries()[1]->notificationsEnabled());
    EXPECT_TRUE(entries()[0]->isVisible());
    EXPECT_TRUE(entries()[0]->notificationsEnabled());
}

TEST_F(NotificationsPreferenceViewControllerTests, TheRememberedDeviceIsSelectedAgainAfterTheHelperRewritesTheList)
{
    storeEntries({ { "keyboard", "Keyboard" }, { "mouse", "Mouse" }, { "phone", "Phone" } });
    auto window = show(pane);
    offscreen->click(*window, rowCenter(2));
    ASSERT_EQ(pane->currentlySelectedDeviceID(), "phone");

    // The keyboard went and the phone was renamed: row 2 is gone, the phone is now row 1.
    helperWrites({ { "mouse", "Mouse" }, { "phone", "Work Phone" } });
    // The old row 2 no longer exists, so the table lost its selection without a user event; the
    // pane then looked for "phone" and found it at index 1.
    EXPECT_EQ(pane->tableView->selectedRow(), 1);
    EXPECT_EQ(pane->currentlySelectedDeviceID(), "phone");
    EXPECT_FALSE(pane->notificationSettingsContainerView->isHidden());

    // A selection the user clears stays cleared.
    offscreen->click(*window, { rowCenter(1).x, pane->tableView->convertRectToView(pane->tableView->bounds(), nullptr).minY() + 2 });
    // The click lands 2 units inside the table's edge, where there is no row. Being a user event,
    // it also clears the remembered device, so the next write does not select the phone again
    // although the list contains it.
    EXPECT_EQ(pane->tableView->selectedRow(), -1);
    helperWrites({ { "mouse", "Mouse" }, { "phone", "Phone" } });
    EXPECT_EQ(pane->tableView->selectedRow(), -1);
    EXPECT_TRUE(pane->notificationSettingsContainerView->isHidden());
}

TEST_F(NotificationsPreferenceViewControllerTests, DeleteRemovesTheSelectedEntryAndIsDisabledWithoutASelection)
{
    storeEntries({ { "mouse", "Mouse" }, { "phone", "Phone" } });
    auto appDelegate = AppDelegate::create(center, [](bool) { }, bundle);
    AppDelegate::registerInterfaceClass();
    appDelegate->installMainMenu();
    auto window = show(pane);
    auto contextItem = pane->tableView->menu()->itemAtIndex(0);
    auto shortcutItem = appDelegate->mainMenu()->itemAtIndex(2);
    // Guards the fixed position in the main menu: the checks below mean nothing if item 2 is
    // another command.
    ASSERT_EQ(shortcutItem->action(), "delete:");

    // The key goes to the main menu's shortcut, and its action reaches the pane along the
    // responder chain because the table became first responder when the pane appeared. The mouse
    // is deleted, as row 0 is selected on opening.
    offscreen->pressKey(*window, "", platform::SpecialKey::backspace);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0]->deviceIdentifier(), "phone");

    pane->tableView->deselectAll();
    // The enabled state is worked out by validateMenuItem() when the menu updates, so it has to be
    // refreshed after each change of selection.
    pane->tableView->menu()->update();
    EXPECT_FALSE(contextItem->isEnabled());
    offscreen->pressKey(*window, "", platform::SpecialKey::backspace);
    EXPECT_FALSE(shortcutItem->isEnabled());
    // The second key press found no selected row, so the phone is still stored.
    EXPECT_EQ(entries().size(), 1u);

    offscreen->click(*window, rowCenter(0));
    pane->tableView->menu()->update();
    ASSERT_TRUE(contextItem->isEnabled());
    contextItem->performAction();
    EXPECT_TRUE(entries().empty());
    // The application is shared by the whole process, so this test's menu is taken off it.
    platform::Application::shared()->setMainMenu(nullptr);
}

TEST_F(NotificationsPreferenceViewControllerTests, TickLabelsAreRebuiltUnderTheirTickMarksAfterEveryLayout)
{
    storeEntries({ { "mouse", "Mouse" } });
    auto window = show(pane);
    // The labels are added beside the slider in its superview, so both positions and counts are
    // taken there.
    auto* container = pane->slider->superview();
    auto expectUnderTicks = [&] {
        const auto& labels = pane->tickMarkLabels();
        // A failed ASSERT returns from this lambda only, which must return void for that; it also
        // protects the indexing below.
        ASSERT_EQ(labels.size(), 3u);
        // The same marks as in rebuildTickMarkLabels(): two fixed indexes and the last one.
        const int ticks[] = { 0, 4, pane->slider->numberOfTickMarks() - 1 };
        const char* texts[] = { "5%", "20%", "50%" };
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(texts[index]);
            auto label = std::dynamic_pointer_cast<platform::TextField>(labels[index]);
            platform::Rect tick = pane->slider->convertRectToView(pane->slider->rectOfTickMark(ticks[index]), container);
            EXPECT_EQ(label->stringValue(), texts[index]);
            EXPECT_EQ(label->superview(), container);
            EXPECT_DOUBLE_EQ(label->frame().minY(), tick.minY() - 20);
            // The frame is one unit wider than the text it was centred for, which moves its centre
            // by half a unit: with the mark at 100 and a text width of 24, it runs from 88 to 113
            // and its centre is 100.5.
            if (index == 1)
                EXPECT_NEAR(label->frame().center().x, tick.center().x, 0.5 + 1e-9);
            else
                EXPECT_DOUBLE_EQ(label->frame().minX(), tick.minX());
        }
    };
    expectUnderTicks();
    // Counted before the second layout, so that a label left behind by the rebuild would show up
    // as an extra subview.
    const size_t subviews = container->subviews().size();

    // Moves and resizes the slider, so labels kept from the first layout would be in the wrong
    // place.
    pane->slider->setFrame({ 60, 20, 300, 30 });
    pane->view()->setNeedsLayout(true);
    window->displayIfNeeded();
    // Displaying the window does the layout, but the labels are rebuilt by a block queued from it,
    // which needs this step.
    environment.runUntilIdle();
    expectUnderTicks();
    EXPECT_EQ(container->subviews().size(), subviews);
}

// One picture to compare: the name gives both the image file and the test name, and general
// chooses the pane.
struct PaneLook {
    const char* name;
    bool general;
    platform::ColorScheme scheme;
};

class PreferencePaneGoldens : public PreferencesPaneTest, public testing::WithParamInterface<PaneLook> { };

TEST_P(PreferencePaneGoldens, LooksAsCommitted)
{
    // Set before the pane and window are created and kept until the test ends, so building and
    // rendering use the same scheme.
    platform::ScopedOverride scheme(platform::Appearance::colorSchemeOverride(), std::optional(GetParam().scheme));
    // The devices of examples/worlds/desk.plist as the helper's merge stores them.
    storeEntries({ { "SIM-BAT", "Computer" }, { "aa-bb-cc-00-00-01", "Keyboard" }, { "aa-bb-cc-00-00-02", "Mouse" },
        { "6F1C2A40-0000-4000-8000-000000000003", "Earbuds" }, { "00008030-0001", "Phone" } });
    auto entries = center->devicePreferenceEntries();
    // Index 2 is the mouse. Turning its notifications off puts an entry with different settings in
    // the list, stored before the pane is created.
    entries[2]->setNotificationsEnabled(false);
    center->setDevicePreferenceEntries(entries);
    std::shared_ptr<platform::ViewController> pane;
    if (GetParam().general)
        pane = GeneralPreferenceViewController::create(center, bundle);
    else
        pane = NotificationsPreferenceViewController::create(center, bundle);
    auto window = show(pane);
    // The path is built from the parameter, for example app/preferences/goldens/General-light.png.
    EXPECT_TRUE(platform::GoldenImage::compare(window->renderBitmap(), std::string("app/preferences/goldens/") + GetParam().name + ".png"));
}

// GoogleTest accepts only letters, digits and underscores in these names, so the hyphen is
// removed: "General-light" becomes "Generallight". The names must stay unique without it.
INSTANTIATE_TEST_SUITE_P(Panes, PreferencePaneGoldens,
    testing::Values(PaneLook { "General-light", true, platform::ColorScheme::light }, PaneLook { "General-dark", true, platform::ColorScheme::dark },
        PaneLook { "Notifications-light", false, platform::ColorScheme::light },
        PaneLook { "Notifications-dark", false, platform::ColorScheme::dark }),
    [](const auto& info) { std::string name = info.param.name; std::erase(name, '-'); return name; });

}
}
