#include "app/AppDelegate.h"
#include "platform/appkit/Application.h"

// The main application: launching it shows the preferences window; closing the window quits.
int main()
{
    auto application = platform::Application::shared();
    auto appDelegate = ampora::AppDelegate::create();
    application->setDelegate(appDelegate);
    application->run();
}
