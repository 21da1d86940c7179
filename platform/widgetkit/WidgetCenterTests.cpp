/*
 * Checks where reload requests go as recorders come and go: to the innermost living recorder, in
 * call order, and to the centre's own path with its log line when there is none. Block scopes end
 * the recorders' lives at the point each test needs.
 */
#include "platform/widgetkit/WidgetCenter.h"

#include "platform/log/LogCapture.h"
#include "platform/widgetkit/WidgetReloadRecorder.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WidgetCenter, ReloadsGoToTheRecorderWhileThereIsOne)
{
    LogCapture capture;
    {
        WidgetReloadRecorder recorder;
        WidgetCenter::shared()->reloadTimelines("org.example.Widget");
        WidgetCenter::shared()->reloadTimelines("org.example.Other");
        EXPECT_EQ(recorder.reloadedKinds(), (std::vector<std::string> { "org.example.Widget", "org.example.Other" }));
    }
    EXPECT_FALSE(capture.contains("org.example.Widget"));
    WidgetCenter::shared()->reloadTimelines("org.example.Widget");
    // The text is the part that both of the centre's log lines share, so it does not depend on
    // whether a host was reached.
    EXPECT_TRUE(capture.contains("reload of all timelines of kind org.example.Widget"));
}

TEST(WidgetCenter, ANestedRecorderTakesOverAndHandsBackWhenDestroyed)
{
    WidgetReloadRecorder outer;
    {
        WidgetReloadRecorder inner;
        WidgetCenter::shared()->reloadTimelines("org.example.Inner");
        EXPECT_EQ(inner.reloadedKinds(), std::vector<std::string> { "org.example.Inner" });
    }
    WidgetCenter::shared()->reloadTimelines("org.example.Outer");
    EXPECT_EQ(outer.reloadedKinds(), std::vector<std::string> { "org.example.Outer" });
    EXPECT_EQ(WidgetReloadRecorder::current(), &outer);
}

}
}
