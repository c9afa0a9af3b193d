#pragma once

// Hand-made image bytes for the decoder tests: each builder writes a small picture of a known pattern.

#include "platform/bytes.h"
#include "platform/picture/picture.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

using Colour = std::array<std::uint8_t, 4>; // r, g, b, a

// Pure colours survive every format's colour depth unchanged (5-bit channels included).
inline const std::vector<Colour> kPatternColours = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// Pixel (x, y) has colour (x + 2y) % colours of kPatternColours.
PictureFrame patternFrame(int width, int height, int colours = 4);
PictureFrame solidFrame(int width, int height, Colour colour);
Colour pixelOf(const PictureFrame& frame, int x, int y);

// BMP with a file header; bitsPerPixel 1, 4 or 8 use kPatternColours as the palette.
Bytes bmpOf(const PictureFrame& frame, int bitsPerPixel, bool topDown = false);
// A BMP of the given 8-bit palette and raw run-length data (compression 1 for 8 bits, 2 for 4 bits).
Bytes runLengthBmp(int width, int height, int bitsPerPixel, const Bytes& runs);

// An icon entry as a DIB: 32-bit with alpha, or 8-bit with the mask marking alpha-0 pixels transparent.
Bytes iconDibOf(const PictureFrame& frame, int bitsPerPixel);
struct IconImage {
    int width;
    int height;
    int bitsPerPixel;
    Bytes data; // DIB or PNG
};
Bytes icoOf(const std::vector<IconImage>& images);

// PCX: 8-bit with a 256-colour palette (pattern colours) or 24-bit in three planes.
Bytes pcxOf(const PictureFrame& frame, bool trueColour);

// GIF through giflib: each frame an image from kPatternColours (alpha 0 = transparent index) placed at
// left, top; the screen has the first frame's size.
struct GifFrame {
    PictureFrame picture;
    int delayHundredths = 0;
    int disposal = 0;
    bool interlaced = false;
    int left = 0;
    int top = 0;
};
Bytes gifOf(const std::vector<GifFrame>& frames);

// JPEG stored as colour, grey (from the red channel) or Adobe-style inverted CMYK, optionally progressive.
enum class JpegStorage { colour, grey, cmyk };
Bytes jpegOf(const PictureFrame& frame, JpegStorage storage, bool progressive = false);

// A PNG header (signature, IHDR with a correct CRC) claiming the given size, then a tiny IDAT and IEND.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height);

// Large pictures, written a row at a time from a function of the pixel's position, so that building
// one never holds its pixels.
using ColourAt = std::function<Colour(int x, int y)>;

// The pattern colours in four quadrants: red top left, green top right, blue bottom left, white
// bottom right (index (x >= width / 2) + 2 (y >= height / 2) of kPatternColours).
Colour quadrantColour(int x, int y, int width, int height);

// PNG through libpng's row writer, 8-bit RGBA, optionally Adam7-interlaced.
Bytes pngRowsOf(int width, int height, const ColourAt& colourAt, bool interlaced = false);
// JPEG stored as colour or Adobe-style inverted CMYK, optionally progressive.
Bytes jpegRowsOf(int width, int height, const ColourAt& colourAt, JpegStorage storage, bool progressive = false);
// GIF of one image with the pattern colours as palette; alpha 0 is the transparent index.
Bytes gifRowsOf(int width, int height, const ColourAt& colourAt);
// Uncompressed BMP of 1, 4 or 8 bits with the pattern colours as palette (1 bit: the first two).
Bytes bmpRowsOf(int width, int height, const ColourAt& colourAt, int bitsPerPixel);
// Run-length BMP of 8 or 4 bits, pattern colours as palette, bottom row first; alpha 0 is left unpainted.
Bytes runLengthBmpRowsOf(int width, int height, const ColourAt& colourAt, int bitsPerPixel);
// PCX: 8-bit with the pattern colours as palette, or 24-bit in three planes.
Bytes pcxRowsOf(int width, int height, const ColourAt& colourAt, bool trueColour);
// An icon entry as a one-bit DIB (the first two pattern colours) whose mask marks alpha-0 pixels transparent.
Bytes iconDibRowsOf(int width, int height, const ColourAt& colourAt);
