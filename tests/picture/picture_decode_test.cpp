/*
 * Checks the picture decoder end to end. The builders write known patterns in each format,
 * decodePicture reads them back, and the frames are compared pixel by pixel against the source
 * frame or a box-averaged copy of it. A parameterised suite runs every lossless encoding through
 * exact decoding, size limits, truncation and random damage. Single tests cover JPEG within a
 * tolerance, GIF animation rules, BMP run-length data, one-bit PCX planes and the choice of icon
 * entry. The last group feeds hostile and oversized input, watches the process's peak resident
 * memory, and decodes from several threads at once.
 */
#include "picture_builders.h"

#include "platform/picture/picture.h"
#include "platform/picture/picture_encoding.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <tuple>

namespace {

// Sizes are asserted first so the pixel loop never reads past either frame. An ASSERT in this void
// helper returns only from the helper, so the first differing pixel ends the comparison and
// reports its position, and the caller carries on.
void expectSameFrame(const PictureFrame& expected, const PictureFrame& actual)
{
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            ASSERT_EQ(pixelOf(expected, x, y), pixelOf(actual, x, y)) << "at " << x << "," << y;
}

// Every format with a lossless encoding of the same 5 x 3 pattern (odd width: row padding matters).
struct LosslessCase {
    std::string name;
    PictureFormat format;
    // Turns the pattern frame into the format's bytes, through a builder or encodePng.
    std::function<Bytes(const PictureFrame&)> encode;
    int colours; // how many pattern colours the encoding can hold
};

// Test names show the case's name, not the record's bytes.
void PrintTo(const LosslessCase& c, std::ostream* out) { *out << c.name; }

// Built once as a function-local static, so the parameterised suite and the thread test share the
// same cases.
const std::vector<LosslessCase>& losslessCases()
{
    static const std::vector<LosslessCase> cases = {
        {"png", PictureFormat::png, encodePng, 4},
        {"gif", PictureFormat::gif, [](const PictureFrame& f) { return gifOf({{f}}); }, 4},
        {"gif_interlaced", PictureFormat::gif, [](const PictureFrame& f) { return gifOf({{f, 0, 0, true}}); }, 4},
        {"bmp1", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 1); }, 2},
        {"bmp4", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 4); }, 4},
        {"bmp8", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 8); }, 4},
        {"bmp16", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 16); }, 4},
        {"bmp24", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 24); }, 4},
        {"bmp32", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 32); }, 4},
        {"bmp24_top_down", PictureFormat::bmp, [](const PictureFrame& f) { return bmpOf(f, 24, true); }, 4},
        {"ico_dib32", PictureFormat::icon,
         [](const PictureFrame& f) { return icoOf({{f.width, f.height, 32, iconDibOf(f, 32)}}); }, 4},
        {"ico_png", PictureFormat::icon,
         [](const PictureFrame& f) { return icoOf({{f.width, f.height, 32, encodePng(f)}}); }, 4},
        {"pcx8", PictureFormat::pcx, [](const PictureFrame& f) { return pcxOf(f, false); }, 4},
        {"pcx24", PictureFormat::pcx, [](const PictureFrame& f) { return pcxOf(f, true); }, 4},
    };
    return cases;
}

class LosslessFormat : public testing::TestWithParam<LosslessCase> {};

TEST_P(LosslessFormat, DecodesToTheEncodedPixels)
{
    // Width 5 makes each row of a 24-bit BMP 15 bytes, padded to 16, so a decoder that ignores the
    // padding shifts every row after the first.
    const PictureFrame original = patternFrame(5, 3, GetParam().colours);
    const Bytes bytes = GetParam().encode(original);
    EXPECT_EQ(pictureFormatOf(bytes), GetParam().format);
    const Picture picture = decodePicture(bytes);
    ASSERT_EQ(picture.frames.size(), 1u);
    // A single still frame reports delay 0, even for the GIF cases whose delay of 0 becomes 100 ms
    // once there are several frames (see TinyDelaysPlayAtTheUsualPace).
    EXPECT_EQ(picture.frames[0].delayMs, 0);
    expectSameFrame(original, picture.frames[0]);
}

