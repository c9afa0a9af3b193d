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
