/*
 * Builds encoded test pictures in BMP, ICO, PCX, GIF, PNG and JPEG form, either from a
 * PictureFrame (row-major RGBA bytes) or, in the *RowsOf variants, from a ColourAt callback asked
 * one pixel at a time. Palette formats turn each colour into its index in kPatternColours and
 * throw std::logic_error for any other colour. Output collects in a Bytes vector. giflib and
 * libpng append to it through write callbacks handed that vector as their user pointer.
 * Little-endian helpers lay out the BMP and ICO headers, and big-endian ones lay out the PNG
 * chunks.
 */
#include "picture_builders.h"

#include "platform/picture/picture_encoding.h"

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Writes the low 16 bits of value, low byte first.
void putLe16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLe32(Bytes& out, std::uint32_t value)
{
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

// Most significant byte first, as PNG lengths and CRCs are stored.
void putBe32(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Only red, green and blue are compared, so alpha never affects the index; the first equal entry
// wins.
int paletteIndex(const Colour& colour)
{
    for (std::size_t i = 0; i < kPatternColours.size(); ++i)
        if (std::equal(colour.begin(), colour.begin() + 3, kPatternColours[i].begin()))
            return static_cast<int>(i);
    throw std::logic_error("colour outside the pattern palette");
}

// DIB rows are padded to a multiple of four bytes: width 5 at 24 bpp is 120 bits, (120 + 31) / 32
// * 4 = 16 bytes, one of them padding.
std::size_t strideOf(int width, int bitsPerPixel) { return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4); }

// Pixel rows as a DIB stores them, bottom-up unless topDown.
Bytes dibPixels(const PictureFrame& frame, int bpp, bool topDown)
{
    const std::size_t stride = strideOf(frame.width, bpp);
    // Zero-filled so padding stays zero and palette indices can be OR-ed into place.
    Bytes pixels(stride * static_cast<std::size_t>(frame.height), 0);
    for (int row = 0; row < frame.height; ++row) {
        // row is the position in the output; y is the frame row it takes, the last frame row first
        // unless topDown.
        const int y = topDown ? row : frame.height - 1 - row;
        std::uint8_t* line = pixels.data() + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < frame.width; ++x) {
            const Colour c = pixelOf(frame, x, y);
            if (bpp <= 8) {
                const int bit = x * bpp;
                // Indices are packed from the high bits down: at 4 bpp, x = 0 shifts by 4 into the
                // high nibble and x = 1 by 0 into the low one.
                line[bit / 8] |= static_cast<std::uint8_t>(paletteIndex(c) << (8 - bpp - bit % 8));
            } else if (bpp == 16) {
                // 5-5-5 with the top bit clear, each channel keeping its top five bits: (255, 0,
                // 8) gives 31 << 10 | 1 = 0x7C01, stored as 01 7C.
                const std::uint32_t v = (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3);
                line[x * 2] = static_cast<std::uint8_t>(v);
                line[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                // 24 and 32 bpp store blue, green, red, and 32 bpp adds alpha as the fourth byte.
                const int size = bpp / 8;
                line[x * size] = c[2];
                line[x * size + 1] = c[1];
                line[x * size + 2] = c[0];
                if (size == 4)
                    line[x * size + 3] = c[3];
            }
        }
    }
    return pixels;
}

// A 40-byte info header; a negative height from bmpOf arrives here as its two's-complement bit
// pattern, which marks a top-down DIB.
Bytes infoHeader(int width, int height, int bpp, std::uint32_t compression, std::uint32_t colours)
{
    Bytes out;
    putLe32(out, 40);
    putLe32(out, static_cast<std::uint32_t>(width));
    putLe32(out, static_cast<std::uint32_t>(height));
    putLe16(out, 1);
    putLe16(out, static_cast<std::uint32_t>(bpp));
    putLe32(out, compression);
    // The image size field stays 0 and the pixel data is left to speak for itself.
    putLe32(out, 0);
    putLe32(out, 2835);
    putLe32(out, 2835);
    putLe32(out, colours);
    putLe32(out, 0);
    return out;
}

void appendPalette(Bytes& out, std::size_t entries)
{
    for (std::size_t i = 0; i < entries; ++i) {
        // Entries past the pattern colours are opaque black; each entry is stored blue, green,
        // red, then a zero byte.
        const Colour c = i < kPatternColours.size() ? kPatternColours[i] : Colour{0, 0, 0, 255};
        out.insert(out.end(), {c[2], c[1], c[0], 0});
    }
}

// Prepends the 14-byte file header: the total size and the pixel offset both count those 14 bytes.
Bytes withFileHeader(const Bytes& dib, std::size_t pixelOffsetInDib)
{
    Bytes out = {'B', 'M'};
    putLe32(out, static_cast<std::uint32_t>(14 + dib.size()));
    putLe32(out, 0);
    putLe32(out, static_cast<std::uint32_t>(14 + pixelOffsetInDib));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// PCX run-length coding: a count byte is 0xC0 | run, so a run holds at most 63 bytes. A single
// byte with both top bits set must still be written as a run of one, so that it is not read as a
// count. Example: 05 05 05 C1 becomes C3 05 C1 C1.
void appendRuns(Bytes& out, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size;) {
        std::size_t run = 1;
        while (i + run < size && run < 63 && data[i + run] == data[i])
            ++run;
        if (run > 1 || (data[i] & 0xC0) == 0xC0)
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(data[i]);
        i += run;
    }
}

// giflib output callback; UserData is the Bytes given to EGifOpen, and returning size reports
// every byte as written.
int writeGifBytes(GifFileType* gif, const GifByteType* data, int size)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// GIF pictures are drawn with the pattern colours; the palette's last entry is the transparent one.
constexpr int kGifTransparent = 7;

// Alpha 0 maps to the transparent entry whatever its red, green and blue; other colours go through
// paletteIndex.
GifPixelType gifIndexOf(const Colour& colour)
{
    return static_cast<GifPixelType>(colour[3] == 0 ? kGifTransparent : paletteIndex(colour));
}

// A GIF89a whose screen is width x height, with the pattern colours as its palette; `writeImages`
// puts its images in.
template <typename WriteImages>
Bytes gifWith(int width, int height, const WriteImages& writeImages)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeGifBytes, &error);
    if (gif == nullptr)
        throw std::runtime_error("EGifOpen failed");
    // Unused entries of the eight-entry map stay zero, which is black.
    GifColorType colours[8] = {};
    for (std::size_t i = 0; i < kPatternColours.size(); ++i)
        colours[i] = {kPatternColours[i][0], kPatternColours[i][1], kPatternColours[i][2]};
    ColorMapObject* map = GifMakeMapObject(8, colours);
    EGifSetGifVersion(gif, true);
    // Colour resolution 3 and background index 0 for the whole screen.
    EGifPutScreenDesc(gif, width, height, 3, 0, map);
    writeImages(gif);
    GifFreeMapObject(map);
    EGifCloseFile(gif, &error);
    return out;
}

