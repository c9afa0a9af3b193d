#include "platform/gtk/picture_painter.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>

#include "platform/picture/picture.h"

namespace ui::gtkview {

namespace {

constexpr int minimumFrameDelayMs = 20;

// Cairo wants premultiplied native-endian ARGB.
cairo_surface_t* surfaceOf(const PictureFrame& frame)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < frame.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        const std::uint8_t* source = frame.rgba.data() + static_cast<std::size_t>(y) * frame.width * 4;
        for (int x = 0; x < frame.width; ++x, source += 4) {
            const std::uint32_t a = source[3];
            if (a == 255) { // most pixels of most pictures: nothing to premultiply
                row[x] = 0xFF000000u | (source[0] << 16) | (source[1] << 8) | source[2];
                continue;
            }
            const std::uint32_t r = source[0] * a / 255;
            const std::uint32_t g = source[1] * a / 255;
            const std::uint32_t b = source[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

bool wellFormed(const PictureFrame& frame)
{
    return frame.width > 0 && frame.height > 0 &&
           frame.rgba.size() >= static_cast<std::size_t>(frame.width) * frame.height * 4;
}

GdkPixbuf* pixbufOf(const PictureFrame& frame)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, frame.width, frame.height);
    if (pixbuf == nullptr)
        return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * stride,
                    frame.rgba.data() + static_cast<std::size_t>(y) * frame.width * 4,
                    static_cast<std::size_t>(frame.width) * 4);
    return pixbuf;
}

// Every painter's frames decoded from bytes, while some painter still shows them: the form puts
// the same background behind each tab page and the same placeholder in every tile. Painters live
// on the user-interface thread only.
std::vector<std::weak_ptr<const PicturePainter::Frames>>& decodedFrames()
{
    static std::vector<std::weak_ptr<const PicturePainter::Frames>> frames;
    return frames;
}

std::shared_ptr<PicturePainter::Frames> convert(const Picture& picture)
{
    auto frames = std::make_shared<PicturePainter::Frames>();
    for (const PictureFrame& frame : picture.frames) {
        if (!wellFormed(frame))
            continue;
        if (cairo_surface_t* surface = surfaceOf(frame)) {
            frames->surfaces.push_back(surface);
            frames->delays.push_back(std::max(minimumFrameDelayMs, frame.delayMs));
        }
    }
    return frames;
}

std::shared_ptr<const PicturePainter::Frames> decode(const Bytes& bytes)
{
    std::shared_ptr<PicturePainter::Frames> frames = convert(decodePicture(bytes));
    frames->source = bytes;
    return frames;
}

// Decodings started ahead on threads of their own, each until a painter takes it. Touched on the
// user-interface thread only.
struct Ahead {
    Bytes bytes;
    std::future<std::shared_ptr<const PicturePainter::Frames>> frames;
};

std::vector<Ahead>& decodingAhead()
{
    static std::vector<Ahead> ahead;
    return ahead;
}

std::shared_ptr<const PicturePainter::Frames> framesDecodedFrom(const Bytes& bytes)
{
    std::vector<std::weak_ptr<const PicturePainter::Frames>>& known = decodedFrames();
    std::erase_if(known, [](const auto& frames) { return frames.expired(); });
    for (const auto& entry : known)
        if (std::shared_ptr<const PicturePainter::Frames> frames = entry.lock(); frames && frames->source == bytes)
            return frames;
    std::shared_ptr<const PicturePainter::Frames> frames;
    std::vector<Ahead>& ahead = decodingAhead();
    auto started = std::find_if(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.bytes == bytes; });
    if (started != ahead.end()) {
        frames = started->frames.get();
        ahead.erase(started);
    } else {
        frames = decode(bytes);
    }
    known.push_back(frames);
    return frames;
}

