// Decoding for a limit: hostile posters come out no larger than twice the box that shows them, with
// the right colours, and take memory of the order of that box while they decode.

#include "peak_memory.h"
#include "picture_builders.h"

#include "platform/picture/picture.h"
#include "platform/picture/picture_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int kHostileSide = 7000;
constexpr DecodeLimit kTile{95, 128}; // a browse tile

// One decode's share of the 300 MB that thirty posters decoding at once may take.
constexpr std::int64_t kOneDecodeBudget = 10 << 20;

ColourAt quadrants(int width, int height)
{
    return [width, height](int x, int y) { return quadrantColour(x, y, width, height); };
}

// Two colours for the one-bit formats: red in the top left and bottom right quadrants, green elsewhere.
ColourAt twoColourQuadrants(int width, int height)
{
    return [width, height](int x, int y) {
        return kPatternColours[static_cast<std::size_t>(((x >= width / 2) + (y >= height / 2)) % 2)];
    };
}

// The quadrants with the bottom right one transparent.
ColourAt quadrantsWithAHole(int width, int height)
{
    return [width, height](int x, int y) {
        return x >= width / 2 && y >= height / 2 ? Colour{0, 0, 0, 0} : quadrantColour(x, y, width, height);
    };
}

// The output pixel that shows source pixel (x, y) of a width x height picture.
Colour colourShowing(const PictureFrame& frame, int x, int y, int width, int height)
{
    const int ox = static_cast<int>(std::int64_t{x} * frame.width / width);
    const int oy = static_cast<int>(std::int64_t{y} * frame.height / height);
    return pixelOf(frame, ox, oy);
}

void expectNear(const Colour& expected, const Colour& actual, int tolerance, const std::string& where)
{
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << where << " channel " << c;
}

// A side larger than twice the limit comes out between the limit and twice it.
void expectWithinLimit(const PictureFrame& frame, const DecodeLimit& limit)
{
    EXPECT_GE(frame.width, limit.maxWidth);
    EXPECT_LE(frame.width, 2 * limit.maxWidth);
    EXPECT_GE(frame.height, limit.maxHeight);
    EXPECT_LE(frame.height, 2 * limit.maxHeight);
    EXPECT_EQ(frame.rgba.size(), static_cast<std::size_t>(frame.width) * frame.height * 4);
}

struct HostileCase {
    std::string name;
    int side;
    std::function<Bytes(int, int, const ColourAt&)> build;
    std::function<ColourAt(int, int)> pattern;
    int tolerance; // 0 for lossless formats
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const std::vector<HostileCase>& hostileCases()
{
    using namespace std::placeholders;
    static const std::vector<HostileCase> cases = {
        {"png", kHostileSide, [](int w, int h, const ColourAt& c) { return pngRowsOf(w, h, c); }, quadrantsWithAHole, 0},
        {"png_interlaced", 2000, [](int w, int h, const ColourAt& c) { return pngRowsOf(w, h, c, true); }, quadrantsWithAHole, 0},
        {"jpeg", kHostileSide, [](int w, int h, const ColourAt& c) { return jpegRowsOf(w, h, c, JpegStorage::colour); }, quadrants, 6},
        {"jpeg_cmyk", 3000, [](int w, int h, const ColourAt& c) { return jpegRowsOf(w, h, c, JpegStorage::cmyk); }, quadrants, 6},
        {"jpeg_progressive", 1200, [](int w, int h, const ColourAt& c) { return jpegRowsOf(w, h, c, JpegStorage::colour, true); },
         quadrants, 6},
        {"gif", kHostileSide, gifRowsOf, quadrantsWithAHole, 0},
        {"bmp1", kHostileSide, [](int w, int h, const ColourAt& c) { return bmpRowsOf(w, h, c, 1); }, twoColourQuadrants, 0},
        {"bmp4", kHostileSide, [](int w, int h, const ColourAt& c) { return bmpRowsOf(w, h, c, 4); }, quadrants, 0},
        {"bmp_rle8", kHostileSide, [](int w, int h, const ColourAt& c) { return runLengthBmpRowsOf(w, h, c, 8); },
         quadrantsWithAHole, 0},
        {"bmp_rle4", kHostileSide, [](int w, int h, const ColourAt& c) { return runLengthBmpRowsOf(w, h, c, 4); }, quadrants, 0},
        {"pcx8", kHostileSide, [](int w, int h, const ColourAt& c) { return pcxRowsOf(w, h, c, false); }, quadrants, 0},
        {"pcx24", kHostileSide, [](int w, int h, const ColourAt& c) { return pcxRowsOf(w, h, c, true); }, quadrants, 0},
        {"ico_png", kHostileSide, [](int w, int h, const ColourAt& c) { return icoOf({{256, 256, 32, pngRowsOf(w, h, c)}}); },
         quadrantsWithAHole, 0},
        {"ico_dib1", kHostileSide, [](int w, int h, const ColourAt& c) { return icoOf({{256, 256, 1, iconDibRowsOf(w, h, c)}}); },
         [](int w, int h) {
             const ColourAt two = twoColourQuadrants(w, h);
             return ColourAt([two, w, h](int x, int y) { return x >= w / 2 && y >= h / 2 ? Colour{0, 0, 0, 0} : two(x, y); });
         },
         0},
    };
    return cases;
}

class HostilePoster : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        side_ = GetParam().side;
        pattern_ = GetParam().pattern(side_, side_);
        bytes_ = GetParam().build(side_, side_, pattern_);
        ASSERT_FALSE(bytes_.empty());
    }

    int side_ = 0;
    ColourAt pattern_;
    Bytes bytes_;
};