// A limit the picture already fits in twice over changes nothing.
TEST_P(LosslessFormat, ALimitThePictureFitsChangesNothing)
{
    const PictureFrame original = patternFrame(5, 3, GetParam().colours);
    // 5 x 3 stays within twice the limit of 3 x 2 on both axes (5 ≤ 6, 3 ≤ 4), so the frame comes
    // back at full size.
    const Picture picture = decodePicture(GetParam().encode(original), DecodeLimit{3, 2});
    ASSERT_EQ(picture.frames.size(), 1u);
    expectSameFrame(original, picture.frames[0]);
}

// The box average of each factorX x factorY box of `frame`, weighted by alpha, rounded to nearest.
PictureFrame boxAverages(const PictureFrame& frame, int factorX, int factorY)
{
    // The output size rounds up, so a partial box at the right or bottom edge still gives a pixel:
    // 403 x 301 with factors 5 and 3 gives 81 x 101. Pixels start fully transparent, which is what
    // a box with no alpha keeps.
    PictureFrame out = solidFrame((frame.width + factorX - 1) / factorX, (frame.height + factorY - 1) / factorY, {0, 0, 0, 0});
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox) {
            // sums[0..2] gather colour times alpha and sums[3] gathers the alpha alone. area
            // counts the pixels actually inside the box, which is fewer than factorX * factorY at
            // the cut edges.
            std::uint64_t sums[4] = {}, area = 0;
            for (int y = oy * factorY; y < std::min(frame.height, (oy + 1) * factorY); ++y)
                for (int x = ox * factorX; x < std::min(frame.width, (ox + 1) * factorX); ++x, ++area) {
                    const Colour c = pixelOf(frame, x, y);
                    for (std::size_t i = 0; i < 3; ++i)
                        sums[i] += std::uint64_t{c[i]} * c[3];
                    sums[3] += c[3];
                }
            // A box with no alpha at all stays 0, 0, 0, 0 rather than dividing by zero.
            if (sums[3] == 0)
                continue;
            std::uint8_t* pixel = &out.rgba[(static_cast<std::size_t>(oy) * out.width + ox) * 4];
            // Colour is the alpha-weighted mean, rounded to nearest. An opaque red pixel beside a
            // fully transparent one gives red (255 * 255 + 127) / 255 = 255, so the transparent
            // pixel's colour has no pull.
            for (std::size_t i = 0; i < 3; ++i)
                pixel[i] = static_cast<std::uint8_t>((sums[i] + sums[3] / 2) / sums[3]);
            // Alpha is the plain mean over the area: for that same pair it is (255 + 1) / 2 = 128.
            pixel[3] = static_cast<std::uint8_t>((sums[3] + area / 2) / area);
        }
    return out;
}

// A picture larger than twice the limit is reduced by whole factors, each output pixel the average
// of its box: 403 x 301 for a limit of 50 x 60 gives boxes of 5 x 3 (the last ones cut short).
TEST_P(LosslessFormat, ReducesToBoxAveragesForALimit)
{
    // Height 301 is 100 boxes of 3 plus one, so the last output row averages boxes only 1 pixel
    // tall.
    const PictureFrame original = patternFrame(403, 301, GetParam().colours);
    const Picture picture = decodePicture(GetParam().encode(original), DecodeLimit{50, 60});
    ASSERT_EQ(picture.frames.size(), 1u);
    expectSameFrame(boxAverages(original, 5, 3), picture.frames[0]);
}

// Cutting the bytes anywhere never crashes; cutting into the pixel data gives no picture.
TEST_P(LosslessFormat, TruncatedBytesGiveNoPicture)
{
    const Bytes bytes = GetParam().encode(patternFrame(5, 3, GetParam().colours));
    // Every prefix is decoded only to show that nothing crashes; only the lengths in the next loop
    // are held to an empty result.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        (void)decodePicture(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    // Zero, eight, half and three quarters of the bytes; in each listed format these cuts leave
    // the 5 x 3 picture incomplete.
    for (std::size_t length : {std::size_t{0}, std::size_t{8}, bytes.size() / 2, bytes.size() * 3 / 4})
        EXPECT_TRUE(decodePicture(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))).empty())
            << "kept " << length << " of " << bytes.size();
}

