#pragma once

// The per-format decoders behind decodePicture. Each takes the whole encoded image, fills `out` and
// answers false (leaving `out` unspecified) when the bytes do not decode. With a limit that limits, a
// decoder gives frames no larger than reductionFor() allows and takes memory of the order of those.

#include "platform/picture/picture.h"

#include <cstddef>
#include <cstdint>
#include <span>

using ByteSpan = std::span<const std::uint8_t>;

bool decodePng(ByteSpan bytes, Picture& out, const DecodeLimit& limit = {});
bool decodeJpeg(ByteSpan bytes, Picture& out, const DecodeLimit& limit = {});
bool decodeGif(ByteSpan bytes, Picture& out, const DecodeLimit& limit = {});
bool decodeBmp(ByteSpan bytes, Picture& out, const DecodeLimit& limit = {});
bool decodeIcon(ByteSpan bytes, Picture& out, const DecodeLimit& limit = {});
bool decodePcx(ByteSpan bytes, Picture& out, const DecodeLimit& limit = {});

// A device-independent bitmap: header, palette and pixels. `pixelOffset` is where the pixels begin
// (0: right after the palette). In an icon the height counts the colour rows and the transparency mask.
bool decodeDib(ByteSpan dib, std::size_t pixelOffset, bool inIcon, PictureFrame& out, const DecodeLimit& limit = {});

// How a picture of sourceWidth x sourceHeight comes out for a limit: each output pixel is the average of
// a box of factorX x factorY source pixels (the boxes of the last column and row may be cut short).
// A side no larger than twice the limit's keeps factor 1; a larger one gets the smallest whole factor
// that brings it within twice the limit, which leaves it no smaller than the limit.
struct Reduction {
    std::int64_t sourceWidth = 0;
    std::int64_t sourceHeight = 0;
    std::int64_t factorX = 1;
    std::int64_t factorY = 1;
    int width = 0;  // the output's
    int height = 0;

    bool reduces() const { return factorX > 1 || factorY > 1; }
};

// The caller has checked the source size with pictureSizeAllowed.
Reduction reductionFor(std::int64_t sourceWidth, std::int64_t sourceHeight, const DecodeLimit& limit);

// A streamed decoder at a reduced size keeps at most one source row of this many pixels.
inline constexpr std::int64_t kMaxStreamedRowPixels = 1 << 16;

// Averages source pixels, given in any order, each at most once, into the boxes of a Reduction. Colours
// are averaged weighted by their alpha, so transparent pixels do not darken their neighbours; a source
// pixel never given counts as transparent black. Holds four 64-bit sums an output pixel.
class BoxReducer {
public:
    explicit BoxReducer(const Reduction& reduction);

    // Source pixel (x, y), straight RGBA; the caller keeps x and y within the source.
    void add(std::int64_t x, std::int64_t y, const std::uint8_t* rgba)
    {
        addTo(static_cast<std::size_t>((y / reduction_.factorY) * reduction_.width + x / reduction_.factorX) * 4, rgba);
    }
    // A whole source row from x = 0, `count` pixels of straight RGBA.
    void addRow(std::int64_t y, const std::uint8_t* rgba, std::int64_t count);
    PictureFrame frame() const;

private:
    void addTo(std::size_t at, const std::uint8_t* rgba)
    {
        const std::uint64_t alpha = rgba[3];
        sums_[at] += rgba[0] * alpha;
        sums_[at + 1] += rgba[1] * alpha;
        sums_[at + 2] += rgba[2] * alpha;
        sums_[at + 3] += alpha;
    }

    Reduction reduction_;
    std::vector<std::uint64_t> sums_; // per output pixel: red, green and blue times alpha, alpha
};

// How many pixels the frames of one animation may hold together.
std::int64_t animationPixelBudget(const DecodeLimit& limit);

// True when width x height is positive and within kMaxPicturePixels, without overflow.
bool pictureSizeAllowed(std::int64_t width, std::int64_t height);

// A frame of the given size with every pixel transparent black; the caller has checked the size.
PictureFrame blankFrame(int width, int height);

// Little-endian readers that answer 0 past the end.
std::uint32_t readLe16(ByteSpan bytes, std::size_t at);
std::uint32_t readLe32(ByteSpan bytes, std::size_t at);
