/*
 * Presents an image as a leaf of the layout tree, which measures and paints it. The view keeps its
 * own pointer to the image besides the node's, so that resizable() can build a new view and leave
 * the existing one unchanged. Without an image the node measures zero and draws nothing.
 */
#include "platform/declarative/ImageView.h"

#include "platform/declarative/ViewNode.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform::declarative {

namespace {

class ImageNode final : public LeafNode {
public:
    ImageNode(std::shared_ptr<const platform::Image> image, bool resizable) : m_image(std::move(image)), m_resizable(resizable) {}

    void draw(GraphicsContext& context, const Rect& frame, const LayoutContext& layout) const override
    {
        if (!m_image)
            return;
        drawUpright(context, frame, [&](const Rect& upright) {
            if (!m_image->isTemplate()) {
                context.drawImage(*m_image, upright);
                return;
            }
            // A template's opacity, in the foreground colour.
            context.beginTransparencyLayer();
            context.drawImage(*m_image, upright);
            context.setFillColor(layout.environment().resolvedForeground());
            // sourceIn keeps the colour only where the layer already has opacity, so the image
            // must be drawn first. The layer confines this to the image; without it, content
            // already drawn below would count as well.
            context.fillRect(upright, CompositingOperation::sourceIn);
            context.endTransparencyLayer();
        });
    }

private:
    Size measure(const ProposedSize& proposal, const LayoutContext&) const override
    {
        if (!m_image)
            return {};
        Size size = m_image->size();
        if (!m_resizable)
            return size;
        // Each dimension is decided separately: a 20 by 10 image offered a width of 50 and no
        // height measures 50 by 10.
        return { lengthOr(proposal.width, size.width), lengthOr(proposal.height, size.height) };
    }

    std::shared_ptr<const platform::Image> m_image;
    bool m_resizable;
};

} // namespace

ImageView::ImageView(std::shared_ptr<const platform::Image> image)
    : ImageView(std::move(image), false)
{
}

// The base is initialised before the member, so the node takes a copy of the pointer and only the
// member may move from it.
ImageView::ImageView(std::shared_ptr<const platform::Image> image, bool resizable)
    : View(std::make_shared<ImageNode>(image, resizable))
    , m_image(std::move(image))
{
}

ImageView ImageView::resizable() const
{
    return ImageView(m_image, true);
}

} // namespace platform::declarative
