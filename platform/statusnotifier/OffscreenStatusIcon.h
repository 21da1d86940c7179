#pragma once

#include "platform/statusnotifier/StatusItemPresenter.h"

#include <filesystem>

namespace platform {

// Presents a status item as a picture file, for a run without a desktop whose windows are drawn
// offscreen into a folder: "status-item.png" there is the button drawn at the window system's
// scale, written again at each change of the button or the length, and removed while the item is
// hidden. Main thread only; the item's presenter owns it.
class OffscreenStatusIcon final : public StatusItemPresenter {
public:
    OffscreenStatusIcon(StatusItem& item, std::filesystem::path folder, double scale);
    ~OffscreenStatusIcon() override;

    void statusItemDidChange(StatusItem& item, Change change) override;

    const std::filesystem::path& path() const { return m_path; }

private:
    void write();

    StatusItem& m_item;
    const std::filesystem::path m_path;
    const double m_scale;
};

}
