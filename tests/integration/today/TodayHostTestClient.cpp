#include "extensions/today/TodayExtensionClasses.h"
#include "extensions/today/TodayViewController.h"
#include "platform/appkit/InterfaceClassRegistry.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/View.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/today/TodayHost.h"
#include "tests/integration/support/DeviceListPrinter.h"

#include <map>
#include <unistd.h>

// The Today extension's view controller in its host, offscreen, for the integration tests. Placed
// in the extension's bundle of the product's tree, it connects to the helper as the extension
// does. Its log goes to standard output with these lines:
//   rows <identifier>:<percentage text>@<row>,...   whenever what the rows show changes; <row>
//                                                   numbers each row controller in the order
//                                                   they were first seen, so a rebuilt row gets
//                                                   a new number
// It runs until it is killed.
using namespace ampora::integration;

namespace {

class RowPrinter {
public:
    explicit RowPrinter(platform::WidgetListViewController& list)
        : m_list(list)
    {
    }

    void printWhenChanged()
    {
        std::string text;
        for (std::size_t row = 0; row < m_list.contents().size(); ++row) {
            auto controller = m_list.rowViewController(row);
            auto* device = dynamic_cast<ampora::ConcreteDevice*>(m_list.contents()[row].get());
            auto* percentage = controller ? dynamic_cast<platform::TextField*>(controller->view()->viewWithIdentifier("percentageField")) : nullptr;
            text += (text.empty() ? "" : ",") + (device ? device->identifier() : "?") + ":"
                + (percentage ? percentage->stringValue() : "?") + "@" + std::to_string(serial(controller));
        }
        if (text != m_printed)
            printLine("rows " + text);
        m_printed = text;
    }

private:
    int serial(const std::shared_ptr<platform::ViewController>& controller)
    {
        auto [entry, added] = m_serials.try_emplace(controller, static_cast<int>(m_serials.size()) + 1);
        return entry->second;
    }

    platform::WidgetListViewController& m_list;
    // Keeps every row controller seen, so that no later one can take its address.
    std::map<std::shared_ptr<platform::ViewController>, int> m_serials;
    std::string m_printed = "none";
};

}

int main()
{
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    ampora::registerTodayExtensionClasses(platform::InterfaceClassRegistry::shared());
    auto controller = ampora::TodayViewController::create();
    auto host = platform::TodayHost::create(controller, std::make_shared<platform::OffscreenWindowSystem>());
    host->show();
    RowPrinter printer(*controller->listViewController());
    printer.printWhenChanged();
    auto timer = platform::RunLoopTimer::scheduledTimer(platform::seconds(0.05), true, [&](platform::RunLoopTimer&) { printer.printWhenChanged(); });
    platform::RunLoop::main().run();
}