// Flipping bytes after the leading ones must never crash, whatever the decoder makes of it.
TEST_P(LosslessFormat, CorruptedBytesDoNotCrash)
{
    // The fixed seed makes every run damage the same bytes, so a failure repeats.
    const Bytes bytes = GetParam().encode(patternFrame(9, 7, GetParam().colours));
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = bytes;
        // Each round changes one to four bytes, 1 + round % 4.
        for (int flips = 0; flips < 1 + round % 4; ++flips)
            damaged[6 + random() % (damaged.size() - 6)] = static_cast<std::uint8_t>(random());
        const Picture picture = decodePicture(damaged);
        for (const PictureFrame& frame : picture.frames)
            ASSERT_EQ(frame.rgba.size(), static_cast<std::size_t>(frame.width) * frame.height * 4);
    }
}

// Names each instance by its case name, which uses only letters, digits and underscores, as test
// names require.
INSTANTIATE_TEST_SUITE_P(Picture, LosslessFormat, testing::ValuesIn(losslessCases()),
                         [](const auto& info) { return info.param.name; });

TEST(JpegPicture, DecodesSizeAndColour)
{
    // A solid colour keeps the compression error small; each channel may be off by 4.
    const Bytes bytes = encodeJpeg(solidFrame(40, 24, {200, 40, 90, 255}));
    ASSERT_EQ(pictureFormatOf(bytes), PictureFormat::jpeg);
    const Picture picture = decodePicture(bytes);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.width(), 40);
    EXPECT_EQ(picture.height(), 24);
    const Colour centre = pixelOf(picture.frames[0], 20, 12);
    EXPECT_NEAR(centre[0], 200, 4);
    EXPECT_NEAR(centre[1], 40, 4);
    EXPECT_NEAR(centre[2], 90, 4);
    EXPECT_EQ(centre[3], 255);
}

TEST(JpegPicture, EveryStorageDecodesToRgba)
{
    const PictureFrame frame = solidFrame(24, 16, {200, 40, 90, 255});
    const std::vector<std::tuple<std::string, Bytes, Colour>> cases = {
        {"colour", jpegOf(frame, JpegStorage::colour), {200, 40, 90, 255}},
        {"progressive", jpegOf(frame, JpegStorage::colour, true), {200, 40, 90, 255}},
        {"grey", jpegOf(frame, JpegStorage::grey), {200, 200, 200, 255}},
        {"cmyk", jpegOf(frame, JpegStorage::cmyk), {200, 40, 90, 255}},
    };
    for (const auto& [name, bytes, expected] : cases) {
        const Picture picture = decodePicture(bytes);
        ASSERT_EQ(picture.frames.size(), 1u) << name;
        ASSERT_EQ(picture.width(), 24) << name;
        const Colour pixel = pixelOf(picture.frames[0], 12, 8);
        // Alpha is checked too, so 255 within 4 means the pixel is opaque.
        for (std::size_t channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(pixel[channel], expected[channel], 4) << name << " channel " << channel;
    }
}

TEST(JpegPicture, TruncatedBytesGiveNoPicture)
{
    // Prefixes at every seventh length from 0 are tried, and unlike the lossless suite, every one
    // must give no picture.
    const Bytes bytes = encodeJpeg(patternFrame(64, 48));
    for (std::size_t length = 0; length < bytes.size(); length += 7)
        EXPECT_TRUE(decodePicture(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))).empty())
            << "kept " << length << " of " << bytes.size();
}

TEST(GifPicture, TwoFramesKeepTheirDelaysAndShowThroughTransparency)
{
    // The second frame is transparent except its first pixel, so frame one shows through
    // everywhere else.
    PictureFrame second = solidFrame(4, 2, {0, 0, 0, 0});
    std::copy_n(kPatternColours[2].begin(), 4, second.rgba.begin()); // only (0, 0) painted, blue
    // Delays are in hundredths of a second: 50 and 120 come back as 500 and 1200 ms.
    const Picture picture = decodePicture(gifOf({{solidFrame(4, 2, kPatternColours[0]), 50}, {second, 120}}));
    ASSERT_EQ(picture.frames.size(), 2u);
    EXPECT_TRUE(picture.animated());
    EXPECT_EQ(picture.frames[0].delayMs, 500);
    EXPECT_EQ(picture.frames[1].delayMs, 1200);
    EXPECT_EQ(pixelOf(picture.frames[1], 0, 0), kPatternColours[2]);
    EXPECT_EQ(pixelOf(picture.frames[1], 3, 1), kPatternColours[0]); // left from frame one
}

