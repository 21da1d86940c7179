#pragma once

#include "platform/graphics/Bitmap.h"

#include <optional>

namespace platform {

// The colour-controls filter's contrast control: every colour component c (straight, 0...1)
// becomes (c − 0.5) × contrast + 0.5, clamped; opacity is kept. Contrast 1 changes nothing, 0 makes
// every pixel mid grey, 0.3 leaves a faint picture.
//
//     ColorControlsFilter filter;
//     filter.setInputImage(bitmap);
//     filter.setInputContrast(0.3);
//     std::optional<Bitmap> faint = filter.outputImage();
//
// A value type; any thread.
class ColorControlsFilter {
public:
    void setInputImage(Bitmap image) { m_inputImage = std::move(image); }
    void setInputContrast(double contrast) { m_inputContrast = contrast; }

    // An argb32 bitmap of the input's size; none without an input image or for an empty one.
    std::optional<Bitmap> outputImage() const;

private:
    std::optional<Bitmap> m_inputImage;
    double m_inputContrast = 1;
};

} // namespace platform