// The picture comes out within twice the tile, and each quadrant, the corners (boxes cut short there
// included) and the transparent part show what the file holds.
TEST_P(HostilePoster, DecodesWithinTheLimitWithTheRightColours)
{
    const Picture picture = decodePicture(bytes_, kTile);
    ASSERT_EQ(picture.frames.size(), 1u);
    const PictureFrame& frame = picture.frames[0];
    expectWithinLimit(frame, kTile);
    const int s = side_;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {s / 4, s / 4}, {3 * s / 4, s / 4}, {s / 4, 3 * s / 4}, {3 * s / 4, 3 * s / 4}, {0, 0}, {s - 1, 0}, {0, s - 1}, {s - 1, s - 1}})
        expectNear(pattern_(x, y), colourShowing(frame, x, y, s, s), GetParam().tolerance,
                   "source " + std::to_string(x) + "," + std::to_string(y));
}

// One decode stays within its share of the budget, measured as the growth of a child's peak resident memory.
TEST_P(HostilePoster, OneDecodeTakesLittleMemory)
{
    const std::optional<std::int64_t> growth = peakGrowthInChild([&] {
        const Picture picture = decodePicture(bytes_, kTile);
        if (picture.empty())
            std::_Exit(2);
    });
    if (!growth)
        GTEST_SKIP() << "peak resident memory cannot be measured here";
    RecordProperty("peak_growth_bytes", std::to_string(*growth));
    EXPECT_LE(*growth, kOneDecodeBudget) << GetParam().name << " " << side_ << " x " << side_;
}

// Bytes cut into the pixel data give no picture at the reduced size either.
TEST_P(HostilePoster, TruncatedBytesGiveNoPicture)
{
    const Bytes cut(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(bytes_.size() / 2));
    EXPECT_TRUE(decodePicture(cut, kTile).empty());
}

INSTANTIATE_TEST_SUITE_P(Picture, HostilePoster, testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return info.param.name; });

// The meter sees what a decode holds: a picture of 16 MB decoded at full size shows at least that.
TEST(PeakMemory, SeesAFullSizeDecode)
{
    const Bytes bytes = pngRowsOf(2000, 2000, quadrants(2000, 2000));
    const std::optional<std::int64_t> growth = peakGrowthInChild([&] {
        if (decodePicture(bytes).width() != 2000)
            std::_Exit(2);
    });
    if (!growth)
        GTEST_SKIP() << "peak resident memory cannot be measured here";
    EXPECT_GE(*growth, std::int64_t{2000} * 2000 * 4);
}

// A side within twice the limit keeps its size; the other side is still reduced.
TEST(DecodeLimit, OnlyTheSideThatIsTooLargeIsReduced)
{
    const Picture picture = decodePicture(pngRowsOf(150, 5000, quadrants(150, 5000)), kTile);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.width(), 150);
    EXPECT_GE(picture.height(), kTile.maxHeight);
    EXPECT_LE(picture.height(), 2 * kTile.maxHeight);
    EXPECT_EQ(colourShowing(picture.frames[0], 140, 4900, 150, 5000), kPatternColours[3]);
}

