#include "platform/graphics/Screen.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex screenMutex;
bool overridden = false;
std::optional<double> overrideFactor;

double factorFromEnvironment()
{
    const char* text = std::getenv("GDK_SCALE");
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    double factor = std::strtod(text, &end);
    return (*end == '\0' && factor > 0 && factor <= 8) ? factor : 1.0;
}

} // namespace

std::optional<double> Screen::mainBackingScaleFactor()
{
    std::lock_guard lock(screenMutex);
    if (overridden)
        return overrideFactor;
    return factorFromEnvironment();
}

void Screen::setMainScreenForTesting(std::optional<double> factor)
{
    std::lock_guard lock(screenMutex);
    overridden = true;
    overrideFactor = factor;
}

void Screen::resetMainScreenForTesting()
{
    std::lock_guard lock(screenMutex);
    overridden = false;
    overrideFactor.reset();
}

} // namespace platform