TEST(GifPicture, DisposalToBackgroundClearsTheFrame)
{
    PictureFrame second = solidFrame(4, 2, {0, 0, 0, 0});
    std::copy_n(kPatternColours[1].begin(), 4, second.rgba.begin());
    // Disposal 2 on the first frame clears its area before the second frame is drawn, so the
    // unpainted (3, 1) is transparent rather than red.
    const Picture picture = decodePicture(gifOf({{solidFrame(4, 2, kPatternColours[0]), 10, 2 /* restore to background */}, {second, 10}}));
    ASSERT_EQ(picture.frames.size(), 2u);
    EXPECT_EQ(pixelOf(picture.frames[1], 0, 0), kPatternColours[1]);
    EXPECT_EQ(pixelOf(picture.frames[1], 3, 1)[3], 0);
}

TEST(GifPicture, TinyDelaysPlayAtTheUsualPace)
{
    const PictureFrame red = solidFrame(2, 2, kPatternColours[0]);
    // Delays of 0 and 1 hundredth are raised to 100 ms while 2 hundredths stays 20 ms, so the
    // cut-off lies between 1 and 2.
    const Picture picture = decodePicture(gifOf({{red, 0}, {red, 1}, {red, 2}}));
    ASSERT_EQ(picture.frames.size(), 3u);
    EXPECT_EQ(picture.frames[0].delayMs, 100);
    EXPECT_EQ(picture.frames[1].delayMs, 100);
    EXPECT_EQ(picture.frames[2].delayMs, 20);
}

// A control extension of the wrong length is ignored: its frame plays with the default delay, opaque.
TEST(GifPicture, AMalformedControlExtensionIsIgnored)
{
    PictureFrame holed = solidFrame(2, 2, kPatternColours[1]);
    // Byte 3 is the alpha of pixel (0, 0), which gifOf writes as the transparent index.
    holed.rgba[3] = 0;
    Bytes bytes = gifOf({{holed, 30}, {solidFrame(2, 2, kPatternColours[2]), 120}});
    // 0x21 0xF9 opens a graphic control extension and 0x04 is its normal block size; the first
    // match belongs to the first frame.
    const Bytes extension = {0x21, 0xF9, 0x04};
    auto at = std::search(bytes.begin(), bytes.end(), extension.begin(), extension.end());
    ASSERT_NE(at, bytes.end());
    // at[2] is the block-size byte. The four data bytes sit at at + 3 to at + 6 and the terminator
    // at at + 7.
    at[2] = 5;
    // Inserting invalidates the iterator, so `at` is not used afterwards.
    bytes.insert(at + 7, 0x00); // five data bytes, then the terminator
    const Picture picture = decodePicture(bytes);
    ASSERT_EQ(picture.frames.size(), 2u);
    // The damaged extension loses its delay of 30 hundredths, so frame one gets the 100 ms
    // default; frame two's own extension still gives 1200.
    EXPECT_EQ(picture.frames[0].delayMs, 100);
    EXPECT_EQ(picture.frames[1].delayMs, 1200);
    EXPECT_EQ(pixelOf(picture.frames[0], 0, 0)[3], 255); // index 7 is a colour again: opaque black
}

TEST(GifPicture, ACutInTheSecondFrameKeepsTheFirst)
{
    const Bytes bytes = gifOf({{patternFrame(8, 8), 10}, {patternFrame(8, 8, 3), 10}});
    const Picture picture = decodePicture(Bytes(bytes.begin(), bytes.end() - 12));
    ASSERT_EQ(picture.frames.size(), 1u);
    // The first frame comes back exactly as drawn.
    expectSameFrame(patternFrame(8, 8), picture.frames[0]);
}

