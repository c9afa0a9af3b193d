/*
 * Recognises a picture's format from its first bytes and hands the bytes to the matching codec,
 * returning an empty Picture when the format is unknown or decoding fails. It also holds helpers
 * the codecs share: the pixel-count check, the zeroed frame they fill in, and bounds-checked
 * little-endian reads.
 */
#include "platform/picture/picture.h"

#include "platform/picture/picture_codecs.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool startsWith(const Bytes& bytes, std::initializer_list<std::uint8_t> prefix)
{
    // The size test must come first; std::equal would otherwise read past the end of a short
    // buffer.
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

} // namespace

bool pictureSizeAllowed(std::int64_t width, std::int64_t height)
{
    // With a limit of 10, width 3 allows 10 / 3 = 3 rows (9 pixels) and rejects 4 rows.
    if (width <= 0 || height <= 0)
        return false;
    // Dividing instead of multiplying keeps hostile sizes from overflowing.
    return width <= kMaxPicturePixels && height <= kMaxPicturePixels / width;
}

PictureFrame blankFrame(int width, int height)
{
    PictureFrame frame;
    frame.width = width;
    frame.height = height;
    // All bytes are zero, so every pixel starts as transparent black until a codec paints it.
    frame.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return frame;
}

std::uint32_t readLe16(ByteSpan bytes, std::size_t at)
{
    // Testing at > size first keeps size - at from wrapping; a read past the end gives 0 instead
    // of failing.
    if (at > bytes.size() || bytes.size() - at < 2)
        return 0;
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t readLe32(ByteSpan bytes, std::size_t at)
{
    if (at > bytes.size() || bytes.size() - at < 4)
        return 0;
    // Bytes 01 02 03 04 give 0x04030201.
    return readLe16(bytes, at) | readLe16(bytes, at + 2) << 16;
}

PictureFormat pictureFormatOf(const Bytes& bytes)
{
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return PictureFormat::png;
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return PictureFormat::jpeg;
    if (startsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || startsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::gif;
    if (startsWith(bytes, {'B', 'M'}))
        return PictureFormat::bmp;
    // Icon directory: reserved 0, type 1, then a non-zero image count.
    if (startsWith(bytes, {0, 0, 1, 0}) && bytes.size() >= 6 && (bytes[4] != 0 || bytes[5] != 0))
        return PictureFormat::icon;
    // PCX: maker 10, a known version, run-length encoding 1.
    if (bytes.size() >= 3 && bytes[0] == 0x0A && bytes[2] == 1 &&
        (bytes[1] == 0 || bytes[1] == 2 || bytes[1] == 3 || bytes[1] == 4 || bytes[1] == 5))
        return PictureFormat::pcx;
    return PictureFormat::unknown;
}

Picture decodePicture(const Bytes& bytes) { return decodePicture(bytes, DecodeLimit{}); }

Picture decodePicture(const Bytes& bytes, const DecodeLimit& limit)
{
    const ByteSpan span(bytes.data(), bytes.size());
    Picture picture;
    bool decoded = false;
    switch (pictureFormatOf(bytes)) {
    case PictureFormat::png: decoded = decodePng(span, picture, limit); break;
    case PictureFormat::jpeg: decoded = decodeJpeg(span, picture, limit); break;
    case PictureFormat::gif: decoded = decodeGif(span, picture, limit); break;
    case PictureFormat::bmp: decoded = decodeBmp(span, picture, limit); break;
    case PictureFormat::icon: decoded = decodeIcon(span, picture, limit); break;
    case PictureFormat::pcx: decoded = decodePcx(span, picture, limit); break;
    case PictureFormat::unknown: break;
    }
    // A decoder that claims success but produced no frames still yields the empty Picture, so
    // callers only need to check frames.
    if (!decoded || picture.frames.empty())
        return {};
    return picture;
}