// The graphics control extension for the next image, with the palette's transparent entry.
void putGifControl(GifFileType* gif, int disposal, int delayHundredths)
{
    // Every control block names kGifTransparent, so an image can leave pixels see-through by using
    // that index.
    GraphicsControlBlock gcb{disposal, false, delayHundredths, kGifTransparent};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
}

// libpng output callback; the io pointer is the Bytes set with png_set_write_fn.
void writePngBytes(png_structp png, png_bytep data, std::size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Output goes straight into the vector, so there is nothing to flush.
void flushNothing(png_structp) {}

// The rows between setjmp and the end: libpng errors jump out of here.
void writePngRows(png_structp png, png_infop info, int width, int height, const ColourAt& colourAt, bool interlaced,
                  std::vector<std::uint8_t>& row)
{
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1 favours speed over size.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // With Adam7, png_set_interlace_handling returns 7 and libpng expects every row to be passed
    // once in each of those passes.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            // libpng takes from a row only the pixels of the pass it belongs to, if any.
            if (!interlaced || PNG_ROW_IN_INTERLACE_PASS(y, pass))
                for (int x = 0; x < width; ++x)
                    std::copy_n(colourAt(x, y).begin(), 4, &row[static_cast<std::size_t>(x) * 4]);
            // Rows outside the current pass are still written, carrying stale contents, which
            // libpng skips.
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
}

// Packs one DIB row of palette indices the way dibPixels does, into a fresh zeroed line padded to
// four bytes; each index must fit in bpp bits.
void appendIndexRow(Bytes& out, int width, int bpp, const std::function<int(int)>& indexAt)
{
    Bytes line(strideOf(width, bpp), 0);
    for (int x = 0; x < width; ++x) {
        const int bit = x * bpp;
        line[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(indexAt(x) << (8 - bpp - bit % 8));
    }
    out.insert(out.end(), line.begin(), line.end());
}

} // namespace

// Pixel (x, y) gets pattern colour (x + 2y) % colours, so each row shifts the pattern by two: with
// 4 colours, (1, 1) gets colour 3. colours must lie between 1 and kPatternColours.size().
PictureFrame patternFrame(int width, int height, int colours)
{
    // The solid frame only sizes the buffer; every pixel is overwritten below.
    PictureFrame frame = solidFrame(width, height, {0, 0, 0, 255});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(kPatternColours[static_cast<std::size_t>((x + 2 * y) % colours)].begin(), 4,
                        &frame.rgba[(static_cast<std::size_t>(y) * width + x) * 4]);
    return frame;
}

PictureFrame solidFrame(int width, int height, Colour colour)
{
    PictureFrame frame;
    frame.width = width;
    frame.height = height;
    for (int i = 0; i < width * height; ++i)
        frame.rgba.insert(frame.rgba.end(), colour.begin(), colour.end());
    return frame;
}

// x and y must lie inside the frame; no bounds are checked.
Colour pixelOf(const PictureFrame& frame, int x, int y)
{
    Colour c;
    std::copy_n(&frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4], 4, c.begin());
    return c;
}

