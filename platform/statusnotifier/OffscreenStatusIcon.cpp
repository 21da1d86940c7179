/*
 * Keeps one PNG file in step with a status item: drawn on construction and after changes that can
 * alter the button's look, deleted while the item is hidden and when the object goes.
 */
#include "platform/statusnotifier/OffscreenStatusIcon.h"

#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"
#include "platform/statusnotifier/StatusBarButton.h"
#include "platform/statusnotifier/StatusItem.h"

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
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
}

void OffscreenStatusIcon::statusItemDidChange(StatusItem&, Change change)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The menu is not part of the picture, so its changes need no drawing.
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
    if (!OffscreenWindowSystem::writePng(m_item.button()->renderBitmap(m_scale), m_path))
        LogHandle::named("platform", "StatusBar").error("cannot write the status item's picture %@", m_path.string());
}

}
