/*
 * Works out how far a decode is shrunk for a display limit, and does the shrinking. reductionFor
 * picks a whole box factor for each side and the output size that follows from it. A decoder
 * builds a BoxReducer from that Reduction, hands it source pixels through add or addRow, and then
 * calls frame() once to turn the sums of each box into averaged RGBA. animationPixelBudget caps
 * the pixels that all frames of one animation may hold for the same limit.
 */
#include "platform/picture/picture_codecs.h"

#include <algorithm>

namespace {

// The factor for one side: 1 when the side fits in twice the limit, else the smallest whole factor
// that brings it there. With s > 2t and f = ceil(s / 2t), ceil(s / f) lies between t and 2t.
std::int64_t factorFor(std::int64_t side, std::int64_t limit)
{
    if (limit <= 0 || side <= 2 * limit)
        return 1;
    // Rounded-up division: side 5000 with limit 1000 gives (5000 + 1999) / 2000 = 3, and ceil(5000
    // / 3) = 1667 lies between 1000 and 2000.
    return (side + 2 * limit - 1) / (2 * limit);
}

} // namespace

Reduction reductionFor(std::int64_t sourceWidth, std::int64_t sourceHeight, const DecodeLimit& limit)
{
    Reduction reduction;
    reduction.sourceWidth = sourceWidth;
    reduction.sourceHeight = sourceHeight;
    if (limit.limits()) {
        reduction.factorX = factorFor(sourceWidth, limit.maxWidth);
        reduction.factorY = factorFor(sourceHeight, limit.maxHeight);
    }
    // Rounding up keeps a part box as an output pixel: width 1001 with factor 2 gives 501 columns,
    // and the last one covers a single source column. With factor 1 the output matches the source.
    reduction.width = static_cast<int>((sourceWidth + reduction.factorX - 1) / reduction.factorX);
    reduction.height = static_cast<int>((sourceHeight + reduction.factorY - 1) / reduction.factorY);
    return reduction;
}

std::int64_t animationPixelBudget(const DecodeLimit& limit)
{
    if (!limit.limits())
        return kMaxPicturePixels;
    // The product is taken in 64 bits, so two large int sides cannot overflow.
    const std::int64_t area = std::int64_t{limit.maxWidth} * limit.maxHeight;
    // Comparing before multiplying keeps area * 64 from overflowing and keeps the budget within
    // kMaxPicturePixels. A 500 x 500 limit gives 16,000,000, while 1000 x 1000 passes 781,250 and
    // gets the cap.
    return area > kMaxPicturePixels / kLimitedAnimationAreas ? kMaxPicturePixels : area * kLimitedAnimationAreas;
}

// Four zeroed sums for each output pixel, so a box that never gets a pixel keeps alpha 0 and comes
// out transparent black.
BoxReducer::BoxReducer(const Reduction& reduction)
    : reduction_(reduction),
      sums_(static_cast<std::size_t>(reduction.width) * static_cast<std::size_t>(reduction.height) * 4, 0)
{
}

void BoxReducer::addRow(std::int64_t y, const std::uint8_t* rgba, std::int64_t count)
{
    // Begins at the first box of output row y / factorY and steps to the next box every factorX
    // pixels, the same box that add() finds with x / factorX. The caller keeps count within the
    // source width.
    std::size_t at = static_cast<std::size_t>((y / reduction_.factorY) * reduction_.width) * 4;
    std::int64_t inBox = 0;
    for (std::int64_t x = 0; x < count; ++x, rgba += 4) {
        addTo(at, rgba);
        if (++inBox == reduction_.factorX) {
            inBox = 0;
            at += 4;
        }
    }
}

PictureFrame BoxReducer::frame() const
{
    PictureFrame frame = blankFrame(reduction_.width, reduction_.height);
    const Reduction& r = reduction_;
    for (std::int64_t oy = 0; oy < r.height; ++oy) {
        // The last row of boxes can be short: source height 5 with factorY 2 gives 3 output rows,
        // and the last one covers 5 - 4 = 1 row.
        const std::int64_t rows = std::min(r.factorY, r.sourceHeight - oy * r.factorY);
        for (std::int64_t ox = 0; ox < r.width; ++ox) {
            const std::uint64_t area = static_cast<std::uint64_t>(rows * std::min(r.factorX, r.sourceWidth - ox * r.factorX));
            const std::size_t at = static_cast<std::size_t>(oy * r.width + ox) * 4;
            const std::uint64_t alpha = sums_[at + 3];
            if (alpha == 0)
                continue; // transparent black, as blankFrame left it
            for (std::size_t c = 0; c < 3; ++c)
                frame.rgba[at + c] = static_cast<std::uint8_t>((sums_[at + c] + alpha / 2) / alpha);
            // Alpha is averaged over the whole box area, so pixels never given count as alpha 0: a
            // 2 x 2 box with two opaque pixels gives (510 + 2) / 4 = 128.
            frame.rgba[at + 3] = static_cast<std::uint8_t>((alpha + area / 2) / area);
        }
    }
    return frame;
}
