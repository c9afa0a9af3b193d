/*
 * Decodes Windows bitmap data into RGBA frames, both a whole BMP file and the bare
 * info-header-plus-pixels form used inside icons. readHeader turns the info header into a
 * DibLayout with the size, bit depth, compression, palette, channel masks and pixel offset.
 * readPixels then passes it to the uncompressed or the run-length reader. Either reader hands each
 * pixel, with its row counted from the top, to a sink. decodeDib picks the sink: a BoxReducer when
 * reductionFor asks for a smaller picture, otherwise a blank frame written in place.
 */
#include "platform/picture/picture_codecs.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

// Values of the info header's compression field that the decoder accepts.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

// A default Rgba is opaque black, which is what a palette index with no entry decodes to.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// One colour channel held under a bit mask, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // shift is the mask's lowest set bit and max the mask moved down to bit 0, e.g. 0x03E0 gives
    // shift 5 and max 31.
    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    std::uint8_t of(std::uint32_t value) const
    {
        if (max == 0)
            return 0;
        // Scales the field to 0..255, e.g. 16 in a 5-bit field gives 16*255/31 = 131; the 64-bit
        // product keeps a full 32-bit mask from overflowing.
        return static_cast<std::uint8_t>(static_cast<std::uint64_t>((value & mask) >> shift) * 255 / max);
    }
};

struct DibLayout {
    std::int64_t width = 0;
    std::int64_t height = 0; // colour rows only
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::vector<Rgba> palette;
    std::array<Channel, 4> channels; // red, green, blue, alpha
    // Counted from the start of the info header, not of the file.
    std::size_t pixelOffset = 0;
};

bool readHeader(ByteSpan dib, std::size_t pixelOffset, bool inIcon, DibLayout& layout)
{
    const std::uint32_t headerSize = readLe32(dib, 0);
    // Because the header must lie inside the span, the fixed fields below are read from bytes that
    // exist.
    if (headerSize < 12 || headerSize > dib.size())
        return false;
    std::size_t paletteAt = headerSize;
    std::size_t paletteEntry = 4;
    std::uint32_t coloursUsed = 0;
    // The 12-byte core header has 16-bit width, height and depth, no compression field, and 3-byte
    // palette entries.
    if (headerSize == 12) {
        layout.width = readLe16(dib, 4);
        layout.height = readLe16(dib, 6);
        layout.bitsPerPixel = static_cast<int>(readLe16(dib, 10));
        paletteEntry = 3;
    } else {
        if (headerSize < 40)
            return false;
        // The cast to signed 32 bits keeps a negative height, meaning top-down rows, through the
        // widening to 64 bits.
        layout.width = static_cast<std::int32_t>(readLe32(dib, 4));
        layout.height = static_cast<std::int32_t>(readLe32(dib, 8));
        layout.bitsPerPixel = static_cast<int>(readLe16(dib, 14));
        layout.compression = readLe32(dib, 16);
        coloursUsed = readLe32(dib, 32);
        if (layout.compression == kBitfields || layout.compression == kAlphaBitfields) {
            // A plain 40-byte header keeps its masks right after it; later headers hold them inside.
            const std::size_t masksAt = 40;
            // Masks sit at offsets 40, 44, 48 and, when there is alpha, 52; a header of 56 bytes
            // or more always holds the alpha mask.
            const bool withAlpha = layout.compression == kAlphaBitfields || headerSize >= 56;
            for (int i = 0; i < (withAlpha ? 4 : 3); ++i)
                layout.channels[static_cast<std::size_t>(i)] = Channel(readLe32(dib, masksAt + 4 * static_cast<std::size_t>(i)));
            if (headerSize == 40)
                paletteAt += withAlpha ? 16 : 12;
        }
    }
    // Icon heights count the colour rows and the mask rows together, so they are halved instead,
    // e.g. a stored 64 gives 32 colour rows.
    if (layout.height < 0 && !inIcon) {
        layout.topDown = true;
        layout.height = -layout.height;
    }
    if (inIcon)
        layout.height /= 2;
    if (!pictureSizeAllowed(layout.width, layout.height))
        return false;
    const int bpp = layout.bitsPerPixel;
    // Only these depth and compression pairs are decoded; any other pair fails the header.
    const bool rleFits = (layout.compression == kRle8 && bpp == 8) || (layout.compression == kRle4 && bpp == 4);
    const bool masksFit = (layout.compression == kBitfields || layout.compression == kAlphaBitfields) &&
                          (bpp == 16 || bpp == 32);
    const bool plainFits = layout.compression == kRgb &&
                           (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
    if (!rleFits && !masksFit && !plainFits)
        return false;
    // Uncompressed 16-bit pixels are 5-5-5 with no alpha, and uncompressed 32-bit pixels keep
    // alpha in the top byte; alphaUse later decides whether that byte counts.
    if (layout.compression == kRgb && bpp == 16)
        layout.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
    if (layout.compression == kRgb && bpp == 32)
        layout.channels = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(0xFF000000)};
    if (bpp <= 8) {
        // A count of zero or above 2^bpp means the full palette, e.g. 256 entries at 8 bpp; the
        // count is then cut to the whole entries left in the span.
        std::size_t count = coloursUsed == 0 || coloursUsed > (1u << bpp) ? (1u << bpp) : coloursUsed;
        count = std::min(count, (dib.size() - std::min(dib.size(), paletteAt)) / paletteEntry);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = paletteAt + i * paletteEntry;
            // Entries are stored blue, green, red; any fourth byte is ignored.
            layout.palette.push_back(Rgba{dib[at + 2], dib[at + 1], dib[at], 255});
        }
        // Moving past the palette makes paletteAt the default place of the pixels.
        paletteAt += count * paletteEntry;
    }
    // A pixel offset given by the caller wins only when it is non-zero and inside the span.
    layout.pixelOffset = pixelOffset != 0 && pixelOffset < dib.size() ? pixelOffset : paletteAt;
    return true;
}

