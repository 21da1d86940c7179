#include "platform/statusnotifier/OffscreenStatusIcon.h"

#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"

#include <fstream>

namespace platform {

OffscreenStatusIcon::OffscreenStatusIcon(StatusItem& item, std::filesystem::path folder, double scale)
    : m_item(item)
    , m_path(std::move(folder) / "status-item.png")
    , m_scale(scale)
{
    write();
}

OffscreenStatusIcon::~OffscreenStatusIcon()
{
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

void OffscreenStatusIcon::statusItemDidChange(StatusItem&, Change change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (change != Change::menu && change != Change::menuContent)
        write();
}

void OffscreenStatusIcon::write()
{
    std::error_code error;
    if (!m_item.isVisible()) {
        std::filesystem::remove(m_path, error);
        return;
    }
    std::filesystem::create_directories(m_path.parent_path(), error);
    const auto png = m_item.button()->renderBitmap(m_scale).pngData();
    std::ofstream file(m_path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file)
        LogHandle::named("platform", "StatusBar").error("cannot write the status item's picture %@", m_path.string());
}

}
