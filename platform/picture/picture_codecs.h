#pragma once

// The per-format decoders behind decodePicture. Each takes the whole encoded image, fills `out` and
// answers false (leaving `out` unspecified) when the bytes do not decode.

#include "platform/picture/picture.h"

#include <cstddef>
#include <cstdint>
#include <span>

using ByteSpan = std::span<const std::uint8_t>;

bool decodePng(ByteSpan bytes, Picture& out);
bool decodeJpeg(ByteSpan bytes, Picture& out);
bool decodeGif(ByteSpan bytes, Picture& out);
bool decodeBmp(ByteSpan bytes, Picture& out);
bool decodeIcon(ByteSpan bytes, Picture& out);
bool decodePcx(ByteSpan bytes, Picture& out);

// A device-independent bitmap: header, palette and pixels. `pixelOffset` is where the pixels begin
// (0: right after the palette). In an icon the height counts the colour rows and the transparency mask.
bool decodeDib(ByteSpan dib, std::size_t pixelOffset, bool inIcon, PictureFrame& out);

// True when width x height is positive and within kMaxPicturePixels, without overflow.
bool pictureSizeAllowed(std::int64_t width, std::int64_t height);

// A frame of the given size with every pixel transparent black; the caller has checked the size.
PictureFrame blankFrame(int width, int height);

// Little-endian readers that answer 0 past the end.
std::uint32_t readLe16(ByteSpan bytes, std::size_t at);
std::uint32_t readLe32(ByteSpan bytes, std::size_t at);