// Rows are padded to 4 bytes, e.g. 3 pixels at 24 bpp take (72+31)/32*4 = 12 bytes, and 10 pixels
// at 1 bpp take 4.
std::size_t rowStride(std::int64_t width, int bitsPerPixel)
{
    return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);
}

// Where decoded pixels go, by their row from the top: straight into the frame, or into a reducer.
struct FrameSink {
    PictureFrame& frame;
    // The readers keep x and y inside the frame; this writes without checking.
    void put(std::int64_t x, std::int64_t y, const std::uint8_t* rgba)
    {
        std::copy_n(rgba, 4, &frame.rgba[static_cast<std::size_t>((y * frame.width + x) * 4)]);
    }
};

struct ReducerSink {
    BoxReducer& reducer;
    void put(std::int64_t x, std::int64_t y, const std::uint8_t* rgba) { reducer.add(x, y, rgba); }
};

std::int64_t rowFromTop(const DibLayout& layout, std::int64_t storedRow)
{
    // Bottom-up data stores the bottom row first, e.g. with height 10 stored row 0 becomes row 9.
    return layout.topDown ? storedRow : layout.height - 1 - storedRow;
}

Rgba paletteColour(const DibLayout& layout, std::uint32_t index)
{
    return index < layout.palette.size() ? layout.palette[index] : Rgba{};
}

template <class Sink>
void put(Sink& sink, const DibLayout& layout, std::int64_t x, std::int64_t storedRow, Rgba colour)
{
    const std::uint8_t rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    sink.put(x, rowFromTop(layout, storedRow), rgba);
}

std::uint32_t maskedValue(const std::uint8_t* line, std::size_t stride, int bpp, std::int64_t x)
{
    // Reads 2 bytes at x*2 for 16 bpp and 4 bytes at x*4 otherwise, both little-endian.
    return bpp == 16 ? readLe16(ByteSpan(line, stride), static_cast<std::size_t>(x) * 2)
                     : readLe32(ByteSpan(line, stride), static_cast<std::size_t>(x) * 4);
}

// What the alpha channel of 16- and 32-bit pixels holds. Most writers leave the fourth byte of 32-bit
// pixels zero: an all-zero alpha means an opaque picture.
struct AlphaUse {
    bool meaningful = false;  // some pixel has a non-zero alpha
    bool belowFull = false;   // and then some pixel is not fully opaque
};

