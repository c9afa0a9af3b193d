#include "platform/picture/picture_codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An animation is bounded as a whole too: frames beyond these limits are dropped, the rest still play.
// The images read (at the file's size) are bounded here, the frames kept by animationPixelBudget.
constexpr std::int64_t kMaxAnimationPixels = kMaxPicturePixels;
constexpr std::size_t kMaxFrames = 1000;

struct GifSource {
    ByteSpan bytes;
    std::size_t position = 0;
};

int readGifBytes(GifFileType* gif, GifByteType* buffer, int wanted)
{
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t left = source->bytes.size() - source->position;
    const std::size_t count = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
    if (count > 0) // an empty span has no data pointer to copy from
        std::memcpy(buffer, source->bytes.data() + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

struct GifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// What the graphics control extension says about the next image.
// Browsers show frames that ask for less than 20 ms for 100 ms; files rely on it.
int frameDelayMs(int hundredths) { return hundredths < 2 ? 100 : hundredths * 10; }

struct FrameControl {
    int delayMs = frameDelayMs(0); // a frame without the extension plays like one that asks for no delay
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

bool readExtension(GifFileType* gif, FrameControl& control)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    // giflib leaves the block untouched unless the extension has exactly its four bytes.
    GraphicsControlBlock gcb{};
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
        control.delayMs = frameDelayMs(gcb.DelayTime);
        control.disposal = gcb.DisposalMode;
        control.transparentIndex = gcb.TransparentColor;
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    }
    return true;
}

// The rows of an interlaced image arrive in four passes; this gives the row of the n-th line read.
std::vector<int> rowOrder(int height, bool interlaced)
{
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            order.push_back(y);
    return order;
}

// The picture the frames are painted on, at the screen's size: each frame is a copy of it.
class FullCanvas {
public:
    FullCanvas(int width, int height) : pixels_(blankFrame(width, height)) {}

    int width() const { return pixels_.width; }
    int height() const { return pixels_.height; }
    std::int64_t framePixels() const { return std::int64_t{pixels_.width} * pixels_.height; }

    void paint(int column, int row, const GifColorType& colour)
    {
        std::uint8_t* pixel = &pixels_.rgba[(static_cast<std::size_t>(row) * pixels_.width + column) * 4];
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = 255;
    }
    void endImage() {}

    void clear(int left, int top, int right, int bottom)
    {
        for (int y = top; y < bottom; ++y)
            std::memset(&pixels_.rgba[(static_cast<std::size_t>(y) * pixels_.width + left) * 4], 0,
                        static_cast<std::size_t>(right - left) * 4);
    }

    using Snapshot = PictureFrame;
    Snapshot snapshot() const { return pixels_; }
    void restore(Snapshot snapshot) { pixels_ = std::move(snapshot); }
    PictureFrame frame() const { return pixels_; }

private:
    PictureFrame pixels_;
};

// The same canvas kept at a reduced size: each of its pixels holds the average of its box of the
// screen, premultiplied by alpha. An image's opaque pixels replace their share of each box they fall
// in; the rest of the box keeps what it showed. Exact where a box was even before the image came, and
// a close average elsewhere.
class ScaledCanvas {
public:
    explicit ScaledCanvas(const Reduction& reduction)
        : reduction_(reduction), size_(static_cast<std::size_t>(reduction.width) * static_cast<std::size_t>(reduction.height)),
          premultiplied_(size_ * 4, 0.0F), paintSums_(size_ * 3, 0), paintCounts_(size_, 0)
    {
    }

    int width() const { return static_cast<int>(reduction_.sourceWidth); }
    int height() const { return static_cast<int>(reduction_.sourceHeight); }
    std::int64_t framePixels() const { return static_cast<std::int64_t>(size_); }

    void paint(int column, int row, const GifColorType& colour)
    {
        const std::size_t at = static_cast<std::size_t>((row / reduction_.factorY) * reduction_.width + column / reduction_.factorX);
        paintSums_[at * 3] += colour.Red;
        paintSums_[at * 3 + 1] += colour.Green;
        paintSums_[at * 3 + 2] += colour.Blue;
        ++paintCounts_[at];
    }

    void endImage()
    {
        for (std::size_t at = 0; at < size_; ++at) {
            const std::uint32_t painted = paintCounts_[at];
            if (painted == 0)
                continue;
            const double area = boxArea(at);
            const double kept = (area - painted) / area;
            float* pixel = &premultiplied_[at * 4];
            for (std::size_t c = 0; c < 3; ++c)
                pixel[c] = static_cast<float>(pixel[c] * kept + static_cast<double>(paintSums_[at * 3 + c]) / area);
            pixel[3] = static_cast<float>(pixel[3] * kept + 255.0 * painted / area);
            paintSums_[at * 3] = paintSums_[at * 3 + 1] = paintSums_[at * 3 + 2] = 0;
            paintCounts_[at] = 0;
        }
    }

    // Clears the screen's rectangle: each box keeps the share of it outside the rectangle.
    void clear(int left, int top, int right, int bottom)
    {
        const Reduction& r = reduction_;
        for (std::int64_t oy = top / r.factorY; oy * r.factorY < bottom; ++oy) {
            const std::int64_t rows = std::min<std::int64_t>(bottom, (oy + 1) * r.factorY) - std::max<std::int64_t>(top, oy * r.factorY);
            for (std::int64_t ox = left / r.factorX; ox * r.factorX < right; ++ox) {
                const std::int64_t columns =
                    std::min<std::int64_t>(right, (ox + 1) * r.factorX) - std::max<std::int64_t>(left, ox * r.factorX);
                const std::size_t at = static_cast<std::size_t>(oy * r.width + ox);
                const double area = boxArea(at);
                const double kept = (area - static_cast<double>(rows * columns)) / area;
                for (std::size_t c = 0; c < 4; ++c)
                    premultiplied_[at * 4 + c] = static_cast<float>(premultiplied_[at * 4 + c] * kept);
            }
        }
    }

    using Snapshot = std::vector<float>;
    Snapshot snapshot() const { return premultiplied_; }
    void restore(Snapshot snapshot) { premultiplied_ = std::move(snapshot); }

    PictureFrame frame() const
    {
        PictureFrame frame = blankFrame(reduction_.width, reduction_.height);
        for (std::size_t at = 0; at < size_; ++at) {
            const float* pixel = &premultiplied_[at * 4];
            const long alpha = std::lround(pixel[3]);
            if (alpha <= 0)
                continue;
            for (std::size_t c = 0; c < 3; ++c)
                frame.rgba[at * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(pixel[c] * 255.0F / pixel[3]), 0L, 255L));
            frame.rgba[at * 4 + 3] = static_cast<std::uint8_t>(std::min(alpha, 255L));
        }
        return frame;
    }

private:
    double boxArea(std::size_t at) const
    {
        const Reduction& r = reduction_;
        const std::int64_t ox = static_cast<std::int64_t>(at) % r.width, oy = static_cast<std::int64_t>(at) / r.width;
        return static_cast<double>(std::min(r.factorX, r.sourceWidth - ox * r.factorX) *
                                   std::min(r.factorY, r.sourceHeight - oy * r.factorY));
    }

    Reduction reduction_;
    std::size_t size_;
    std::vector<float> premultiplied_;        // red, green, blue (times alpha / 255), alpha
    std::vector<std::uint64_t> paintSums_;    // the image being painted: its opaque pixels' colours
    std::vector<std::uint32_t> paintCounts_;  // and how many of them fell in each box
};