TEST(BmpPicture, RunLengthEightBitsPaintsRunsAndLiterals)
{
    // Bottom row: three of index 1 then one of index 2; top row: literal 0, 3, 2 then end of picture.
    const Bytes runs = {3, 1, 1, 2, 0, 0, 0, 3, 0, 3, 2, 0, 0, 1};
    // Rows are stored bottom first, so the first line of runs paints y = 1. The absolute run 0, 3
    // carries three indexes and then one zero pad byte, because absolute runs are padded to an
    // even length.
    const Picture picture = decodePicture(runLengthBmp(4, 2, 8, runs));
    ASSERT_EQ(picture.frames.size(), 1u);
    const PictureFrame& f = picture.frames[0];
    EXPECT_EQ(pixelOf(f, 0, 1), kPatternColours[1]);
    EXPECT_EQ(pixelOf(f, 3, 1), kPatternColours[2]);
    EXPECT_EQ(pixelOf(f, 0, 0), kPatternColours[0]);
    EXPECT_EQ(pixelOf(f, 1, 0), kPatternColours[3]);
    EXPECT_EQ(pixelOf(f, 2, 0), kPatternColours[2]);
    EXPECT_EQ(pixelOf(f, 3, 0)[3], 0); // skipped by the runs
}

TEST(BmpPicture, RunLengthFourBitsAlternatesNibbles)
{
    // The run 4, 0x12 paints four pixels, taking the high and low nibble in turn (indexes 1, 2, 1,
    // 2); 0, 1 ends the picture.
    const Bytes runs = {4, 0x12, 0, 1};
    const Picture picture = decodePicture(runLengthBmp(4, 1, 4, runs));
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(pixelOf(picture.frames[0], 0, 0), kPatternColours[1]);
    EXPECT_EQ(pixelOf(picture.frames[0], 1, 0), kPatternColours[2]);
    EXPECT_EQ(pixelOf(picture.frames[0], 2, 0), kPatternColours[1]);
}

TEST(BmpPicture, RunLengthWithoutEndMarkGivesNoPicture)
{
    // A run and an end of line are followed by a lone 2 that starts a run without its index, and
    // there is no end-of-picture mark; the whole picture is refused.
    EXPECT_TRUE(decodePicture(runLengthBmp(4, 2, 8, {3, 1, 0, 0, 2})).empty());
}

// One-bit PCX: black and white with one plane, 16 colours from the header's palette with four planes.
Bytes onePlanePcx(int width, int height, int planes, const Bytes& lines)
{
    // A 128-byte header followed by the plane lines, which are already run-length encoded.
    Bytes bytes(128 + lines.size(), 0);
    // Manufacturer 0x0A, version 5, run-length encoding and one bit per pixel; these are the
    // leading bytes pictureFormatOf accepts as pcx.
    bytes[0] = 0x0A, bytes[1] = 5, bytes[2] = 1, bytes[3] = 1;
    // Only the low bytes of the maximum x and y are written, and the minimums stay 0, so width and
    // height must lie between 1 and 256.
    bytes[8] = static_cast<std::uint8_t>(width - 1);
    bytes[10] = static_cast<std::uint8_t>(height - 1);
    bytes[65] = static_cast<std::uint8_t>(planes);
    // Two bytes per plane line hold up to 16 one-bit pixels; for 8 or 2 pixels the remaining bits
    // are padding.
    bytes[66] = 2; // bytes a plane line
    // The header palette occupies bytes 16 to 63, and the four-plane picture takes its colours
    // from there.
    for (std::size_t i = 0; i < 16; ++i) // palette entry i: (16 i, 255 - 16 i, 7 i)
        bytes[16 + 3 * i] = static_cast<std::uint8_t>(16 * i), bytes[17 + 3 * i] = static_cast<std::uint8_t>(255 - 16 * i),
                  bytes[18 + 3 * i] = static_cast<std::uint8_t>(7 * i);
    std::copy(lines.begin(), lines.end(), bytes.begin() + 128);
    return bytes;
}

