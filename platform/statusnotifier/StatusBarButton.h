#pragma once

#include "platform/appkit/View.h"

#include <memory>
#include <string>

namespace platform {

class Image;

// The button of a status item: what the desktop's status area shows for it. It draws its image
// centred (none by default); its subviews (a hosting view of the content, say) draw over it. Its
// title and tool tip go to the status area as text beside the icon and as the item's tool tip.
//
// Main thread only (checked in debug builds).
class StatusBarButton final : public View {
public:
    using View::View;

    std::string className() const override { return "StatusBarButton"; }

    std::shared_ptr<Image> image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);

    void draw(GraphicsContext& context) override;
    AccessibilityRole accessibilityRole() const override { return AccessibilityRole::button; }

private:
    std::shared_ptr<Image> m_image;
    std::string m_title;
};

}
