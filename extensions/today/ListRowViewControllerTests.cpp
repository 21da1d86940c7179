/*
 * Tests the row as loaded from its interface file, and the row view's layout on its own. The row
 * tests make a device, let makeRow() load the view, and read the glyph's pixels, the percentage
 * and the icon back from it. The layout test watches the transaction setting from inside a
 * subview, and the death test calls the maker registered for interface files.
 */
#include "extensions/today/ListRowViewController.h"

#include "extensions/today/ListRowView.h"
#include "extensions/today/TodayTestSupport.h"
#include "framework/catalogue/DeviceImageKind.h"
#include "framework/images/BatteryImageFactory.h"
#include "framework/images/DeviceImages.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/Transaction.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

class ListRowViewControllerTests : public TodayTest {
protected:
    // A row as the list builds it: the device is its represented object.
    std::shared_ptr<ListRowViewController> makeRow(const std::shared_ptr<ConcreteDevice>& device)
    {
        auto row = ListRowViewController::create(device);
        // Set before view() loads the file, so the bindings have a device from the start.
        row->setRepresentedObject(device);
        row->view();
        return row;
    }

    std::string percentageText(ListRowViewController& row)
    {
        auto* field = dynamic_cast<platform::TextField*>(row.view()->viewWithIdentifier("percentageField"));
        // A missing field gives its own text, so it cannot pass for the empty percentage expected
        // at level 0.
        return field ? field->stringValue() : "no field";
    }
};

TEST_F(ListRowViewControllerTests, AnInPlaceUpdateReachesGlyphAndTextButNotTheIcon)
{
    auto icon = DeviceImages::image(DeviceImageKind::mouse);
    auto device = makeDevice("mouse", "Mouse", 40, false, icon);
    auto row = makeRow(device);
    ASSERT_TRUE(row->batteryImageView());
    ASSERT_TRUE(row->deviceImageView());
    EXPECT_EQ(row->deviceImageView()->image(), icon);
    EXPECT_EQ(percentageText(*row), "40%");
    EXPECT_EQ(pixelsOf(row->batteryImageView()->image()), pixelsOf(BatteryImageFactory::image(40, false, false)));

    // Changes the level and the icon together: the bound level has to move from 40 to 41 while the
    // row keeps the mouse icon it was loaded with.
    device->update(*makeDevice("mouse", "Mouse", 41, false, DeviceImages::image(DeviceImageKind::keyboard)));

    EXPECT_EQ(percentageText(*row), "41%");
    EXPECT_EQ(pixelsOf(row->batteryImageView()->image()), pixelsOf(BatteryImageFactory::image(41, false, false)));
    EXPECT_EQ(row->deviceImageView()->image(), icon);
    EXPECT_EQ(row->device(), device);
}

TEST_F(ListRowViewControllerTests, ChargingDevicesGetThePlainGlyphAndNoLevelNoText)
{
    // Both devices are charging, yet the expected glyph is the one without flags. Level 0 shows no
    // text rather than "0%".
    for (std::uint16_t level : { 0, 100 }) {
        SCOPED_TRACE(level);
        auto row = makeRow(makeDevice("phone", "Phone", level, true));
        EXPECT_EQ(pixelsOf(row->batteryImageView()->image()), pixelsOf(BatteryImageFactory::image(static_cast<std::uint8_t>(level), false, false)));
        EXPECT_EQ(percentageText(*row), level ? "100%" : "");
        // No icon: the device image view stays empty.
        EXPECT_EQ(row->deviceImageView()->image(), nullptr);
    }
}

// Records the transaction's setting whenever layout moves it.
class SettingRecorder final : public platform::View {
public:
    using View::View;
    void setFrame(const platform::Rect& frame) override
    {
        // Read before the base call, so it is the setting in force at the moment the frame
        // changes.
        seen.push_back(platform::Transaction::disableActions());
        View::setFrame(frame);
    }
    std::vector<bool> seen;
};

TEST_F(ListRowViewControllerTests, LayoutRunsWithoutAnimationsAndRestoresTheEarlierSetting)
{
    auto rowView = std::make_shared<ListRowView>(platform::Rect { 0, 0, 300, 32 });
    auto recorder = std::make_shared<SettingRecorder>(platform::Rect { 0, 0, 10, 10 });
    rowView->addSubview(recorder);
    // Gives layout a reason to move the recorder: its leading edge belongs at 4.
    platform::LayoutConstraint::activate({ recorder->leadingAnchor().constraintEqualToAnchor(rowView->leadingAnchor(), 4) });
    for (bool earlier : { false, true }) {
        SCOPED_TRACE(earlier);
        // Moves the recorder away again, since in the second round it would already be at 4 and
        // layout might have nothing to change.
        recorder->setFrameOrigin({ 50, 0 });
        // Drops whatever the setup recorded, so what remains comes from layout() alone.
        recorder->seen.clear();
        platform::Transaction::setDisableActions(earlier);
        rowView->layout();
        EXPECT_EQ(platform::Transaction::disableActions(), earlier);
        EXPECT_EQ(recorder->seen, std::vector<bool> { true });
        EXPECT_EQ(recorder->frame().origin.x, 4);
    }
    // The setting is shared beyond this test, so it is left off for the next one.
    platform::Transaction::setDisableActions(false);
}

TEST(ListRowViewControllerDeathTest, MadeByAnInterfaceFileItStopsTheProcess)
{
    // This style runs the test program afresh for the dying process instead of only forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    registerTodayExtensionClasses(platform::InterfaceClassRegistry::shared());
    auto description = platform::InterfaceClassRegistry::shared().classNamed("ListRowViewController");
    ASSERT_TRUE(description && description->make);
    // The pattern is a regular expression matched against standard error, hence the escaped
    // parentheses.
    EXPECT_DEATH(description->make(), "Fatal error: use init\\(batteryStatusProvider:\\) instead");
}

}
}
