#include "platform/picture/picture_codecs.h"
#include "platform/picture/picture_encoding.h"

#include <png.h>

#include <cstring>

namespace {

// Deflate packs at most 1032 bytes into one, and every pixel takes at least one bit before packing, so a
// short file claiming a huge picture is damaged: refusing it early saves allocating for nothing.
bool plausibleForSize(std::int64_t width, std::int64_t height, std::size_t encodedSize)
{
    const std::int64_t leastRawBytes = height * (1 + (width + 7) / 8);
    return leastRawBytes / 1100 <= static_cast<std::int64_t>(encodedSize);
}

} // namespace

bool decodePng(ByteSpan bytes, Picture& out)
{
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
