/*
 * Checks that a hosting view follows its tree and its environment. The first test changes an
 * observed counter and compares size, pixels and the redraw flag before and after. The second sets
 * a dark environment and reads a drawn pixel back.
 */
#include "platform/declarative/HostingView.h"

#include "platform/declarative/Views.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

namespace platform::declarative {
namespace {

class Counter : public ObservableObject {
public:
    Published<int> count { *this, 1 };
};

// A root view that shows `count` black squares of 10 points in a row.
class Squares {
public:
    // Copies of this root view share the counter, so the test's change reaches the copy that the
    // hosting view keeps.
    explicit Squares(std::shared_ptr<Counter> counter) : m_counter(std::move(counter)) {}
    declarative::View body() const
    {
        std::vector<declarative::View> squares;
        for (int i = 0; i < m_counter->count; ++i)
            squares.push_back(ColorView(Color::black()).frame(10, 10));
        return HStack(VerticalAlignment::center, 0, std::move(squares));
    }
    // HostingView::create() finds this method at compile time and subscribes to what it returns;
    // without it the change would not mark the view.
    std::vector<std::shared_ptr<ObservableObject>> observedObjects() const { return { m_counter }; }

private:
    std::shared_ptr<Counter> m_counter;
};

TEST(HostingView, MeasuresItsTreeAndDrawsItAgainAfterAnObservedChange)
{
    TestEnvironment environment;
    auto counter = std::make_shared<Counter>();
    auto hosting = HostingView::create(Squares(counter));
    EXPECT_EQ(hosting->intrinsicContentSize(), (Size { 10, 10 }));
    hosting->setFrame({ 0, 0, 30, 10 });
    Bitmap one = hosting->renderBitmap(1.0);
    // The single square is centred in the 30 point wide frame and covers x from 10 to 20, so x = 5
    // is empty and x = 15 is black.
    EXPECT_EQ(one.alphaAt(5, 5), 0);
    EXPECT_EQ(one.alphaAt(15, 5), 255);
    // Drawing has to clear the flag first, or the check after the change would prove nothing.
    EXPECT_FALSE(hosting->needsDisplay());

    counter->count = 3;
    EXPECT_TRUE(hosting->needsDisplay());
    EXPECT_EQ(hosting->intrinsicContentSize(), (Size { 30, 10 }));
    // Three squares fill all 30 points, so the spot that was empty is now covered.
    EXPECT_EQ(hosting->renderBitmap(1.0).alphaAt(5, 5), 255);
}

TEST(HostingView, TheHostsEnvironmentReachesTheTree)
{
    TestEnvironment environment;
    // A lambda has no body() method, so this picks the overload of create() that takes a Body,
    // with no observed objects.
    auto hosting = HostingView::create([] { return ColorView(ViewColor::primary()); });
    hosting->setFrame({ 0, 0, 2, 2 });
    Environment dark;
    dark.colorScheme = ColorScheme::dark;
    hosting->setEnvironment(dark);
    Bitmap pixels = hosting->renderBitmap(1.0);
    const auto* pixel = reinterpret_cast<const std::uint32_t*>(pixels.data());
    EXPECT_GT(*pixel & 0xff, 150u); // white-ish label colour of the dark scheme
}

} // namespace
} // namespace platform::declarative
