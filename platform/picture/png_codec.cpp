#include "platform/picture/picture_codecs.h"
#include "platform/picture/picture_encoding.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// Deflate packs at most 1032 bytes into one, and every pixel takes at least one bit before packing, so a
// short file claiming a huge picture is damaged: refusing it early saves allocating for nothing.
bool plausibleForSize(std::int64_t width, std::int64_t height, std::size_t encodedSize)
{
    const std::int64_t leastRawBytes = height * (1 + (width + 7) / 8);
    return leastRawBytes / 1100 <= static_cast<std::int64_t>(encodedSize);
}

// Every chunk's declared length must fit in the bytes that follow it. libpng allocates, and
// fills, a text chunk's declared size before it finds the file too short, so a damaged length
// would make a file of a hundred bytes take up to 2 GB.
bool chunksFitInBytes(ByteSpan bytes)
{
    constexpr std::size_t signatureSize = 8;
    constexpr std::size_t chunkFrame = 12; // length, type, and the check sum after the data
    for (std::size_t at = signatureSize; at < bytes.size();) {
        if (bytes.size() - at < chunkFrame)
            return false;
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16
                                   | std::size_t{bytes[at + 2]} << 8 | std::size_t{bytes[at + 3]};
        if (length > bytes.size() - at - chunkFrame)
            return false;
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0)
            return true;
        at += chunkFrame + length;
    }
    return true;
}

struct PngSource {
    ByteSpan bytes;
    std::size_t position = 0;
};

void readPngBytes(png_structp png, png_bytep data, std::size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->position < length)
        png_error(png, "truncated");
    std::memcpy(data, source->bytes.data() + source->position, length);
    source->position += length;
}

[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngWarning(png_structp, png_const_charp) {}

// The steps between setjmp and the end; any libpng error jumps out of here. Every row goes through
// one row buffer into the reducer: libpng keeps a row or two of its own, nothing of the whole picture.
bool readReducedRows(png_structp png, png_infop info, const Reduction& reduction, std::vector<std::uint8_t>& row,
                     BoxReducer& reducer)
{
    png_read_info(png, info);
    if (png_get_image_width(png, info) != reduction.sourceWidth || png_get_image_height(png, info) != reduction.sourceHeight)
        return false;
    png_set_expand(png); // palette to RGB, grey under 8 bits to 8 bits, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != row.size())
        return false;
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    const auto width = static_cast<png_uint_32>(reduction.sourceWidth);
    const auto height = static_cast<png_uint_32>(reduction.sourceHeight);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            if (!interlaced) {
                reducer.addRow(y, row.data(), width);
                continue;
            }
            // With libpng's interlace handling a pass writes only its own pixels into the row.
            if (!PNG_ROW_IN_INTERLACE_PASS(y, pass))
                continue;
            for (png_uint_32 x = PNG_PASS_START_COL(pass); x < width; x += PNG_PASS_COL_OFFSET(pass))
                reducer.add(x, y, &row[static_cast<std::size_t>(x) * 4]);
        }
    // The chunks after the image data (texts, the end marker) are not read: the picture is whole, and
    // the reader of pictures that need no reduction does not insist on them either.
    return true;
}

// Runs the row reader under libpng's error jump. Kept apart and never inlined, so that no object
// with a destructor (nor any of the standard library's internals) shares a frame with setjmp.
[[gnu::noinline]] bool readUnderErrorJump(png_structp png, png_infop info, PngSource& source,
                                           const Reduction& reduction, std::vector<std::uint8_t>& row,
                                           BoxReducer& reducer)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readPngBytes);
    return readReducedRows(png, info, reduction, row, reducer);
}

// libpng's row reader in place of the simplified one, which wants the whole picture in memory.
bool decodeReducedPng(ByteSpan bytes, const Reduction& reduction, PictureFrame& out)
{
    if (reduction.sourceWidth > kMaxStreamedRowPixels)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(reduction.sourceWidth) * 4);
    BoxReducer reducer(reduction);
    const bool decoded = readUnderErrorJump(png, info, source, reduction, row, reducer);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        return false;
    out = reducer.frame();
    return true;
}

} // namespace

bool decodePng(ByteSpan bytes, Picture& out, const DecodeLimit& limit)
{
    if (!chunksFitInBytes(bytes))
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // The header alone may claim any size up to 2^31 a side: refuse before libpng allocates for it.
    if (!pictureSizeAllowed(image.width, image.height) || !plausibleForSize(image.width, image.height, bytes.size())) {
        png_image_free(&image);
        return false;
    }
    const Reduction reduction = reductionFor(image.width, image.height, limit);
    if (reduction.reduces()) {
        png_image_free(&image);
        PictureFrame frame;
        if (!decodeReducedPng(bytes, reduction, frame))
            return false;
        out.frames.push_back(std::move(frame));
        return true;
    }
    image.format = PNG_FORMAT_RGBA;
    PictureFrame frame = blankFrame(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, frame.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    out.frames.push_back(std::move(frame));
    return true;
}

Bytes encodePng(const PictureFrame& frame)
{
    if (!pictureSizeAllowed(frame.width, frame.height) ||
        frame.rgba.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4)
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, frame.rgba.data(), 0, nullptr))
        return {};
    Bytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, frame.rgba.data(), 0, nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}
