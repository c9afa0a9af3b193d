/*
 * Holds the one GtkToolkit that every GTK test shares, made after gtest has parsed its flags and
 * destroyed once all tests have run. It also defines the helpers the tests wait and measure with.
 * The settle helpers alternate X round trips with processing pending events. The others make PNG
 * bytes, read back a widget's offscreen drawing, find a control's widget, and convert test strings
 * for the screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "gtk_test_support.h"
#include "platform/gtk/utf8_text.h"

namespace {
std::unique_ptr<ui::GtkToolkit> toolkit;
}

ui::GtkToolkit& testToolkit() { return *toolkit; }

bool settleUntil(const std::function<bool()>& done)
{
    GdkDisplay* display = gdk_display_get_default();
    for (int round = 0; round < 400; ++round) {
        // The round trip makes the X server's replies and events for earlier requests arrive
        // before the pending events are processed.
        gdk_display_sync(display);
        testToolkit().processPendingEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A last check after about 4 s of sleeps (400 × 10 ms) reports whether the condition came true
    // late.
    return done();
}

void settle()
{
    for (int round = 0; round < 5; ++round) {
        gdk_display_sync(gdk_display_get_default());
        testToolkit().processPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Bytes solidPng(int width, int height, std::uint32_t rgb)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // gdk_pixbuf_fill takes 0xRRGGBBAA, so 0x2040A0 becomes 0x2040A0FF, opaque.
    gdk_pixbuf_fill(pixbuf, (rgb << 8) | 0xFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    Bytes bytes(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

std::uint32_t drawnPixel(GtkWidget* widget, int x, int y)
{
    settle(); // drawing needs the layout done
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // RGB24 keeps each pixel in a native 32-bit word with an unused top byte, so the mask leaves
    // 0xRRGGBB; x and y must lie inside the allocation.
    const std::uint32_t pixel =
        *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4) & 0xFFFFFF;
    cairo_surface_destroy(surface);
    return pixel;
}

ui::gtkview::ControlWidget& widgetOf(const ui::Control& control)
{
    ui::gtkview::WindowRenderer* renderer = testToolkit().rendererOf(control.window());
    // Throws when the control's window has no renderer, or the renderer has no widget for the
    // control.
    if (renderer == nullptr || renderer->widgetOf(control) == nullptr)
        throw std::logic_error("control not shown: " + control.name());
    return *renderer->widgetOf(control);
}

std::string utf8(const std::string& gbk) { return ui::gtkview::gbkToUtf8ForScreen(gbk); }

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    toolkit = std::make_unique<ui::GtkToolkit>();
    const int result = RUN_ALL_TESTS();
    // Resetting here tears the toolkit down inside main rather than during static destruction.
    toolkit.reset();
    return result;
}