namespace {

// The frame's pixels as a source of colours for the row-by-row builders; the frame must outlive it.
ColourAt colourOf(const PictureFrame& frame)
{
    return [&frame](int x, int y) { return pixelOf(frame, x, y); };
}

} // namespace

Bytes bmpOf(const PictureFrame& frame, int bitsPerPixel, bool topDown)
{
    // Depths up to 8 bpp get a full palette of 2^bpp entries; deeper ones store colours directly
    // and get none.
    const std::uint32_t colours = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
    Bytes dib = infoHeader(frame.width, topDown ? -frame.height : frame.height, bitsPerPixel, 0, colours);
    appendPalette(dib, colours);
    const std::size_t pixelsAt = dib.size();
    const Bytes pixels = dibPixels(frame, bitsPerPixel, topDown);
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    return withFileHeader(dib, pixelsAt);
}

// The caller's runs are stored verbatim as pixel data. Compression 1 is chosen for 8 bpp and 2
// otherwise, with four palette entries.
Bytes runLengthBmp(int width, int height, int bitsPerPixel, const Bytes& runs)
{
    Bytes dib = infoHeader(width, height, bitsPerPixel, bitsPerPixel == 8 ? 1 : 2, 4);
    appendPalette(dib, 4);
    const std::size_t pixelsAt = dib.size();
    dib.insert(dib.end(), runs.begin(), runs.end());
    return withFileHeader(dib, pixelsAt);
}

