// libFuzzer targets for the picture decoders (platform/picture), one binary a format: the driver is
// built with FUZZ_FORMAT_PNG, _JPEG, _GIF, _BMP, _ICON or _PCX and hands the input to that decoder.
// Every target checks:
// - a decoded picture is well formed: frames of a positive size within kMaxPicturePixels whose
//   RGBA buffers hold exactly width x height pixels; a still picture has no delay;
// - decoding is repeatable: the same bytes give the same pixels (checked for small pictures);
// - decodePicture, for bytes that announce this format, gives what the format's decoder gives
//   (compared for small pictures), and nothing when that decoder fails; decoding for a shown size
//   (a DecodeLimit) gives sides between the limit and twice it where the picture's are larger, the
//   picture's own otherwise.
// A GIF, BMP or JPEG whose header announces more pixels (over all the frames it may hold) than
// kFullDecodePixels, within the decoder's own limit, is decoded only for a shown size.
// And by format:
// - PNG: the picture encoded again with encodePng decodes to the same pixels;
// - JPEG: opaque; encoded again with encodeJpeg, it decodes to a picture of the same size;
// - GIF: every frame has the canvas's size; pixels are opaque or transparent black; an animation's
//   frames stay at least 20 ms;
// - BMP: written again as a 32-bit bitfield BMP (bottom-up and top-down) it decodes to the same
//   pixels (an all-transparent picture reads as opaque, as the decoder promises for 32-bit files);
// - icon: one picture; put into an icon again as PNG it decodes to the same pixels;
// - PCX: written again as 24-bit (or, when not opaque, 32-bit) run-length PCX it decodes to the
//   same pixels.
// The checks that walk every pixel are in picture_pixels.cpp, built without coverage instrumentation.
// Build and run: fuzz/run_all.sh.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "picture_pixels.h"
#include "platform/picture/picture.h"
#include "platform/picture/picture_codecs.h"
#include "platform/picture/picture_encoding.h"

using fuzz::check;