template <class Canvas>
void clearArea(Canvas& canvas, const GifImageDesc& area)
{
    const int left = std::max(area.Left, 0), right = std::min(area.Left + area.Width, canvas.width());
    const int top = std::max(area.Top, 0), bottom = std::min(area.Top + area.Height, canvas.height());
    if (left < right && top < bottom)
        canvas.clear(left, top, right, bottom);
}

// Reads one image's indices and paints them onto the canvas, clipped to it.
template <class Canvas>
bool paintImage(GifFileType* gif, const FrameControl& control, Canvas& canvas)
{
    const GifImageDesc& area = gif->Image;
    const ColorMapObject* colours = area.ColorMap != nullptr ? area.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr)
        return false;
    std::vector<GifPixelType> line(static_cast<std::size_t>(area.Width));
    for (int y : rowOrder(area.Height, area.Interlace)) {
        if (DGifGetLine(gif, line.data(), area.Width) != GIF_OK)
            return false;
        const int row = area.Top + y;
        if (row < 0 || row >= canvas.height())
            continue;
        for (int x = 0; x < area.Width; ++x) {
            const int column = area.Left + x;
            const int index = line[static_cast<std::size_t>(x)];
            if (column < 0 || column >= canvas.width() || index == control.transparentIndex ||
                index >= colours->ColorCount)
                continue;
            canvas.paint(column, row, colours->Colors[index]);
        }
    }
    canvas.endImage();
    return true;
}

// Every frame of the file, each painted over what the ones before left; `framePixelBudget` bounds
// what the frames hold together.
template <class Canvas>
void readFrames(GifFileType* gif, Canvas& canvas, std::int64_t framePixelBudget, Picture& out)
{
    std::int64_t pixelsRead = 0;
    FrameControl control;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK || record == TERMINATE_RECORD_TYPE)
            break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!readExtension(gif, control))
                break;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            break;
        const GifImageDesc area = gif->Image;
        // Decoding work is bounded by what the images claim, even where they lie outside the canvas.
        if (!pictureSizeAllowed(area.Width, area.Height) ||
            kMaxAnimationPixels - pixelsRead < static_cast<std::int64_t>(area.Width) * area.Height)
            break;
        pixelsRead += static_cast<std::int64_t>(area.Width) * area.Height;
        typename Canvas::Snapshot before;
        if (control.disposal == DISPOSE_PREVIOUS)
            before = canvas.snapshot();
        if (!paintImage(gif, control, canvas))
            break;
        PictureFrame frame = canvas.frame();
        frame.delayMs = control.delayMs;
        out.frames.push_back(std::move(frame));
        if (out.frames.size() >= kMaxFrames ||
            framePixelBudget / static_cast<std::int64_t>(out.frames.size() + 1) < canvas.framePixels())
            break;
        if (control.disposal == DISPOSE_BACKGROUND)
            clearArea(canvas, area);
        else if (control.disposal == DISPOSE_PREVIOUS)
            canvas.restore(std::move(before));
        control = FrameControl{};
    }
}

} // namespace

bool decodeGif(ByteSpan bytes, Picture& out, const DecodeLimit& limit)
{
    GifSource source{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&source, readGifBytes, &error));
    if (!gif || !pictureSizeAllowed(gif->SWidth, gif->SHeight))
        return false;
    const Reduction reduction = reductionFor(gif->SWidth, gif->SHeight, limit);
    if (reduction.reduces()) {
        ScaledCanvas canvas(reduction);
        readFrames(gif.get(), canvas, animationPixelBudget(limit), out);
    } else {
        FullCanvas canvas(gif->SWidth, gif->SHeight);
        readFrames(gif.get(), canvas, animationPixelBudget(limit), out);
    }
    // A still picture has no delay; an animation's frames keep theirs.
    if (out.frames.size() == 1)
        out.frames.front().delayMs = 0;
    return !out.frames.empty();
}