// Whatever follows the image data does not decide whether a reduced picture is shown: a PNG whose
// end chunk is damaged decodes with a limit as it does without one.
TEST(DecodeLimit, ADamagedEndChunkDoesNotCostAReducedPng)
{
    Bytes bytes = pngRowsOf(600, 40, quadrants(600, 40));
    ASSERT_GE(bytes.size(), 12u);
    bytes[bytes.size() - 1] ^= 0x08; // the end chunk's checksum
    const Picture whole = decodePicture(bytes);
    const Picture reduced = decodePicture(bytes, kTile);
    ASSERT_FALSE(whole.empty());
    ASSERT_FALSE(reduced.empty()) << "the limited decode refused what the whole decode shows";
    EXPECT_LE(reduced.width(), 2 * kTile.maxWidth);
    EXPECT_EQ(colourShowing(reduced.frames[0], 590, 35, 600, 40), kPatternColours[3]);
}

// JPEG reduces through the codec's own scaling: a side is never smaller than the limit's.
TEST(DecodeLimit, JpegScalesToCoverTheLimit)
{
    for (const DecodeLimit limit : {DecodeLimit{95, 128}, DecodeLimit{135, 85}, DecodeLimit{216, 200}, DecodeLimit{600, 600}}) {
        const Picture picture = decodePicture(jpegRowsOf(1600, 1200, quadrants(1600, 1200), JpegStorage::colour), limit);
        ASSERT_EQ(picture.frames.size(), 1u);
        const PictureFrame& frame = picture.frames[0];
        EXPECT_GE(frame.width, limit.maxWidth);
        EXPECT_LE(frame.width, 2 * limit.maxWidth);
        EXPECT_GE(frame.height, limit.maxHeight);
        EXPECT_LE(frame.height, 2 * limit.maxHeight);
        expectNear(kPatternColours[2], colourShowing(frame, 400, 900, 1600, 1200), 6, "bottom left");
    }
}

// A progressive JPEG keeps all its coefficients while it decodes, whatever the output: past the cap
// it is refused under a limit, and still decodes without one.
TEST(DecodeLimit, AProgressiveJpegPastTheCoefficientCapIsRefused)
{
    const Bytes bytes = jpegRowsOf(2500, 2500, quadrants(2500, 2500), JpegStorage::colour, true);
    // 4:2:0 sampling: one luma block and half a chroma block each per 64 pixels, 128 bytes a block.
    ASSERT_GT(std::int64_t{2500} * 2500 / 64 * 3 / 2 * 128, kMaxLimitedJpegCoefficientBytes);
    EXPECT_TRUE(decodePicture(bytes, kTile).empty());
    EXPECT_EQ(decodePicture(bytes).width(), 2500);
    // The same picture stored in one scan decodes at the reduced size.
    const Picture baseline = decodePicture(jpegRowsOf(2500, 2500, quadrants(2500, 2500), JpegStorage::colour), kTile);
    ASSERT_EQ(baseline.frames.size(), 1u);
    expectWithinLimit(baseline.frames[0], kTile);
}

// Frames of an animation are all reduced alike and composed as at full size: a later frame shows the
// earlier one through its transparent pixels, and disposal to the background clears what its image
// covered (here the whole screen).
TEST(DecodeLimit, AnAnimationKeepsAnimatingAtTheReducedSize)
{
    constexpr int side = 3000;
    auto frameOf = [](const ColourAt& colourAt) {
        PictureFrame frame = solidFrame(side, side, {0, 0, 0, 0});
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                std::copy_n(colourAt(x, y).begin(), 4, &frame.rgba[(static_cast<std::size_t>(y) * side + x) * 4]);
        return frame;
    };
    // Frame two paints only the left half blue; frame three only the top half white.
    const PictureFrame first = frameOf(quadrants(side, side));
    const PictureFrame second = frameOf([](int x, int) { return x < side / 2 ? kPatternColours[2] : Colour{0, 0, 0, 0}; });
    const PictureFrame third = frameOf([](int, int y) { return y < side / 2 ? kPatternColours[3] : Colour{0, 0, 0, 0}; });
    const Bytes bytes = gifOf({{first, 10}, {second, 20, 2 /* restore to background */}, {third, 30}});
    const Picture picture = decodePicture(bytes, kTile);
    ASSERT_EQ(picture.frames.size(), 3u);
    EXPECT_TRUE(picture.animated());
    for (const PictureFrame& frame : picture.frames) {
        expectWithinLimit(frame, kTile);
        EXPECT_EQ(frame.width, picture.width());
        EXPECT_EQ(frame.height, picture.height());
    }
    EXPECT_EQ(picture.frames[0].delayMs, 100);
    EXPECT_EQ(picture.frames[1].delayMs, 200);
    EXPECT_EQ(picture.frames[2].delayMs, 300);
    const auto at = [&](std::size_t n, int x, int y) { return colourShowing(picture.frames[n], x, y, side, side); };
    EXPECT_EQ(at(0, 2250, 750), kPatternColours[1]);
    EXPECT_EQ(at(1, 750, 750), kPatternColours[2]);   // painted by frame two
    EXPECT_EQ(at(1, 2250, 2250), kPatternColours[3]); // frame one through frame two's transparency
    EXPECT_EQ(at(2, 750, 750), kPatternColours[3]);   // frame three over the cleared half
    EXPECT_EQ(at(2, 750, 2250)[3], 0);                // frame two's disposal cleared its whole image
    EXPECT_EQ(at(2, 2250, 2250)[3], 0);
}