namespace {

#if defined(FUZZ_FORMAT_PNG)
constexpr PictureFormat kFormat = PictureFormat::png;
bool decodeFormat(ByteSpan bytes, Picture& out) { return decodePng(bytes, out); }
#elif defined(FUZZ_FORMAT_JPEG)
constexpr PictureFormat kFormat = PictureFormat::jpeg;
bool decodeFormat(ByteSpan bytes, Picture& out) { return decodeJpeg(bytes, out); }
#elif defined(FUZZ_FORMAT_GIF)
constexpr PictureFormat kFormat = PictureFormat::gif;
bool decodeFormat(ByteSpan bytes, Picture& out) { return decodeGif(bytes, out); }
#elif defined(FUZZ_FORMAT_BMP)
constexpr PictureFormat kFormat = PictureFormat::bmp;
bool decodeFormat(ByteSpan bytes, Picture& out) { return decodeBmp(bytes, out); }
#elif defined(FUZZ_FORMAT_ICON)
constexpr PictureFormat kFormat = PictureFormat::icon;
bool decodeFormat(ByteSpan bytes, Picture& out) { return decodeIcon(bytes, out); }
#elif defined(FUZZ_FORMAT_PCX)
constexpr PictureFormat kFormat = PictureFormat::pcx;
bool decodeFormat(ByteSpan bytes, Picture& out) { return decodePcx(bytes, out); }
#else
#error "build with one of FUZZ_FORMAT_PNG, _JPEG, _GIF, _BMP, _ICON, _PCX"
#endif

// Small pictures (up to 256 x 256) are encoded again and decoded a second time in full; larger ones
// are decoded once more only for a shown size. A few hundred bytes may claim a picture of many
// megapixels, and the round trips pass over every pixel several times: the same code runs for a
// small picture, at a small part of the cost.
constexpr std::int64_t kSmallPicturePixels = 1 << 16;

bool small(const Picture& picture) { return std::int64_t{picture.width()} * picture.height() <= kSmallPicturePixels; }

// Pictures whose header announces more pixels than this (within the decoder's own limit) are decoded
// only for a shown size. A few hundred bytes may announce tens of millions of pixels (run-length BMP,
// a JPEG of empty blocks, a GIF canvas): decoded in full, they cost a second of filling and copying
// and of the decoder's per-pixel work, and no code of the decoder runs at that size that does not run
// at a smaller one. Pictures past the decoder's limit are still handed to it in full: it refuses them
// before it allocates, or checkWellFormed fails. A GIF decoded in full costs only memory to fill and
// copy (its pixels are painted only where its images lie), so its bound is higher; it counts every
// frame the file may hold, as each is a copy of the whole canvas.
#if defined(FUZZ_FORMAT_GIF)
constexpr std::int64_t kFullDecodePixels = 1 << 21;
#else
constexpr std::int64_t kFullDecodePixels = kSmallPicturePixels;
#endif

[[maybe_unused]] std::uint32_t readBe16(ByteSpan bytes, std::size_t at)
{
    return at + 2 <= bytes.size() ? static_cast<std::uint32_t>(bytes[at]) << 8 | bytes[at + 1] : 0;
}

// The picture's sides as its header announces them, for the formats whose header is read in a few
// lines; 0 x 0 where it is cut short or not read here (such a picture is decoded in full).
std::pair<std::int64_t, std::int64_t> announcedSize([[maybe_unused]] ByteSpan bytes)
{
#if defined(FUZZ_FORMAT_GIF)
    // The logical screen: every frame has its size.
    return {readLe16(bytes, 6), readLe16(bytes, 8)};
#elif defined(FUZZ_FORMAT_BMP)
    // The file header, then the DIB header: 16-bit sides in the 12-byte core header, else signed
    // 32-bit ones, a negative height meaning top-down rows.
    if (readLe32(bytes, 14) == 12)
        return {readLe16(bytes, 18), readLe16(bytes, 20)};
    const std::int64_t height = static_cast<std::int32_t>(readLe32(bytes, 22));
    return {static_cast<std::int32_t>(readLe32(bytes, 18)), height < 0 ? -height : height};
#elif defined(FUZZ_FORMAT_JPEG)
    // The markers after the start of image, up to the first start of frame (any but DHT, JPG, DAC).
    // Bytes between markers are skipped, as the decoder skips them.
    for (std::size_t at = 2; at + 4 <= bytes.size();) {
        const std::uint8_t marker = bytes[at + 1];
        if (bytes[at] != 0xFF || marker == 0xFF || marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += bytes[at] != 0xFF || marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {readBe16(bytes, at + 7), readBe16(bytes, at + 5)};
        at += 2 + readBe16(bytes, at + 2);
    }
    return {0, 0};
#else
    return {0, 0};
#endif
}

// How many frames the bytes may decode to at the most: a GIF's every image opens with an image
// separator byte (0x2C), and the decoder keeps at most 1000.
std::int64_t mostFrames([[maybe_unused]] ByteSpan bytes)
{
#if defined(FUZZ_FORMAT_GIF)
    // Counted with memchr, outside the coverage instrumentation.
    std::int64_t separators = 0;
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = at + bytes.size();
    while (at != end && (at = static_cast<const std::uint8_t*>(std::memchr(at, 0x2C, static_cast<std::size_t>(end - at)))) != nullptr) {
        ++separators;
        ++at;
    }
    return std::min<std::int64_t>(separators, 1000);
#else
    return 1;
#endif
}

// Whether the driver decodes these bytes only for a shown size.
bool decodedOnlyForALimit(ByteSpan bytes)
{
    const auto [width, height] = announcedSize(bytes);
    return pictureSizeAllowed(width, height) && width * height > kFullDecodePixels / std::max<std::int64_t>(mostFrames(bytes), 1);
}

bool samePixels(const PictureFrame& a, const PictureFrame& b)
{
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba && a.delayMs == b.delayMs;
}

bool samePicture(const Picture& a, const Picture& b)
{
    return a.frames.size() == b.frames.size() && std::equal(a.frames.begin(), a.frames.end(), b.frames.begin(), samePixels);
}

[[maybe_unused]] void putLe16(Bytes& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

[[maybe_unused]] void putLe32(Bytes& bytes, std::uint32_t value)
{
    putLe16(bytes, value & 0xFFFF);
    putLe16(bytes, value >> 16);
}

// A BMP with a 108-byte header, 32 bits a pixel under alpha, red, green and blue masks.
[[maybe_unused]] Bytes writeBmp32(const PictureFrame& frame, bool topDown)
{
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(frame.rgba.size());
    Bytes bytes;
    bytes.push_back('B');
    bytes.push_back('M');
    putLe32(bytes, 14 + 108 + pixelBytes);
    putLe32(bytes, 0);
    putLe32(bytes, 14 + 108);
    putLe32(bytes, 108);
    putLe32(bytes, static_cast<std::uint32_t>(frame.width));
    putLe32(bytes, static_cast<std::uint32_t>(topDown ? -frame.height : frame.height));
    putLe16(bytes, 1);
    putLe16(bytes, 32);
    putLe32(bytes, 3); // bitfields
    putLe32(bytes, pixelBytes);
    putLe32(bytes, 2835);
    putLe32(bytes, 2835);
    putLe32(bytes, 0);
    putLe32(bytes, 0);
    putLe32(bytes, 0x00FF0000);
    putLe32(bytes, 0x0000FF00);
    putLe32(bytes, 0x000000FF);
    putLe32(bytes, 0xFF000000);
    bytes.resize(14 + 108, 0);
    for (int row = 0; row < frame.height; ++row) {
        const int y = topDown ? row : frame.height - 1 - row;
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
            bytes.push_back(p[2]);
            bytes.push_back(p[1]);
            bytes.push_back(p[0]);
            bytes.push_back(p[3]);
        }
    }
    return bytes;
}

// A 24-bit PCX (three planes of eight bits) or, with `alpha`, a 32-bit one (four planes), every
// scan line run-length encoded.
[[maybe_unused]] Bytes writePcx(const PictureFrame& frame, bool alpha)
{
    const int planes = alpha ? 4 : 3;
    Bytes bytes(128, 0);
    bytes[0] = 0x0A;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = 8;
    const std::uint32_t right = static_cast<std::uint32_t>(frame.width - 1);
    const std::uint32_t bottom = static_cast<std::uint32_t>(frame.height - 1);
    bytes[8] = static_cast<std::uint8_t>(right);
    bytes[9] = static_cast<std::uint8_t>(right >> 8);
    bytes[10] = static_cast<std::uint8_t>(bottom);
    bytes[11] = static_cast<std::uint8_t>(bottom >> 8);
    bytes[65] = static_cast<std::uint8_t>(planes);
    const std::size_t perLine = static_cast<std::size_t>(frame.width) + (frame.width % 2);
    bytes[66] = static_cast<std::uint8_t>(perLine);
    bytes[67] = static_cast<std::uint8_t>(perLine >> 8);
    std::vector<std::uint8_t> line;
    for (int y = 0; y < frame.height; ++y) {
        line.clear();
        for (int plane = 0; plane < planes; ++plane) {
            for (std::size_t x = 0; x < perLine; ++x) {
                const std::size_t column = std::min<std::size_t>(x, static_cast<std::size_t>(frame.width) - 1);
                line.push_back(frame.rgba[(static_cast<std::size_t>(y) * frame.width + column) * 4 + plane]);
            }
        }
        for (std::size_t k = 0; k < line.size();) {
            std::size_t run = 1;
            while (k + run < line.size() && run < 63 && line[k + run] == line[k])
                ++run;
            if (run > 1 || (line[k] & 0xC0) == 0xC0)
                bytes.push_back(static_cast<std::uint8_t>(0xC0 | run));
            bytes.push_back(line[k]);
            k += run;
        }
    }
    return bytes;
}

// An icon directory of one entry holding `image`.
[[maybe_unused]] Bytes writeIcon(const PictureFrame& frame, const Bytes& image)
{
    Bytes bytes;
    putLe16(bytes, 0);
    putLe16(bytes, 1);
    putLe16(bytes, 1);
    bytes.push_back(static_cast<std::uint8_t>(frame.width >= 256 ? 0 : frame.width));
    bytes.push_back(static_cast<std::uint8_t>(frame.height >= 256 ? 0 : frame.height));
    bytes.push_back(0);
    bytes.push_back(0);
    putLe16(bytes, 1);
    putLe16(bytes, 32);
    putLe32(bytes, static_cast<std::uint32_t>(image.size()));
    putLe32(bytes, 22);
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
}

void checkWellFormed(const Picture& picture)
{
    check(!picture.frames.empty(), "a decoded picture has a frame");
    for (const PictureFrame& frame : picture.frames) {
        check(frame.width > 0 && frame.height > 0, "a frame has a positive size");
        check(static_cast<std::int64_t>(frame.width) * frame.height <= kMaxPicturePixels, "a frame is within the pixel limit");
        check(frame.rgba.size() == static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4,
              "a frame holds four bytes for each pixel");
    }
    if (!picture.animated())
        check(picture.frames[0].delayMs == 0, "a still picture has no delay");
}

// A GIF animation, decoded in full or for a limit: at most 1000 frames of one size, each staying at
// least 20 ms.
[[maybe_unused]] void checkGifFrames(const Picture& picture)
{
    check(picture.frames.size() <= 1000, "an animation keeps at most 1000 frames");
    for (const PictureFrame& each : picture.frames) {
        check(each.width == picture.width() && each.height == picture.height(), "every frame has the canvas's size");
        if (picture.animated())
            check(each.delayMs >= 20, "an animation frame stays at least 20 ms");
    }
}

void checkFormat(const Picture& picture)
{
    [[maybe_unused]] const PictureFrame& frame = picture.frames[0];
    [[maybe_unused]] const bool roundTrip = small(picture);
#if defined(FUZZ_FORMAT_GIF)
    checkGifFrames(picture);
    for (const PictureFrame& each : picture.frames)
        check(fuzz::everyPixelOpaqueOrClear(each), "a pixel is opaque or transparent black");
#else
    check(picture.frames.size() == 1, "one picture");
#endif
#if defined(FUZZ_FORMAT_PNG)
    if (roundTrip) {
        Picture again;
        const Bytes encoded = encodePng(frame);
        check(decodePng(ByteSpan(encoded.data(), encoded.size()), again) && again.frames.size() == 1
                  && samePixels(again.frames[0], frame),
              "a picture encoded again as PNG decodes to the same pixels");
    }
#elif defined(FUZZ_FORMAT_JPEG)
    check(fuzz::everyPixelOpaque(frame), "a JPEG picture is opaque");
    if (roundTrip) {
        Picture again;
        const Bytes encoded = encodeJpeg(frame, 50);
        check(decodeJpeg(ByteSpan(encoded.data(), encoded.size()), again) && again.frames.size() == 1
                  && again.frames[0].width == frame.width && again.frames[0].height == frame.height,
              "a picture encoded again as JPEG decodes to the same size");
    }
#elif defined(FUZZ_FORMAT_BMP)
    if (roundTrip) {
        PictureFrame expected = frame;
        if (!fuzz::anyPixelAlpha(frame))
            for (std::size_t k = 3; k < expected.rgba.size(); k += 4)
                expected.rgba[k] = 255;
        for (bool topDown : {false, true}) {
            Picture again;
            const Bytes written = writeBmp32(frame, topDown);
            check(decodeBmp(ByteSpan(written.data(), written.size()), again) && again.frames.size() == 1
                      && samePixels(again.frames[0], expected),
                  "a picture written again as a 32-bit BMP decodes to the same pixels");
        }
    }
#elif defined(FUZZ_FORMAT_ICON)
    if (roundTrip) {
        Picture again;
        const Bytes icon = writeIcon(frame, encodePng(frame));
        check(decodeIcon(ByteSpan(icon.data(), icon.size()), again) && again.frames.size() == 1 && samePixels(again.frames[0], frame),
              "a picture put into an icon again as PNG decodes to the same pixels");
    }
#elif defined(FUZZ_FORMAT_PCX)
    if (roundTrip) {
        // Only four planes carry transparency.
        Picture again;
        const Bytes written = writePcx(frame, !fuzz::everyPixelOpaque(frame));
        check(decodePcx(ByteSpan(written.data(), written.size()), again) && again.frames.size() == 1
                  && samePixels(again.frames[0], frame),
              "a picture written again as a 24-bit or 32-bit PCX decodes to the same pixels");
    }
#endif
}

// What decoding in full gives, or would give: the picture's sides, and how many frames it has at the most.
struct FullSize {
    int width = 0;
    int height = 0;
    std::size_t frames = 0;
};

// Decoding for a shown size: a side more than twice the limit's comes out between the limit and
// twice it, a smaller one as it is; frames may be dropped, never added. (A progressive JPEG may be
// refused for its coefficients' memory.)
void checkLimited(const Picture& limited, const FullSize& full, const DecodeLimit& limit)
{
    if (limited.empty()) {
        // Only a progressive JPEG past the coefficient cap is refused for a limit.
        check(kFormat == PictureFormat::jpeg, "a picture that decodes also decodes for a limit");
        return;
    }
    checkWellFormed(limited);
    check(limited.frames.size() <= full.frames, "decoding for a limit adds no frame");
    // JPEG scales both sides by one factor, so its smaller side may shrink as well: for JPEG a
    // side is only checked to stay within its own.
    auto side = [](int got, int original, int most) {
        if (original > 2 * most)
            return got >= most && got <= 2 * most;
        return kFormat == PictureFormat::jpeg ? got >= 1 && got <= original : got == original;
    };
    for (const PictureFrame& frame : limited.frames) {
        check(side(frame.width, full.width, limit.maxWidth) && side(frame.height, full.height, limit.maxHeight),
              "decoding for a limit: a side past twice the limit comes out between it and twice it, others as they are");
    }
}

// A picture too large to decode in full here: decoded for a limit, it keeps the promises that hold
// at any size, against the sides its header announces.
void checkDecodedForALimit(const Bytes& bytes, const DecodeLimit& limit)
{
    // decodePicture hands bytes that announce another format to that format's decoder.
    if (pictureFormatOf(bytes) != kFormat)
        return;
    const Picture limited = decodePicture(bytes, limit);
    if (limited.empty())
        return;
    const auto [width, height] = announcedSize(ByteSpan(bytes.data(), bytes.size()));
#if defined(FUZZ_FORMAT_GIF)
    checkGifFrames(limited);
    checkLimited(limited, FullSize{static_cast<int>(width), static_cast<int>(height), 1000}, limit);
#elif defined(FUZZ_FORMAT_JPEG)
    // The marker walk above only picks the path: the decoder may read another size than it found.
    checkWellFormed(limited);
    check(limited.frames.size() == 1, "one picture");
    static_cast<void>(width);
    static_cast<void>(height);
#else
    checkLimited(limited, FullSize{static_cast<int>(width), static_cast<int>(height), 1}, limit);
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes bytes(data, data + size);
    const ByteSpan span(bytes.data(), bytes.size());
    // An empty span is never handed over: decodePicture needs a format's leading bytes first.
    if (size == 0)
        return 0;
    const DecodeLimit limit{1 + static_cast<int>(data[size - 1] % 64), 1 + static_cast<int>(data[size / 2] % 48)};
    if (decodedOnlyForALimit(span)) {
        checkDecodedForALimit(bytes, limit);
        return 0;
    }
    Picture direct;
    const bool decoded = decodeFormat(span, direct);
    if (decoded) {
        checkWellFormed(direct);
        checkFormat(direct);
    }
    if (pictureFormatOf(bytes) != kFormat) {
        // decodePicture leaves these bytes alone: only that decoding repeats is checked.
        Picture second;
        if (decoded && small(direct))
            check(decodeFormat(span, second) && samePicture(direct, second), "decoding the same bytes again gives the same pixels");
        return 0;
    }
    if (!decoded) {
        check(decodePicture(bytes).empty(), "decodePicture gives nothing where the format's decoder fails");
        return 0;
    }
    // decodePicture decodes the bytes again with the format's decoder: the same pixels show both that
    // it hands them there and that decoding repeats. Where it hands bytes does not depend on their
    // size, so a large picture is not decoded in full a second time.
    if (small(direct))
        check(samePicture(decodePicture(bytes), direct), "decodePicture gives what the format's decoder gives, again");
    checkLimited(decodePicture(bytes, limit), FullSize{direct.width(), direct.height(), direct.frames.size()}, limit);
    return 0;
}
