#include "picture_pixels.h"

#include <cstddef>
#include <cstdint>

// The loops keep no early exit so that the compiler can vectorise them: a picture that breaks a
// promise is rare and stops the run anyway.

namespace fuzz {

bool everyPixelOpaque(const PictureFrame& frame)
{
    const std::uint8_t* rgba = frame.rgba.data();
    const std::size_t size = frame.rgba.size();
    std::uint8_t all = 255;
    for (std::size_t k = 3; k < size; k += 4)
        all &= rgba[k];
    return all == 255;
}

bool everyPixelOpaqueOrClear(const PictureFrame& frame)
{
    const std::uint8_t* rgba = frame.rgba.data();
    const std::size_t size = frame.rgba.size();
    bool good = true;
    for (std::size_t k = 0; k + 3 < size; k += 4) {
        const bool clear = (rgba[k] | rgba[k + 1] | rgba[k + 2] | rgba[k + 3]) == 0;
        good &= clear | (rgba[k + 3] == 255);
    }
    return good;
}

bool anyPixelAlpha(const PictureFrame& frame)
{
    const std::uint8_t* rgba = frame.rgba.data();
    const std::size_t size = frame.rgba.size();
    std::uint8_t any = 0;
    for (std::size_t k = 3; k < size; k += 4)
        any |= rgba[k];
    return any != 0;
}

} // namespace fuzz