// Scans every pixel once before any is decoded, so the readers know whether to trust the alpha
// channel.
AlphaUse alphaUse(ByteSpan dib, const DibLayout& layout)
{
    AlphaUse use;
    const Channel& alpha = layout.channels[3];
    // Without an alpha mask or at another depth, both flags stay false.
    if (alpha.max == 0 || (layout.bitsPerPixel != 16 && layout.bitsPerPixel != 32))
        return use;
    const std::size_t stride = rowStride(layout.width, layout.bitsPerPixel);
    for (std::int64_t row = 0; row < layout.height; ++row) {
        const std::uint8_t* line = dib.data() + layout.pixelOffset + static_cast<std::size_t>(row) * stride;
        for (std::int64_t x = 0; x < layout.width; ++x) {
            const std::uint8_t a = alpha.of(maskedValue(line, stride, layout.bitsPerPixel, x));
            use.meaningful = use.meaningful || a != 0;
            use.belowFull = use.belowFull || a != 255;
        }
    }
    // An all-zero alpha sets belowFull, since 0 is not 255, but not meaningful; clearing belowFull
    // then reports the picture as plain opaque.
    use.belowFull = use.meaningful && use.belowFull;
    return use;
}

// An icon's colour rows are followed by a one-bit mask in which set bits mark transparent pixels.
// Null when there is no mask to apply: it is missing, or 32-bit pixels carry real alpha, which wins.
const std::uint8_t* iconMask(ByteSpan dib, const DibLayout& layout, const AlphaUse& alpha)
{
    // When every alpha is 255, the mask still applies to a 32-bit icon.
    if (layout.bitsPerPixel == 32 && alpha.belowFull)
        return nullptr;
    // The mask follows the padded colour rows; its rows are padded to 4 bytes as well, e.g. 4
    // bytes for 16 pixels.
    const std::size_t maskAt = layout.pixelOffset + rowStride(layout.width, layout.bitsPerPixel) * static_cast<std::size_t>(layout.height);
    const std::size_t stride = rowStride(layout.width, 1);
    if (maskAt > dib.size() || dib.size() - maskAt < stride * static_cast<std::size_t>(layout.height))
        return nullptr; // no mask: keep the picture opaque
    return dib.data() + maskAt;
}

// The caller has checked that every row is there.
template <class Sink>
void readUncompressed(ByteSpan dib, const DibLayout& layout, bool inIcon, Sink& sink)
{
    const std::size_t stride = rowStride(layout.width, layout.bitsPerPixel);
    const int bpp = layout.bitsPerPixel;
    const AlphaUse alpha = alphaUse(dib, layout);
    const std::uint8_t* mask = inIcon ? iconMask(dib, layout, alpha) : nullptr;
    const std::size_t maskStride = rowStride(layout.width, 1);
    for (std::int64_t row = 0; row < layout.height; ++row) {
        const std::uint8_t* line = dib.data() + layout.pixelOffset + static_cast<std::size_t>(row) * stride;
        const std::uint8_t* maskLine = mask != nullptr ? mask + static_cast<std::size_t>(row) * maskStride : nullptr;
        for (std::int64_t x = 0; x < layout.width; ++x) {
            Rgba colour;
            if (bpp <= 8) {
                // Sub-byte pixels are packed from the high bit, e.g. at 4 bpp pixel 3 is bit 12,
                // so byte 1 with shift 0 (the low nibble).
                const std::int64_t bit = x * bpp;
                const int shift = 8 - bpp - static_cast<int>(bit % 8);
                colour = paletteColour(layout, (line[bit / 8] >> shift) & ((1u << bpp) - 1));
            } else if (bpp == 24) {
                const std::uint8_t* p = line + x * 3;
                colour = Rgba{p[2], p[1], p[0], 255};
            } else {
                const std::uint32_t value = maskedValue(line, stride, bpp, x);
                const auto& c = layout.channels;
                // Alpha comes from the channel only when some pixel has non-zero alpha; otherwise
                // every pixel is opaque.
                colour = Rgba{c[0].of(value), c[1].of(value), c[2].of(value), alpha.meaningful ? c[3].of(value) : std::uint8_t{255}};
            }
            // Bit 0x80>>(x%8) of byte x/8 marks pixel x; a set bit clears alpha.
            if (maskLine != nullptr && (maskLine[x / 8] & (0x80 >> (x % 8))))
                colour.a = 0;
            put(sink, layout, x, row, colour);
        }
    }
}

