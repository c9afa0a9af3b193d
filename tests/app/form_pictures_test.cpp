/*
 * Checks the form's built-in picture resources: a parameterised test that each is recognised as
 * the expected format and decodes to one frame of the expected size, plus pixel checks on the
 * window and page backgrounds and a check of the icon's image count.
 */
#include "app/resources/form_pictures.h"

#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>

namespace {

struct FormPictureCase {
    std::string name;
    // A getter rather than the bytes, so each resource is fetched when its test runs.
    std::function<const Bytes&()> bytes;
    PictureFormat format;
    int width;
    int height;
};

// Test names show the case's name, not the record's bytes.
void PrintTo(const FormPictureCase& c, std::ostream* out) { *out << c.name; }

class FormPicture : public testing::TestWithParam<FormPictureCase> {};

TEST_P(FormPicture, DecodesToItsSize)
{
    const Bytes& bytes = GetParam().bytes();
    EXPECT_EQ(pictureFormatOf(bytes), GetParam().format);
    const Picture picture = decodePicture(bytes);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.width(), GetParam().width);
    EXPECT_EQ(picture.height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Form, FormPicture,
                         testing::Values(FormPictureCase{"window_background", windowBackgroundJpeg, PictureFormat::jpeg, 1440, 854},
                                         FormPictureCase{"page_background", pageBackgroundPicture, PictureFormat::png, 1024, 640},
                                         FormPictureCase{"placeholder", placeholderPicture, PictureFormat::png, 180, 100},
                                         FormPictureCase{"icon", programIcon, PictureFormat::icon, 256, 256},
                                         FormPictureCase{"icon_png", programIconPng, PictureFormat::png, 256, 256}),
                         [](const auto& info) { return info.param.name; });

int brightness(const PictureFrame& frame, int x, int y)
{
    // Pixels are row-major RGBA, four bytes each, and the index is widened before multiplying: x
    // 1410, y 16 in a 1440-wide frame gives (16 * 1440 + 1410) * 4 = 97800. Brightness averages
    // red, green and blue and ignores alpha.
    const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
}

// The exit area lies over the close mark once the picture is stretched to the 1359 x 685 window.
TEST(FormPictures, WindowBackgroundIsBlackWithAWhiteMarkAtTheTopRight)
{
    const Picture picture = decodePicture(windowBackgroundJpeg());
    ASSERT_FALSE(picture.empty());
    const PictureFrame& frame = picture.frames[0];
    EXPECT_GT(brightness(frame, 1410, 16), 200); // centre of the mark
    for (auto [x, y] : {std::pair{0, 0}, {720, 427}, {1439, 853}, {1380, 16}, {1410, 40}})
        EXPECT_LT(brightness(frame, x, y), 10) << x << "," << y;
    // Integer scaling of the mark's centre to the window gives 1410 * 1359 / 1440 = 1330 and 16 *
    // 685 / 854 = 12, which must fall within the exit label's span of 1304 to 1357 across and 3 to
    // 24 down.
    const int windowX = 1410 * 1359 / 1440, windowY = 16 * 685 / 854;
    EXPECT_GE(windowX, 1304);
    EXPECT_LE(windowX, 1357);
    EXPECT_GE(windowY, 3);
    EXPECT_LE(windowY, 24);
}

TEST(FormPictures, IconHoldsEightImages)
{
    const Bytes& icon = programIcon();
    ASSERT_GE(icon.size(), 6u);
    // An icon file's header stores its image count little-endian in bytes 4 and 5; the shift binds
    // tighter than the or.
    EXPECT_EQ(icon[4] | icon[5] << 8, 8);
}

TEST(FormPictures, PageBackgroundIsDarkGreyAndOpaque)
{
    const Picture picture = decodePicture(pageBackgroundPicture());
    ASSERT_FALSE(picture.empty());
    const PictureFrame& frame = picture.frames[0];
    for (auto [x, y] : {std::pair{0, 0}, {512, 320}, {1023, 639}}) {
        EXPECT_GT(brightness(frame, x, y), 25);
        EXPECT_LT(brightness(frame, x, y), 70);
        // Byte 3 of each pixel is alpha, 255 meaning opaque.
        EXPECT_EQ(frame.rgba[(static_cast<std::size_t>(y) * frame.width + x) * 4 + 3], 255);
    }
}

} // namespace
