/*
 * Draws a poster of posterWidth by posterHeight pixels, with a frame, a darker band and a number
 * in a dot font, in colours taken from a seed. It then encodes the poster with libpng, libjpeg or
 * giflib. The Canvas holds one palette index per pixel: PNG and JPEG get it expanded to RGB, while
 * GIF gets the indices and the palette directly. An unknown format or a failing encoder gives an
 * empty vector.
 */
#include "posters.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 5 x 7 dot font for the digits, one row a byte, the high five bits used.
constexpr std::uint8_t digitFont[10][7] = {
    {0x70, 0x88, 0x98, 0xA8, 0xC8, 0x88, 0x70}, {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70},
    {0x70, 0x88, 0x08, 0x10, 0x20, 0x40, 0xF8}, {0xF8, 0x10, 0x20, 0x10, 0x08, 0x88, 0x70},
    {0x10, 0x30, 0x50, 0x90, 0xF8, 0x10, 0x10}, {0xF8, 0x80, 0xF0, 0x08, 0x08, 0x88, 0x70},
    {0x30, 0x40, 0x80, 0xF0, 0x88, 0x88, 0x70}, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x40, 0x40},
    {0x70, 0x88, 0x88, 0x70, 0x88, 0x88, 0x70}, {0x70, 0x88, 0x88, 0x78, 0x08, 0x10, 0x60},
};

// Eight colour slots: 0 background, 1 band, 2 digits, 3 frame; the GIF palette uses them as they are.
struct Canvas {
    // One palette index per pixel, row by row; every pixel starts in slot 0.
    std::vector<std::uint8_t> index = std::vector<std::uint8_t>(posterWidth * posterHeight, 0);
    // draw sets only slots 0 to 3; the others stay zero.
    std::uint8_t palette[8][3] = {};

    // Fills the half-open rectangle from x0 to x1 and y0 to y1, clipped pixel by pixel, so a
    // rectangle reaching past the canvas is cut rather than written out of bounds.
    void fill(int x0, int y0, int x1, int y1, std::uint8_t colour)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (x >= 0 && y >= 0 && x < posterWidth && y < posterHeight)
                    index[static_cast<std::size_t>(y * posterWidth + x)] = colour;
    }

    // Each index becomes its slot's three bytes; for example, slot 2 becomes 250, 250, 240.
    Bytes rgb() const
    {
        Bytes out;
        out.reserve(index.size() * 3);
        for (std::uint8_t i : index)
            out.insert(out.end(), palette[i], palette[i] + 3);
        return out;
    }
};

Canvas draw(int number, std::uint32_t seed)
{
    Canvas c;
    // Each channel lies between 60 and 199 and comes from a different part of the seed. Example:
    // seed 100 gives r 160, g 74 (100 / 7 = 14) and b 62 (100 / 49 = 2).
    const std::uint8_t r = static_cast<std::uint8_t>(60 + seed % 140);
    const std::uint8_t g = static_cast<std::uint8_t>(60 + (seed / 7) % 140);
    const std::uint8_t b = static_cast<std::uint8_t>(60 + (seed / 49) % 140);
    // The band, slot 1, is the background at half brightness.
    const std::uint8_t colours[4][3] = {{r, g, b},
                                        {static_cast<std::uint8_t>(r / 2), static_cast<std::uint8_t>(g / 2),
                                         static_cast<std::uint8_t>(b / 2)},
                                        {250, 250, 240},
                                        {30, 30, 30}};
    std::memcpy(c.palette, colours, sizeof colours);
    // Four strips 4 pixels wide make the frame; the band then covers rows 130 to 179 inside it.
    c.fill(0, 0, posterWidth, 4, 3);
    c.fill(0, posterHeight - 4, posterWidth, posterHeight, 3);
    c.fill(0, 0, 4, posterHeight, 3);
    c.fill(posterWidth - 4, 0, posterWidth, posterHeight, 3);
    c.fill(4, 130, posterWidth - 4, 180, 1);

    // A negative number is drawn as 0, and only the last four digits are kept: 12345 is drawn as
    // "2345".
    const std::string digits = std::to_string(number < 0 ? 0 : number % 10000);
    const int scale = digits.size() > 3 ? 5 : 7;
    // Each glyph is 5 dots wide plus a 1-dot gap, with the last gap dropped. Example: "42" at
    // scale 7 is 2 * 42 - 7 = 77 pixels wide, and four digits at scale 5 are 4 * 30 - 5 = 115.
    const int width = static_cast<int>(digits.size()) * 6 * scale - scale;
    int x = (posterWidth - width) / 2;
    const int y = 40;
    for (char d : digits) {
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (digitFont[d - '0'][row] & (0x80 >> col))
                    c.fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, 2);
        x += 6 * scale;
    }
    return c;
}

Bytes encodePng(const Canvas& canvas)
{
    const Bytes pixels = canvas.rgb();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = posterWidth;
    image.height = posterHeight;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, asks only for the size; the second writes into a buffer of
    // that size. A row stride of 0 means packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return {};
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

Bytes encodeJpeg(const Canvas& canvas)
{
    Bytes pixels = canvas.rgb();
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this memory buffer itself; it is copied out, then released with
    // free after the compressor is destroyed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = posterWidth;
    cinfo.image_height = posterHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // A row is posterWidth * 3 bytes of packed RGB.
        JSAMPROW row = pixels.data() + static_cast<std::size_t>(cinfo.next_scanline) * posterWidth * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// giflib's output callback: appends each piece to the vector passed to EGifOpen as UserData.
int writeGifBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

Bytes encodeGif(const Canvas& canvas)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeGifBytes, &error);
    if (gif == nullptr)
        return {};
    GifColorType colours[8];
    for (int i = 0; i < 8; ++i)
        colours[i] = {canvas.palette[i][0], canvas.palette[i][1], canvas.palette[i][2]};
    ColorMapObject* map = GifMakeMapObject(8, colours);
    // An 8-colour global map with background index 0, then one image, not interlaced and with no
    // local map, covering the whole canvas.
    bool ok = map != nullptr && EGifPutScreenDesc(gif, posterWidth, posterHeight, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, posterWidth, posterHeight, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < posterHeight; ++y) {
        // The canvas is const, but EGifPutLine takes a non-const pointer.
        auto* line = const_cast<GifPixelType*>(canvas.index.data() + static_cast<std::size_t>(y) * posterWidth);
        ok = EGifPutLine(gif, line, posterWidth) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The file is closed even after a failed step, so the giflib handle is always released.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok)
        return {};
    return out;
}

} // namespace

// The canvas is drawn before the format is checked; an unknown format returns an empty vector.
Bytes makePoster(const std::string& format, int number, std::uint32_t seed)
{
    const Canvas canvas = draw(number, seed);
    if (format == "png")
        return encodePng(canvas);
    if (format == "jpg")
        return encodeJpeg(canvas);
    if (format == "gif")
        return encodeGif(canvas);
    return {};
}