TEST(PcxPicture, OneBitPlanes)
{
    // 0xF0 has its two top bits set, so it goes in as a run of one.
    const Picture mono = decodePicture(onePlanePcx(8, 2, 1, {0xC1, 0xF0, 0x00, 0x0F, 0x00}));
    ASSERT_EQ(mono.frames.size(), 1u);
    // Row 0 decodes to F0 then 00, so pixels 0 to 3 are white and 4 to 7 black; row 1 is 0F then
    // 00, which makes pixel 4 white.
    EXPECT_EQ(pixelOf(mono.frames[0], 0, 0), (Colour{255, 255, 255, 255}));
    EXPECT_EQ(pixelOf(mono.frames[0], 4, 0), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(pixelOf(mono.frames[0], 4, 1), (Colour{255, 255, 255, 255}));

    // Pixel 0 has bits in planes 0 and 2 (index 5); pixel 1 in plane 3 only (index 8).
    const Picture ega = decodePicture(onePlanePcx(2, 1, 4, {0x80, 0, 0x00, 0, 0x80, 0, 0x40, 0}));
    ASSERT_EQ(ega.frames.size(), 1u);
    // Entry 5 is (16 * 5, 255 - 80, 7 * 5) = (80, 175, 35), and entry 8 is (128, 127, 56).
    EXPECT_EQ(pixelOf(ega.frames[0], 0, 0), (Colour{80, 175, 35, 255}));
    EXPECT_EQ(pixelOf(ega.frames[0], 1, 0), (Colour{128, 127, 56, 255}));
}

TEST(IconPicture, ShowsTheLargestImage)
{
    // The largest entry sits in the middle of the list, so the choice goes by size, not by
    // position.
    const Bytes bytes = icoOf({{16, 16, 32, iconDibOf(solidFrame(16, 16, kPatternColours[0]), 32)},
                               {48, 48, 32, encodePng(solidFrame(48, 48, kPatternColours[1]))},
                               {32, 32, 32, iconDibOf(solidFrame(32, 32, kPatternColours[2]), 32)}});
    const Picture picture = decodePicture(bytes);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.width(), 48);
    EXPECT_EQ(pixelOf(picture.frames[0], 10, 10), kPatternColours[1]);
}

TEST(IconPicture, AnEntryThatFailsGivesWayToTheNextLargest)
{
    // Half a PNG fails to decode, so the smaller 8 x 8 paletted entry is used instead.
    Bytes broken = encodePng(solidFrame(64, 64, kPatternColours[1]));
    broken.resize(broken.size() / 2);
    const Picture picture = decodePicture(icoOf({{64, 64, 32, broken}, {8, 8, 8, iconDibOf(patternFrame(8, 8), 8)}}));
    ASSERT_EQ(picture.frames.size(), 1u);
    expectSameFrame(patternFrame(8, 8), picture.frames[0]);
}

TEST(IconPicture, TheMaskMakesPalettedPixelsTransparent)
{
    PictureFrame frame = patternFrame(8, 4);
    // Every other pattern pixel is opaque, so this is the only pixel the mask marks transparent.
    frame.rgba[3] = 0; // (0, 0)
    const Picture picture = decodePicture(icoOf({{8, 4, 8, iconDibOf(frame, 8)}}));
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(pixelOf(picture.frames[0], 0, 0)[3], 0);
    // The neighbouring pixel keeps its palette colour and full alpha.
    EXPECT_EQ(pixelOf(picture.frames[0], 1, 0), kPatternColours[1]);
}

TEST(PictureFormat, IsToldByTheLeadingBytes)
{
    // Only full signatures count: a four-byte PNG prefix, GIF88a, an icon header with an image
    // count of 0 and a PCX of version 1 are all unknown.
    const std::vector<std::pair<Bytes, PictureFormat>> cases = {
        {{}, PictureFormat::unknown},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, PictureFormat::png},
        {{0x89, 'P', 'N', 'G'}, PictureFormat::unknown},
        {{0xFF, 0xD8, 0xFF, 0xE0}, PictureFormat::jpeg},
        {bytesOf("GIF89a"), PictureFormat::gif},
        {bytesOf("GIF87a"), PictureFormat::gif},
        {bytesOf("GIF88a"), PictureFormat::unknown},
        {bytesOf("BM"), PictureFormat::bmp},
        {{0, 0, 1, 0, 1, 0}, PictureFormat::icon},
        {{0, 0, 1, 0, 0, 0}, PictureFormat::unknown},
        {{0x0A, 5, 1, 8}, PictureFormat::pcx},
        {{0x0A, 1, 1, 8}, PictureFormat::unknown},
        {bytesOf("<html>"), PictureFormat::unknown},
    };
    for (const auto& [bytes, format] : cases)
        EXPECT_EQ(pictureFormatOf(bytes), format) << std::string(bytes.begin(), bytes.end());
}

