#include "platform/picture/picture_codecs.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::size_t kHeaderSize = 128;

struct PcxLayout {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int planes = 0;
    std::size_t bytesPerLine = 0;
};

// Expands the run-length scan lines: a byte with its two top bits set repeats the next byte (low six bits) times.
bool unpackRuns(ByteSpan bytes, std::size_t& at, std::vector<std::uint8_t>& lines)
{
    std::size_t filled = 0;
    while (filled < lines.size()) {
        if (at >= bytes.size())
            return false;
        std::uint8_t value = bytes[at++];
        std::size_t count = 1;
        if ((value & 0xC0) == 0xC0) {
            count = value & 0x3F;
            if (at >= bytes.size())
                return false;
            value = bytes[at++];
        }
        // A run may cross from one scan line into the next; some writers do that.
        for (; count > 0 && filled < lines.size(); --count)
            lines[filled++] = value;
    }
    return true;
}

// 256-colour pictures keep their palette at the end of the file, behind the marker byte 12.
bool readTrailingPalette(ByteSpan bytes, std::array<std::uint8_t, 768>& palette)
{
    if (bytes.size() < kHeaderSize + 769 || bytes[bytes.size() - 769] != 0x0C)
        return false;
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = bytes[bytes.size() - 768 + i];
    return true;
}

// The colour of pixel x of an unpacked scan line.
void pixelOf(const PcxLayout& layout, const std::vector<std::uint8_t>& line, const std::array<std::uint8_t, 768>& palette,
             int x, std::uint8_t* pixel)
{
    pixel[3] = 255;
    if (layout.bitsPerPixel == 8 && layout.planes == 1) {
        const std::size_t index = line[static_cast<std::size_t>(x)] * 3u;
        pixel[0] = palette[index];
        pixel[1] = palette[index + 1];
        pixel[2] = palette[index + 2];
    } else if (layout.bitsPerPixel == 8) {
        for (int plane = 0; plane < layout.planes; ++plane)
            pixel[plane] = line[static_cast<std::size_t>(plane) * layout.bytesPerLine + x];
    } else if (layout.planes == 1) {
        const bool set = line[static_cast<std::size_t>(x) / 8] & (0x80 >> (x % 8));
        pixel[0] = pixel[1] = pixel[2] = set ? 255 : 0;
    } else {
        std::size_t index = 0;
        for (int plane = 0; plane < 4; ++plane)
            if (line[static_cast<std::size_t>(plane) * layout.bytesPerLine + x / 8] & (0x80 >> (x % 8)))
                index |= 1u << plane;
        pixel[0] = palette[index * 3];
        pixel[1] = palette[index * 3 + 1];
        pixel[2] = palette[index * 3 + 2];
    }
}

} // namespace

// PCX with 8-bit palette, 24-bit (three planes), 32-bit (four planes), one-bit black and white and
// 16-colour (four one-bit planes with the header's palette).
bool decodePcx(ByteSpan bytes, Picture& out, const DecodeLimit& limit)
{
    if (bytes.size() < kHeaderSize)
        return false;
    PcxLayout layout;
    layout.bitsPerPixel = bytes[3];
    layout.width = static_cast<int>(readLe16(bytes, 8)) - static_cast<int>(readLe16(bytes, 4)) + 1;
    layout.height = static_cast<int>(readLe16(bytes, 10)) - static_cast<int>(readLe16(bytes, 6)) + 1;
    layout.planes = bytes[65];
    layout.bytesPerLine = readLe16(bytes, 66);
    const bool supported = (layout.bitsPerPixel == 8 && (layout.planes == 1 || layout.planes == 3 || layout.planes == 4)) ||
                           (layout.bitsPerPixel == 1 && (layout.planes == 1 || layout.planes == 4));
    if (!supported || !pictureSizeAllowed(layout.width, layout.height) ||
        layout.bytesPerLine * 8 < static_cast<std::size_t>(layout.width) * layout.bitsPerPixel)
        return false;
    // One run of two bytes gives at most 63 bytes: a short file cannot hold a large picture.
    const std::size_t lineSize = layout.bytesPerLine * static_cast<std::size_t>(layout.planes);
    if (lineSize * static_cast<std::size_t>(layout.height) / 32 > bytes.size() - kHeaderSize)
        return false;
    std::array<std::uint8_t, 768> palette{};
    if (layout.bitsPerPixel == 8 && layout.planes == 1 && !readTrailingPalette(bytes, palette))
        return false;
    if (layout.bitsPerPixel == 1)
        for (std::size_t i = 0; i < 48; ++i)
            palette[i] = bytes[16 + i];

    const Reduction reduction = reductionFor(layout.width, layout.height, limit);
    std::optional<BoxReducer> reducer;
    PictureFrame frame;
    if (reduction.reduces())
        reducer.emplace(reduction);
    else
        frame = blankFrame(layout.width, layout.height);
    std::vector<std::uint8_t> line(lineSize);
    std::size_t at = kHeaderSize;
    for (int y = 0; y < layout.height; ++y) {
        if (!unpackRuns(bytes, at, line))
            return false;
        for (int x = 0; x < layout.width; ++x) {
            std::uint8_t colour[4];
            pixelOf(layout, line, palette, x, colour);
            if (reducer)
                reducer->add(x, y, colour);
            else
                std::copy_n(colour, 4, &frame.rgba[(static_cast<std::size_t>(y) * layout.width + x) * 4]);
        }
    }
    if (reducer)
        frame = reducer->frame();
    out.frames.push_back(std::move(frame));
    return true;
}