std::uint32_t readLe32(const Bytes& bytes, std::size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// An icon file holding only the directory entry `index` of `icon`, which the picture decoder reads.
Bytes singleImageIcon(const Bytes& icon, std::size_t index)
{
    const std::size_t entry = 6 + 16 * index;
    const std::uint32_t size = readLe32(icon, entry + 8);
    const std::uint32_t offset = readLe32(icon, entry + 12);
    if (offset > icon.size() || size > icon.size() - offset)
        return {};
    Bytes single(icon.begin(), icon.begin() + 6);
    single[4] = 1;
    single[5] = 0;
    single.insert(single.end(), icon.begin() + static_cast<std::ptrdiff_t>(entry),
                  icon.begin() + static_cast<std::ptrdiff_t>(entry + 16));
    const std::uint32_t newOffset = 6 + 16;
    for (int i = 0; i < 4; ++i)
        single[6 + 12 + i] = static_cast<std::uint8_t>(newOffset >> (8 * i));
    single.insert(single.end(), icon.begin() + offset, icon.begin() + offset + size);
    return single;
}

} // namespace

void decodeAhead(const Bytes& bytes)
{
    if (bytes.empty())
        return;
    std::vector<Ahead>& ahead = decodingAhead();
    if (std::any_of(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.bytes == bytes; }))
        return;
    try {
        ahead.push_back({bytes, std::async(std::launch::async, [bytes] { return decode(bytes); })});
    } catch (const std::system_error&) {
        // No thread to be had: the painter decodes the bytes itself.
    }
}

PicturePainter::Frames::~Frames()
{
    for (cairo_surface_t* surface : surfaces)
        cairo_surface_destroy(surface);
}

PicturePainter::PicturePainter(GtkWidget* widget) : widget_(widget) {}

PicturePainter::~PicturePainter() { clear(); }

void PicturePainter::clear()
{
    if (timer_ != 0)
        g_source_remove(timer_);
    timer_ = 0;
    frames_.reset();
    current_ = 0;
}

void PicturePainter::set(const Bytes& bytes) { start(framesDecodedFrom(bytes)); }

void PicturePainter::show(const Picture& picture) { start(convert(picture)); }

void PicturePainter::start(std::shared_ptr<const Frames> frames)
{
    clear();
    frames_ = std::move(frames);
    scheduleFrame();
    gtk_widget_queue_draw(widget_);
}

void PicturePainter::scheduleFrame()
{
    if (frames_ != nullptr && frames_->surfaces.size() > 1)
        timer_ = g_timeout_add(static_cast<guint>(frames_->delays[current_]), &PicturePainter::nextFrame, this);
}

gboolean PicturePainter::nextFrame(gpointer self)
{
    auto* painter = static_cast<PicturePainter*>(self);
    painter->timer_ = 0;
    painter->current_ = (painter->current_ + 1) % painter->frames_->surfaces.size();
    painter->scheduleFrame();
    gtk_widget_queue_draw(painter->widget_);
    return G_SOURCE_REMOVE;
}

void PicturePainter::paint(cairo_t* cr, int width, int height) const
{
    if (empty() || width <= 0 || height <= 0)
        return;
    cairo_surface_t* surface = frames_->surfaces[current_];
    const int pictureWidth = cairo_image_surface_get_width(surface);
    const int pictureHeight = cairo_image_surface_get_height(surface);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_scale(cr, static_cast<double>(width) / pictureWidth, static_cast<double>(height) / pictureHeight);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

std::vector<GOwned<GdkPixbuf>> iconImages(const Bytes& bytes)
{
    std::vector<Bytes> images;
    if (pictureFormatOf(bytes) == PictureFormat::icon && bytes.size() >= 6) {
        const std::size_t count = bytes[4] | (bytes[5] << 8);
        for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i)
            images.push_back(singleImageIcon(bytes, i));
    } else {
        images.push_back(bytes);
    }
    std::vector<GOwned<GdkPixbuf>> pixbufs;
    for (const Bytes& image : images) {
        Picture picture = decodePicture(image);
        if (picture.empty() || !wellFormed(picture.frames.front()))
            continue;
        if (GdkPixbuf* pixbuf = pixbufOf(picture.frames.front()))
            pixbufs.push_back(GOwned<GdkPixbuf>::adopt(pixbuf));
    }
    return pixbufs;
}

} // namespace ui::gtkview
