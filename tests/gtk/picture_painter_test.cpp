/*
 * Checks PicturePainter against a reference that scales the picture's first frame with Cairo's
 * GOOD filter and padded edges at every paint. A parameterised test varies size, translucency,
 * device scale, offset and stretching ahead, and paints twice. Both paints must match the
 * reference byte for byte on the same background. A second test changes size and picture between
 * paints, and an on-screen test compares what the X server shows in a real window with the
 * reference.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "gtk_test_support.h"
#include "platform/gtk/picture_painter.h"
#include "platform/picture/picture.h"

namespace {

using ui::gtkview::GOwned;
using ui::gtkview::PaintSize;
using ui::gtkview::PicturePainter;

// A picture whose every pixel differs from its neighbours (and, when translucent, in alpha too), so
// that any other sampling or blending shows.
Bytes patternPng(int width, int height, bool translucent)
{
    const auto owned = GOwned<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height));
    GdkPixbuf* pixbuf = owned.get();
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            guchar* p = pixels + y * stride + x * 4;
            // For x = 1, y = 2: red 13, green (13 ^ 10) = 7, blue 33, and alpha 64 + 23 % 192 = 87
            // when translucent; alpha stays between 64 and 255.
            p[0] = static_cast<guchar>(x * 7 + y * 3);
            p[1] = static_cast<guchar>(x * 13 ^ y * 5);
            p[2] = static_cast<guchar>((x + y) * 11);
            p[3] = translucent ? static_cast<guchar>(64 + (x * 5 + y * 9) % 192) : 255;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    Bytes bytes(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return bytes;
}

struct Canvas {
    Canvas(int width, int height, int scale)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale))
    {
        // With the device scale, drawing in logical units fills scale × scale device pixels, as on
        // a doubled screen.
        cairo_surface_set_device_scale(surface, scale, scale);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.6); // what the picture is painted over
        cairo_paint(cr);
    }
    ~Canvas()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::vector<unsigned char> pixels()
    {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The copy includes each row's stride padding; both canvases in a comparison have the same
        // size, so their padding matches too.
        return {data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface)};
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

// The picture's first frame as the painter draws it: premultiplied ARGB32.
cairo_surface_t* frameSurface(const Bytes& bytes)
{
    const Picture picture = decodePicture(bytes);
    const PictureFrame& frame = picture.frames.front();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.rgba.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
            const std::uint32_t a = p[3];
            // Cairo's ARGB32 is premultiplied: red 200 at alpha 128 is stored as 200 × 128 / 255 =
            // 100.
            const std::uint32_t pixel = (a << 24) | (p[0] * a / 255 << 16) | (p[1] * a / 255 << 8) | (p[2] * a / 255);
            std::memcpy(data + y * cairo_image_surface_get_stride(surface) + x * 4, &pixel, 4);
        }
    // The pixels were written directly into the surface's memory, so Cairo has to be told before
    // it reads them.
    cairo_surface_mark_dirty(surface);
    return surface;
}

// How a picture was painted before it was stretched once for its size: stretched at every paint.
void paintStretchedEveryTime(cairo_t* cr, const Bytes& bytes, int width, int height)
{
    cairo_surface_t* picture = frameSurface(bytes);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // For 288 × 171 painted at 272 × 137, the scale is about 0.944 across and 0.801 down.
    cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(picture),
                static_cast<double>(height) / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // PAD repeats the edge pixels beyond the frame, so the filter does not fade the border toward
    // transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);
}

struct StretchCase {
    const char* name;
    int pictureWidth;
    int pictureHeight;
    bool translucent;
    int width;
    int height;
    int scale;   // device pixels a pixel
    double left; // where the painter's origin lies on the canvas
    double top;
    bool aheadForTheSize; // decoded and stretched ahead for this size
};

class PicturePainterStretch : public ::testing::TestWithParam<StretchCase> {};

// An opaque picture at a whole pixel is painted as stretched at its own origin, wherever it lies
// (a stretch at another origin may round the filter's phase a unit or two apart); a translucent
// picture, or one off the pixel grid, as stretched where it lies.
TEST_P(PicturePainterStretch, PaintsThePixelsOfAStretchedPaint)
{
    const StretchCase& c = GetParam();
    const Bytes bytes = patternPng(c.pictureWidth, c.pictureHeight, c.translucent);
    // decodeAhead is given the painted size, so these cases start from a picture stretched before
    // the first paint.
    if (c.aheadForTheSize)
        ui::gtkview::decodeAhead(bytes, {{c.width, c.height}});
    const auto widget = GOwned<GtkWidget>::adopt(g_object_ref_sink(gtk_drawing_area_new()));
    PicturePainter painter(widget.get());
    painter.set(bytes);

    const int canvasWidth = c.width + 20;
    const int canvasHeight = c.height + 20;
    const bool onPixels = c.left == static_cast<int>(c.left) && c.top == static_cast<int>(c.top);
    Canvas expected(canvasWidth, canvasHeight, c.scale);
    // An opaque picture covers its own canvas's background fully, so copying that canvas to a
    // whole-pixel offset gives the expected pixels. A translucent picture would carry that
    // background along, and a fractional offset would resample the copy, so both are painted where
    // they lie instead.
    if (c.translucent || !onPixels) {
        cairo_translate(expected.cr, c.left, c.top);
        paintStretchedEveryTime(expected.cr, bytes, c.width, c.height);
    } else {
        Canvas atOrigin(c.width, c.height, c.scale);
        paintStretchedEveryTime(atOrigin.cr, bytes, c.width, c.height);
        cairo_set_source_surface(expected.cr, atOrigin.surface, c.left, c.top);
        cairo_rectangle(expected.cr, c.left, c.top, c.width, c.height);
        cairo_fill(expected.cr);
    }
    for (int paint = 1; paint <= 2; ++paint) { // the second paint takes the copy the first one made
        Canvas painted(canvasWidth, canvasHeight, c.scale);
        cairo_translate(painted.cr, c.left, c.top);
        painter.paint(painted.cr, c.width, c.height);
        // Each paint goes onto a fresh canvas with the same background and offset as the expected
        // one.
        EXPECT_TRUE(painted.pixels() == expected.pixels()) << c.name << ", paint " << paint;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PicturePainterStretch,
    ::testing::Values(StretchCase{"window background, shrunk", 288, 171, false, 272, 137, 1, 0, 0, true},
                      StretchCase{"page background, grown", 205, 128, false, 251, 124, 1, 107, 68, true},
                      StretchCase{"large poster, shrunk to a tile", 300, 420, false, 95, 128, 1, 6, 9, false},
                      StretchCase{"translucent placeholder, both ways", 90, 50, true, 47, 64, 1, 7, 2, false},
                      StretchCase{"translucent on a doubled screen", 120, 80, true, 75, 50, 2, 4, 1, false},
                      StretchCase{"stretched ahead, painted on a doubled screen", 120, 80, false, 75, 50, 2, 3, 2, true},
                      StretchCase{"off the pixel grid", 60, 40, false, 45, 30, 1, 0.5, 0.25, false},
                      StretchCase{"at its own size", 64, 48, true, 64, 48, 1, 2, 2, false}),
    [](const ::testing::TestParamInfo<StretchCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so "window
        // background, shrunk" becomes "window_background__shrunk".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The copy follows the painter's size and picture.
TEST(PicturePainter, APaintAtAnotherSizeOrOfAnotherPictureIsStretchedAnew)
{
    const Bytes first = patternPng(100, 60, false);
    const Bytes second = patternPng(70, 90, true);
    const auto widget = GOwned<GtkWidget>::adopt(g_object_ref_sink(gtk_drawing_area_new()));
    PicturePainter painter(widget.get());
    painter.set(first);
    const struct {
        const Bytes* picture;
        int width;
        int height;
    } steps[] = {{&first, 80, 50}, {&first, 130, 70}, {&second, 130, 70}, {&second, 40, 40}};
    for (const auto& step : steps) {
        if (step.picture == &second)
            painter.set(second);
        Canvas expected(step.width, step.height, 1);
        paintStretchedEveryTime(expected.cr, *step.picture, step.width, step.height);
        Canvas painted(step.width, step.height, 1);
        painter.paint(painted.cr, step.width, step.height);
        EXPECT_TRUE(painted.pixels() == expected.pixels()) << step.width << " x " << step.height;
    }
}

// On the X server: the painter's copy there shows the pixels of the stretched copy, and follows the
// picture when it changes.
struct OnScreen {
    OnScreen(int width, int height) : width(width), height(height)
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Undecorated, the window's area begins at its origin, and the area's size request fixes
        // what shown() reads.
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, width, height);
        gtk_container_add(GTK_CONTAINER(window), area);
        painter = std::make_unique<PicturePainter>(area);
        // The unary plus turns the capture-free lambda into the plain function pointer G_CALLBACK
        // needs; this object arrives as user data, and returning TRUE stops other draw handlers.
        g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t* cr, gpointer self) -> gboolean {
                             auto* screen = static_cast<OnScreen*>(self);
                             screen->painter->paint(cr, gtk_widget_get_allocated_width(widget),
                                                    gtk_widget_get_allocated_height(widget));
                             ++screen->draws;
                             return TRUE;
                         }),
                         this);
    }
    ~OnScreen()
    {
        // The painter, made for the area, goes before the window and its area are destroyed, and
        // settle then lets GTK finish the destruction.
        painter.reset();
        gtk_widget_destroy(window);
        settle();
    }
    // What the X server shows in the area, as 0xRRGGBB, row by row.
    std::vector<std::uint32_t> shown()
    {
        std::vector<std::uint32_t> pixels;
        const auto owned = GOwned<GdkPixbuf>::adopt(gdk_pixbuf_get_from_window(gtk_widget_get_window(area), 0, 0, width, height));
        GdkPixbuf* pixbuf = owned.get();
        // A failed readback returns no pixels, so the comparison fails instead of reading through
        // a null pixbuf.
        if (pixbuf == nullptr)
            return pixels;
        const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        // The readback may have three or four channels per pixel, so the step is taken from the
        // pixbuf.
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const guchar* p = data + y * stride + x * channels;
                pixels.push_back((p[0] << 16) | (p[1] << 8) | p[2]);
            }
        return pixels;
    }
    int width;
    int height;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    std::unique_ptr<PicturePainter> painter;
    int draws = 0;
};

// The stretched picture as 0xRRGGBB, row by row.
std::vector<std::uint32_t> stretchedPixels(const Bytes& bytes, int width, int height)
{
    Canvas canvas(width, height, 1);
    paintStretchedEveryTime(canvas.cr, bytes, width, height);
    cairo_surface_flush(canvas.surface);
    std::vector<std::uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + y * cairo_image_surface_get_stride(canvas.surface) + x * 4, 4);
            // Only opaque pictures are read this way, so premultiplied values equal plain colour
            // and masking the alpha byte leaves 0xRRGGBB.
            pixels.push_back(pixel & 0xFFFFFF);
        }
    return pixels;
}

TEST(PicturePainterOnScreen, ShowsTheStretchedPixelsAndFollowsThePicture)
{
    const Bytes first = patternPng(240, 150, false);  // shrunk
    const Bytes second = patternPng(60, 40, false);   // grown
    OnScreen screen(200, 120);
    screen.painter->set(first);
    gtk_widget_show_all(screen.window);
    ASSERT_TRUE(settleUntil([&] { return screen.draws > 0; }));
    // A draw has happened, but the extra settle gives the X server time to show it before the
    // readback.
    settle();
    EXPECT_TRUE(screen.shown() == stretchedPixels(first, 200, 120)) << "the first picture";
    screen.painter->set(second);
    const int drawn = screen.draws;
    // Setting a new picture must itself cause a redraw; the test waits for a draw count above the
    // one seen before.
    ASSERT_TRUE(settleUntil([&] { return screen.draws > drawn; }));
    settle();
    EXPECT_TRUE(screen.shown() == stretchedPixels(second, 200, 120)) << "the picture set after it";
}

} // namespace
