#pragma once

#include "platform/bytes.h"

#include <cstdint>
#include <vector>

// One decoded image: straight (not premultiplied) RGBA, 4 bytes a pixel, rows top to bottom.
struct PictureFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int delayMs = 0; // how long an animation frame stays; 0 for a still picture
};

// What a picture box shows. No frames means "show no picture"; more than one is an animation.
struct Picture {
    std::vector<PictureFrame> frames;

    bool empty() const { return frames.empty(); }
    bool animated() const { return frames.size() > 1; }
    int width() const { return frames.empty() ? 0 : frames.front().width; }
    int height() const { return frames.empty() ? 0 : frames.front().height; }
};

// Image bytes come from the network: no picture may claim more pixels than this, checked before any allocation.
inline constexpr std::int64_t kMaxPicturePixels = 50'000'000;

enum class PictureFormat { unknown, png, jpeg, gif, bmp, icon, pcx };

// The format announced by the leading bytes; nothing is decoded.
PictureFormat pictureFormatOf(const Bytes& bytes);

// Decodes PNG, JPEG, GIF (every frame), BMP, icon and PCX bytes. Unknown, damaged, truncated or oversized
// input gives an empty Picture; nothing throws. Safe to call from several threads at once.
Picture decodePicture(const Bytes& bytes);

// The size a picture is shown at: a picture box that stretches what it is given to this size.
// A side of 0 or less sets no limit on either side.
struct DecodeLimit {
    int maxWidth = 0;
    int maxHeight = 0;

    bool limits() const { return maxWidth > 0 && maxHeight > 0; }
};

// How much the frames of one decode for a limit may hold together: this many times the limit's area
// (64 frames at the limit's size, 16 at twice it each way). Frames past it are dropped; the rest still play.
inline constexpr std::int64_t kLimitedAnimationAreas = 64;

// A progressive (multi-scan) JPEG keeps every coefficient of the whole image while it decodes, whatever
// the output size; decoding for a limit refuses one whose coefficients would take more than this.
inline constexpr std::int64_t kMaxLimitedJpegCoefficientBytes = 6 << 20;

// Decodes as decodePicture(bytes) does, but no larger than needed for `limit`: a side larger than twice
// the limit's comes out between the limit and twice it (the picture box stretches it), a smaller side
// as it is. Pictures larger than that are reduced while they decode (JPEG through the codec's own
// scaling, the other formats row by row into an averaging grid of the output's size), so a decode
// takes memory of the order of the output, not of the picture. The codec's scaling of a JPEG takes
// both sides down by one factor, so there a side that fits may come out smaller too, still covering
// the limit's side.
Picture decodePicture(const Bytes& bytes, const DecodeLimit& limit);