Bytes iconDibOf(const PictureFrame& frame, int bitsPerPixel)
{
    const std::uint32_t colours = bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
    // Height is doubled because an icon DIB holds the colour image and then the AND mask, and it
    // has no file header.
    Bytes dib = infoHeader(frame.width, frame.height * 2, bitsPerPixel, 0, colours);
    appendPalette(dib, colours);
    PictureFrame opaque = frame;
    if (bitsPerPixel <= 8) // transparent pixels still need a palette colour under the mask
        for (std::size_t i = 0; i < opaque.rgba.size(); i += 4)
            if (opaque.rgba[i + 3] == 0)
                std::copy_n(kPatternColours[0].begin(), 4, &opaque.rgba[i]);
    const Bytes pixels = dibPixels(opaque, bitsPerPixel, false);
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    // The mask is 1 bpp, bottom-up like the image, with a bit set where alpha is 0; width 20 needs
    // (20 + 31) / 32 * 4 = 4 bytes per row.
    const std::size_t maskStride = strideOf(frame.width, 1);
    Bytes mask(maskStride * static_cast<std::size_t>(frame.height), 0);
    for (int row = 0; row < frame.height; ++row)
        for (int x = 0; x < frame.width; ++x)
            if (pixelOf(frame, x, frame.height - 1 - row)[3] == 0)
                mask[static_cast<std::size_t>(row) * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    dib.insert(dib.end(), mask.begin(), mask.end());
    return dib;
}

// An icon directory: reserved 0, type 1, the image count, then one 16-byte entry per image,
// followed by the image data in the same order.
Bytes icoOf(const std::vector<IconImage>& images)
{
    Bytes out;
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, static_cast<std::uint32_t>(images.size()));
    // Data starts after the 6-byte header and all entries: with two images the first one begins at
    // 38.
    std::size_t offset = 6 + 16 * images.size();
    for (const IconImage& image : images) {
        // A size of 256 does not fit the byte and is stored as 0.
        out.push_back(static_cast<std::uint8_t>(image.width == 256 ? 0 : image.width));
        out.push_back(static_cast<std::uint8_t>(image.height == 256 ? 0 : image.height));
        out.push_back(0);
        out.push_back(0);
        putLe16(out, 1);
        putLe16(out, static_cast<std::uint32_t>(image.bitsPerPixel));
        putLe32(out, static_cast<std::uint32_t>(image.data.size()));
        putLe32(out, static_cast<std::uint32_t>(offset));
        offset += image.data.size();
    }
    for (const IconImage& image : images)
        out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

Bytes pcxOf(const PictureFrame& frame, bool trueColour)
{
    return pcxRowsOf(frame.width, frame.height, colourOf(frame), trueColour);
}

Bytes gifOf(const std::vector<GifFrame>& frames)
{
    // The screen takes the first frame's size, so frames must not be empty.
    const PictureFrame& first = frames.front().picture;
    return gifWith(first.width, first.height, [&frames](GifFileType* gif) {
        for (const GifFrame& frame : frames) {
            putGifControl(gif, frame.disposal, frame.delayHundredths);
            const PictureFrame& p = frame.picture;
            EGifPutImageDesc(gif, frame.left, frame.top, p.width, p.height, frame.interlaced, nullptr);
            std::vector<int> rows;
            for (int y = 0; y < p.height; ++y)
                rows.push_back(y);
            // GIF interlacing sends every eighth row from 0, then every eighth from 4, every
            // fourth from 2 and every second from 1: height 5 gives rows 0, 4, 2, 1, 3.
            if (frame.interlaced) {
                rows.clear();
                const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
                for (int pass = 0; pass < 4; ++pass)
                    for (int y = starts[pass]; y < p.height; y += steps[pass])
                        rows.push_back(y);
            }
            for (int y : rows) {
                std::vector<GifPixelType> line;
                for (int x = 0; x < p.width; ++x)
                    line.push_back(gifIndexOf(pixelOf(p, x, y)));
                EGifPutLine(gif, line.data(), p.width);
            }
        }
    });
}

// A PNG whose IHDR claims width x height while its IDAT holds the same fixed eight bytes whatever
// size is claimed.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&out](const char* type, const Bytes& data) {
        putBe32(out, static_cast<std::uint32_t>(data.size()));
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        // The CRC covers the chunk type and data but not the length.
        putBe32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    Bytes header;
    putBe32(header, width);
    putBe32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

Bytes jpegOf(const PictureFrame& frame, JpegStorage storage, bool progressive)
{
    return jpegRowsOf(frame.width, frame.height, colourOf(frame), storage, progressive);
}

// The pattern colour of the quadrant holding (x, y): 0 top left, 1 top right, 2 bottom left, 3
// bottom right. With height 5, rows 2 and up count as the bottom half.
Colour quadrantColour(int x, int y, int width, int height)
{
    return kPatternColours[static_cast<std::size_t>((x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0))];
}

Bytes pngRowsOf(int width, int height, const ColourAt& colourAt, bool interlaced)
{
    Bytes out;
    // Created before setjmp, so the error path can return normally and let the vector be
    // destroyed.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4, 0);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error jumps back here and the result is empty Bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, writePngBytes, flushNothing);
    writePngRows(png, info, width, height, colourAt, interlaced, row);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes jpegRowsOf(int width, int height, const ColourAt& colourAt, JpegStorage storage, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest fills buffer and size as compression runs; the buffer is copied and then freed
    // below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // The colour space and component count are set before jpeg_set_defaults, which chooses its
    // settings from them.
    info.input_components = storage == JpegStorage::grey ? 1 : storage == JpegStorage::cmyk ? 4 : 3;
    info.in_color_space = storage == JpegStorage::grey ? JCS_GRAYSCALE : storage == JpegStorage::cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Four bytes per pixel covers all three storage layouts.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = colourAt(x, y);
            // Grey keeps only the red byte of each colour.
            if (storage == JpegStorage::grey)
                row[static_cast<std::size_t>(x)] = c[0];
            else if (storage == JpegStorage::cmyk) // inverted inks with no black: the stored bytes are r, g, b, 255
                std::copy_n(Colour{c[0], c[1], c[2], 255}.begin(), 4, &row[static_cast<std::size_t>(x) * 4]);
            else
                std::copy_n(c.begin(), 3, &row[static_cast<std::size_t>(x) * 3]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// One image covering the whole screen, with disposal 0 and no delay.
Bytes gifRowsOf(int width, int height, const ColourAt& colourAt)
{
    return gifWith(width, height, [&](GifFileType* gif) {
        putGifControl(gif, 0, 0);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        std::vector<GifPixelType> line(static_cast<std::size_t>(width));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[static_cast<std::size_t>(x)] = gifIndexOf(colourAt(x, y));
            EGifPutLine(gif, line.data(), width);
        }
    });
}

// Only palette depths up to 8 bpp fit here, and every colour must be a pattern colour; rows are
// written bottom-up.
Bytes bmpRowsOf(int width, int height, const ColourAt& colourAt, int bitsPerPixel)
{
    const std::uint32_t colours = 1u << bitsPerPixel;
    Bytes dib = infoHeader(width, height, bitsPerPixel, 0, colours);
    appendPalette(dib, colours);
    const std::size_t pixelsAt = dib.size();
    dib.reserve(dib.size() + strideOf(width, bitsPerPixel) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        appendIndexRow(dib, width, bitsPerPixel, [&](int x) { return paletteIndex(colourAt(x, height - 1 - row)); });
    return withFileHeader(dib, pixelsAt);
}

// Builds run-length pixel data row by row, bottom-up. Runs hold up to 255 pixels of one colour.
// Transparent runs become a delta that moves right without drawing. Each row ends with 0 0, and
// the bitmap ends with 0 1.
Bytes runLengthBmpRowsOf(int width, int height, const ColourAt& colourAt, int bitsPerPixel)
{
    Bytes dib = infoHeader(width, height, bitsPerPixel, bitsPerPixel == 8 ? 1 : 2, 4);
    appendPalette(dib, 4);
    const std::size_t pixelsAt = dib.size();
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        for (int x = 0; x < width;) {
            const Colour first = colourAt(x, y);
            int run = 1;
            // Example at 8 bpp: a row A A T T T B, with T transparent, becomes 02 a, 00 02 03 00,
            // 01 b, 00 00.
            while (x + run < width && run < 255 && colourAt(x + run, y) == first)
                ++run;
            if (first[3] == 0) { // skipped: move right
                dib.insert(dib.end(), {0, 2, static_cast<std::uint8_t>(run), 0});
            } else {
                const int index = paletteIndex(first);
                dib.push_back(static_cast<std::uint8_t>(run));
                // In 4 bpp runs the two nibbles alternate, so putting the index in both gives one
                // colour across the run.
                dib.push_back(static_cast<std::uint8_t>(bitsPerPixel == 8 ? index : index << 4 | index));
            }
            x += run;
        }
        dib.insert(dib.end(), {0, 0});
    }
    dib.insert(dib.end(), {0, 1});
    return withFileHeader(dib, pixelsAt);
}

Bytes pcxRowsOf(int width, int height, const ColourAt& colourAt, bool trueColour)
{
    const int planes = trueColour ? 3 : 1;
    // Each plane's line is rounded up to an even byte count: width 5 gives 6.
    const std::size_t bytesPerLine = static_cast<std::size_t>((width + 1) / 2 * 2);
    Bytes out(128, 0);
    // The PCX header fields: identifier, version, run-length encoding and 8 bits per plane, then
    // the last x and y, little-endian. Then come the plane count, bytes per line and palette type
    // at 65 to 68; everything else stays zero.
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = static_cast<std::uint8_t>(width - 1);
    out[9] = static_cast<std::uint8_t>((width - 1) >> 8);
    out[10] = static_cast<std::uint8_t>(height - 1);
    out[11] = static_cast<std::uint8_t>((height - 1) >> 8);
    out[65] = static_cast<std::uint8_t>(planes);
    out[66] = static_cast<std::uint8_t>(bytesPerLine);
    out[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    out[68] = 1;
    // Padding bytes are never written, so they stay zero in every row.
    Bytes line(bytesPerLine * static_cast<std::size_t>(planes), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = colourAt(x, y);
            if (trueColour)
                for (std::size_t plane = 0; plane < 3; ++plane)
                    line[plane * bytesPerLine + static_cast<std::size_t>(x)] = c[plane];
            else
                line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(paletteIndex(c));
        }
        // Each whole scanline, all planes together, is coded as one stretch of runs.
        appendRuns(out, line.data(), line.size());
    }
    // Palette pictures end with 0x0C and 256 RGB triples: the first four pattern colours, then
    // black.
    if (!trueColour) {
        out.push_back(0x0C);
        for (int i = 0; i < 256; ++i) {
            const Colour c = i < 4 ? kPatternColours[static_cast<std::size_t>(i)] : Colour{0, 0, 0, 255};
            out.insert(out.end(), {c[0], c[1], c[2]});
        }
    }
    return out;
}

Bytes iconDibRowsOf(int width, int height, const ColourAt& colourAt)
{
    // A 1 bpp icon DIB with a two-entry palette, so opaque colours must be one of the first two
    // pattern colours.
    Bytes dib = infoHeader(width, height * 2, 1, 0, 2);
    appendPalette(dib, 2);
    for (int row = 0; row < height; ++row)
        appendIndexRow(dib, width, 1, [&](int x) {
            const Colour c = colourAt(x, height - 1 - row);
            // Transparent pixels take index 0 in the image; the mask row below hides them.
            return c[3] == 0 ? 0 : paletteIndex(c);
        });
    for (int row = 0; row < height; ++row)
        appendIndexRow(dib, width, 1, [&](int x) { return colourAt(x, height - 1 - row)[3] == 0 ? 1 : 0; });
    return dib;
}