TEST(HostileBytes, EmptyAndUnknownBytesGiveNoPicture)
{
    EXPECT_TRUE(decodePicture({}).empty());
    EXPECT_TRUE(decodePicture(bytesOf("<html><body>404 Not Found</body></html>")).empty());
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        Bytes garbage(1 + random() % 300);
        for (auto& byte : garbage)
            byte = static_cast<std::uint8_t>(random());
        // Random bytes may happen to begin with a signature such as BM, so only those that
        // pictureFormatOf does not recognise are held to giving no picture.
        EXPECT_TRUE(pictureFormatOf(garbage) != PictureFormat::unknown || decodePicture(garbage).empty());
    }
}

// Garbage behind each format's leading bytes reaches the decoders themselves.
TEST(HostileBytes, GarbageBehindEachSignatureDoesNotCrash)
{
    // Only each format's leading bytes are fixed; everything after them, including the icon's
    // image count and the PCX bits per pixel, is random.
    const std::vector<Bytes> signatures = {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, {0xFF, 0xD8, 0xFF},
                                           bytesOf("GIF89a"), bytesOf("BM"), {0, 0, 1, 0}, {0x0A, 5, 1}};
    std::mt19937 random(13);
    for (const Bytes& signature : signatures)
        for (int round = 0; round < 500; ++round) {
            Bytes bytes = signature;
            // Between 0 and 1999 bytes are appended, and one in four is forced to 0, so zero
            // lengths, counts and terminators turn up far more often than with uniform bytes.
            for (std::size_t i = 0, n = random() % 2000; i < n; ++i)
                bytes.push_back(static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random()));
            const Picture picture = decodePicture(bytes);
            for (const PictureFrame& frame : picture.frames)
                ASSERT_EQ(frame.rgba.size(), static_cast<std::size_t>(frame.width) * frame.height * 4);
        }
}

// Headers that claim enormous pictures are refused before anything is allocated for them.
TEST(HostileBytes, OversizedPicturesAreRefused)
{
    Bytes hugeBmp = bmpOf(patternFrame(2, 2), 24);
    // Offsets 18 and 22 are the little-endian width and height of the info header, right after the
    // 14-byte file header and the 4-byte header size.
    hugeBmp[18] = 0xA0, hugeBmp[19] = 0x86, hugeBmp[20] = 0x01; // width 100000
    hugeBmp[22] = 0xA0, hugeBmp[23] = 0x86, hugeBmp[24] = 0x01; // height 100000
    Bytes negativeBmp = bmpOf(patternFrame(2, 2), 24);
    // In little-endian order 00 00 00 80 is 0x80000000, the one negative height whose magnitude
    // does not fit an int.
    negativeBmp[22] = negativeBmp[23] = negativeBmp[24] = 0, negativeBmp[25] = 0x80; // height INT_MIN
    Bytes hugeGif = gifOf({{patternFrame(2, 2)}});
    // Bytes 6 to 9, right after the six-byte signature, hold the logical screen width and height.
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = 0xFF; // screen 65535 x 65535
    Bytes hugeJpeg = encodeJpeg(patternFrame(16, 16));
    // Looks for the first baseline frame header, marker FF C0; its 2-byte length and 1-byte
    // precision come before the height and width.
    for (std::size_t i = 2; i + 8 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) { // frame header: height, width at +5 and +7
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFF;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0xDC; // 65500 x 65500
            break;
        }
    Bytes hugePcx = pcxOf(patternFrame(2, 2), true);
    // A maximum x and y of 65535 with minimums of 0 claim 65536 x 65536 pixels, and bytes 66 and
    // 67 claim as many bytes per plane line.
    hugePcx[8] = hugePcx[9] = hugePcx[10] = hugePcx[11] = 0xFF;
    hugePcx[66] = hugePcx[67] = 0xFF;
    // The directory entry says 256 while the PNG inside claims 100000 x 100000, so the refusal has
    // to come from the embedded header.
    const Bytes hugeIcon = icoOf({{256, 256, 32, pngClaiming(100000, 100000)}});

    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"png 100000 x 100000", pngClaiming(100000, 100000)},
        {"png 2^31-1 square", pngClaiming(0x7FFFFFFF, 0x7FFFFFFF)},
        {"png 1 x 50000001", pngClaiming(1, 50'000'001)},
        {"bmp", hugeBmp}, {"bmp negative height", negativeBmp}, {"gif", hugeGif},
        {"jpeg", hugeJpeg}, {"pcx", hugePcx}, {"icon", hugeIcon}};
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE(decodePicture(bytes).empty()) << name;
}

