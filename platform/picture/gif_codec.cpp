#include "platform/picture/picture_codecs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An animation is bounded as a whole too: frames beyond these limits are dropped, the rest still play.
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

void clearRect(PictureFrame& canvas, const GifImageDesc& area)
{
    const int left = std::max(area.Left, 0), right = std::min(area.Left + area.Width, canvas.width);
    const int top = std::max(area.Top, 0), bottom = std::min(area.Top + area.Height, canvas.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            std::memset(&canvas.rgba[(static_cast<std::size_t>(y) * canvas.width + x) * 4], 0, 4);
}

// Reads one image's indices and paints them onto the canvas, clipped to it.
bool paintImage(GifFileType* gif, const FrameControl& control, PictureFrame& canvas)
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
        if (row < 0 || row >= canvas.height)
            continue;
        for (int x = 0; x < area.Width; ++x) {
            const int column = area.Left + x;
            const int index = line[static_cast<std::size_t>(x)];
            if (column < 0 || column >= canvas.width || index == control.transparentIndex ||
                index >= colours->ColorCount)
                continue;
            std::uint8_t* pixel = &canvas.rgba[(static_cast<std::size_t>(row) * canvas.width + column) * 4];
            pixel[0] = colours->Colors[index].Red;
            pixel[1] = colours->Colors[index].Green;
            pixel[2] = colours->Colors[index].Blue;
            pixel[3] = 255;
        }
    }
    return true;
}

} // namespace

bool decodeGif(ByteSpan bytes, Picture& out)
{
    GifSource source{bytes};
    int error = 0;
    GifHandle gif(DGifOpen(&source, readGifBytes, &error));
    if (!gif || !pictureSizeAllowed(gif->SWidth, gif->SHeight))
        return false;
    PictureFrame canvas = blankFrame(gif->SWidth, gif->SHeight);
    std::int64_t pixelsRead = 0;
    FrameControl control;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) != GIF_OK || record == TERMINATE_RECORD_TYPE)
            break;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!readExtension(gif.get(), control))
                break;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) != GIF_OK)
            break;
        const GifImageDesc area = gif->Image;
        // Decoding work is bounded by what the images claim, even where they lie outside the canvas.
        if (!pictureSizeAllowed(area.Width, area.Height) ||
            kMaxAnimationPixels - pixelsRead < static_cast<std::int64_t>(area.Width) * area.Height)
            break;
        pixelsRead += static_cast<std::int64_t>(area.Width) * area.Height;
        const PictureFrame before = control.disposal == DISPOSE_PREVIOUS ? canvas : PictureFrame{};
        if (!paintImage(gif.get(), control, canvas))
            break;
        PictureFrame frame = canvas;
        frame.delayMs = control.delayMs;
        out.frames.push_back(std::move(frame));
        if (out.frames.size() >= kMaxFrames ||
            kMaxAnimationPixels / static_cast<std::int64_t>(out.frames.size() + 1) < std::int64_t{canvas.width} * canvas.height)
            break;
        if (control.disposal == DISPOSE_BACKGROUND)
            clearRect(canvas, area);
        else if (control.disposal == DISPOSE_PREVIOUS)
            canvas = before;
        control = FrameControl{};
    }
    // A still picture has no delay; an animation's frames keep theirs.
    if (out.frames.size() == 1)
        out.frames.front().delayMs = 0;
    return !out.frames.empty();
}