// An image smaller than the screen covers part of some boxes: those show a blend of it and what was
// under it, and disposing of it clears only its share of them (what is left keeps the box's average
// colour: a box holds no more than that).
TEST(DecodeLimit, ASmallerImageBlendsIntoTheBoxesItPartlyCovers)
{
    constexpr int side = 3000;
    const PictureFrame green = solidFrame(side, side, kPatternColours[1]);
    const PictureFrame blue = solidFrame(1000, 1000, kPatternColours[2]);
    const PictureFrame dot = solidFrame(1, 1, kPatternColours[3]);
    const Bytes bytes = gifOf({{green, 10}, {blue, 10, 2 /* restore to background */, false, 1000, 1000}, {dot, 10}});
    const Picture picture = decodePicture(bytes, kTile);
    ASSERT_EQ(picture.frames.size(), 3u);
    // 3000 over a tile 95 wide: boxes of 16 columns, so column 1000 falls in the box of columns 992 to 1007.
    ASSERT_EQ(picture.width(), 188);
    const auto at = [&](std::size_t n, int x, int y) { return colourShowing(picture.frames[n], x, y, side, side); };
    EXPECT_EQ(at(1, 1500, 1500), kPatternColours[2]);
    EXPECT_EQ(at(1, 500, 500), kPatternColours[1]);
    const Colour edge = at(1, 1000, 1500); // half green, half blue
    EXPECT_NEAR(edge[1], 128, 2);
    EXPECT_NEAR(edge[2], 128, 2);
    EXPECT_EQ(edge[3], 255);
    EXPECT_EQ(at(2, 1500, 1500)[3], 0);
    EXPECT_EQ(at(2, 500, 500), kPatternColours[1]);
    const Colour cleared = at(2, 1000, 1500); // half of the box cleared
    EXPECT_NEAR(cleared[3], 128, 2);
    EXPECT_NEAR(cleared[1], 128, 2);
    EXPECT_NEAR(cleared[2], 128, 2);
    EXPECT_EQ(at(2, 1500, 500), kPatternColours[1]);
}

// An animation's frames hold at most kLimitedAnimationAreas times the limit's area together; past
// that frames are dropped and the rest still play. Without a limit the same file keeps every frame.
TEST(DecodeLimit, AnAnimationIsBoundedAsAWhole)
{
    constexpr int side = 600;
    std::vector<GifFrame> frames;
    for (int n = 0; n < 60; ++n)
        frames.push_back({solidFrame(side, side, kPatternColours[static_cast<std::size_t>(n % 4)]), 10});
    const Bytes bytes = gifOf(frames);
    const Picture limited = decodePicture(bytes, kTile);
    ASSERT_GE(limited.frames.size(), 2u);
    const std::int64_t framePixels = std::int64_t{limited.width()} * limited.height();
    EXPECT_LE(static_cast<std::int64_t>(limited.frames.size()) * framePixels,
              kLimitedAnimationAreas * kTile.maxWidth * kTile.maxHeight);
    EXPECT_LT(limited.frames.size(), frames.size());
    for (std::size_t n = 0; n < limited.frames.size(); ++n)
        EXPECT_EQ(pixelOf(limited.frames[n], 10, 10), kPatternColours[n % 4]) << "frame " << n;
    EXPECT_EQ(decodePicture(bytes).frames.size(), frames.size());
}

// Wider than a streamed row may be: refused under a limit rather than given a row buffer of its size.
TEST(DecodeLimit, APngWiderThanAStreamedRowIsRefused)
{
    const Bytes bytes = pngRowsOf(70000, 2, [](int, int) { return kPatternColours[0]; });
    EXPECT_TRUE(decodePicture(bytes, kTile).empty());
    EXPECT_EQ(decodePicture(bytes).width(), 70000);
}

} // namespace