// The peak resident size of this process since the last reset, in bytes; -1 where /proc has none.
long long residentPeakSinceReset()
{
    // Linux reports VmHWM in kB after the label; stoll skips the spaces and stops at " kB", and
    // the result is scaled to bytes.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

bool resetResidentPeak()
{
    // On Linux, writing 5 to clear_refs resets VmHWM; if the open or the write fails, the stream
    // converts to false.
    std::ofstream clearRefs("/proc/self/clear_refs");
    return static_cast<bool>(clearRefs << "5" << std::flush);
}

// A text chunk whose length, damaged, claims nearly 2 GB of a file of some hundred bytes: the
// decoder allocates nothing of the sort.
TEST(HostileBytes, AChunkLongerThanTheFileIsRefusedBeforeItIsAllocated)
{
    Bytes png = encodePng(patternFrame(6, 5));
    // The first four bytes are the chunk's big-endian length field, followed by the type tEXt and
    // a short key and value.
    const Bytes damagedText = {0x74, 0x52, 0x4E, 0x53, 't', 'E', 'X', 't', 'k', 'e', 'y', 0, 'v', 'a', 'l'};
    // Offset 33 is the 8-byte signature plus the 25-byte header chunk (length, type, 13 data
    // bytes, CRC).
    png.insert(png.begin() + 33, damagedText.begin(), damagedText.end()); // right after the header chunk
    // Without a reset, the peak could already be high from earlier tests and would say nothing
    // about this decode.
    if (!resetResidentPeak())
        GTEST_SKIP() << "this kernel cannot reset the peak resident size";
    const long long before = residentPeakSinceReset();
    EXPECT_TRUE(decodePicture(png).empty());
    EXPECT_TRUE(decodePicture(png, DecodeLimit{3, 2}).empty());
    // The peak may grow by less than 64 MB, far below the nearly 2 GB the chunk claims.
    EXPECT_LT(residentPeakSinceReset() - before, 64LL << 20);
}

TEST(HostileBytes, APngWithinTheLimitStillDecodes)
{
    // 300 x 200 is well above the other test pictures yet must not be refused as oversized.
    const PictureFrame frame = solidFrame(300, 200, kPatternColours[2]);
    const Picture picture = decodePicture(encodePng(frame));
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width(), 300);
    EXPECT_EQ(picture.height(), 200);
}

// Poster workers decode at the same time: every decoder keeps its state per call.
TEST(PictureThreads, DecodesInParallelGiveTheSameFrames)
{
    const PictureFrame original = patternFrame(5, 3);
    std::vector<Bytes> inputs;
    // Only four-colour encodings reproduce the original exactly; bmp1, with two colours, is left
    // out.
    for (const LosslessCase& c : losslessCases())
        if (c.colours == 4)
            inputs.push_back(c.encode(original));
    // The last two inputs must give no picture: an oversized PNG, and a 40-byte cut of inputs[0],
    // the png case, which losslessCases lists first.
    inputs.push_back(pngClaiming(100000, 100000));
    inputs.push_back(Bytes(inputs[0].begin(), inputs[0].begin() + 40));
    // Each thread counts its failures in its own slot, so no counter is written by two threads.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    const Picture picture = decodePicture(inputs[i]);
                    // The condition holds for every input except the last two.
                    const bool shouldDecode = i + 2 < inputs.size();
                    // A failure is a missing decode where one was expected, a decode of an input
                    // that should be refused, or pixels that differ from the original.
                    if (picture.empty() == shouldDecode || (shouldDecode && picture.frames[0].rgba != original.rgba))
                        ++wrong[t];
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