// Run-length data: pixels that the runs skip stay transparent. Runs only move right and up, so no
// pixel is painted twice.
template <class Sink>
bool readRunLength(ByteSpan dib, const DibLayout& layout, Sink& sink)
{
    const bool four = layout.compression == kRle4;
    std::size_t at = layout.pixelOffset;
    std::int64_t x = 0, row = 0;
    // paint drops pixels past the right or last row, but still advances x, so a run that overflows
    // a line is clipped and not wrapped.
    auto paint = [&](std::uint32_t index) {
        if (x < layout.width && row < layout.height)
            put(sink, layout, x, row, paletteColour(layout, index));
        ++x;
    };
    while (at + 1 < dib.size()) {
        const std::uint8_t count = dib[at], value = dib[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                paint(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            return true;
        } else if (value == 2) { // move right and up
            // The delta needs two more bytes; data that ends before them fails.
            if (at + 1 >= dib.size())
                return false;
            x += dib[at];
            row += dib[at + 1];
            at += 2;
        } else { // a literal stretch, padded to a 16-bit boundary
            // Bytes of literal data, e.g. 5 four-bit pixels take 3 bytes, then one pad byte brings
            // the step to 4.
            const std::size_t length = four ? (value + 1u) / 2 : value;
            if (dib.size() - at < length)
                return false;
            for (int i = 0; i < value; ++i)
                paint(four ? (i % 2 == 0 ? dib[at + i / 2] >> 4 : dib[at + i / 2] & 0x0F) : dib[at + i]);
            at += length + (length % 2);
        }
        // Running past the last row ends the picture successfully without an end mark.
        if (row >= layout.height)
            return true;
    }
    return false; // the data ended without its end mark
}

template <class Sink>
bool readPixels(ByteSpan dib, const DibLayout& layout, bool inIcon, Sink& sink)
{
    // Only run-length data can fail here, since decodeDib has already checked that uncompressed
    // rows are all present.
    if (layout.compression == kRle8 || layout.compression == kRle4)
        return readRunLength(dib, layout, sink);
    readUncompressed(dib, layout, inIcon, sink);
    return true;
}

} // namespace

bool decodeDib(ByteSpan dib, std::size_t pixelOffset, bool inIcon, PictureFrame& out, const DecodeLimit& limit)
{
    DibLayout layout;
    if (!readHeader(dib, pixelOffset, inIcon, layout))
        return false;
    const bool runLength = layout.compression == kRle8 || layout.compression == kRle4;
    // Uncompressed pixels must all be there; checking first avoids allocating for a truncated file.
    const std::size_t needed = rowStride(layout.width, layout.bitsPerPixel) * static_cast<std::size_t>(layout.height);
    // Testing the offset first keeps the subtraction from wrapping.
    if (!runLength && (layout.pixelOffset > dib.size() || dib.size() - layout.pixelOffset < needed))
        return false;
    const Reduction reduction = reductionFor(layout.width, layout.height, limit);
    // On this path out is only assigned after a successful read, so a failure leaves it unchanged.
    if (reduction.reduces()) {
        BoxReducer reducer(reduction);
        ReducerSink sink{reducer};
        if (!readPixels(dib, layout, inIcon, sink))
            return false;
        out = reducer.frame();
        return true;
    }
    // Here out is replaced before reading, so when run-length data fails it holds a partly painted
    // frame.
    out = blankFrame(static_cast<int>(layout.width), static_cast<int>(layout.height));
    FrameSink sink{out};
    return readPixels(dib, layout, inIcon, sink);
}

bool decodeBmp(ByteSpan bytes, Picture& out, const DecodeLimit& limit)
{
    constexpr std::size_t kFileHeader = 14;
    // The file header plus the smallest info header, the 12-byte one, must be present.
    if (bytes.size() < kFileHeader + 12)
        return false;
    const std::uint32_t pixelsAt = readLe32(bytes, 10);
    // The stored offset counts from the start of the file; subtracting the file header makes it
    // relative to the info header, e.g. 54 gives 40. A value of 14 or less becomes 0, which places
    // the pixels after the palette.
    const std::size_t pixelOffset = pixelsAt > kFileHeader ? pixelsAt - kFileHeader : 0;
    PictureFrame frame;
    if (!decodeDib(bytes.subspan(kFileHeader), pixelOffset, false, frame, limit))
        return false;
    out.frames.push_back(std::move(frame));
    return true;
}
