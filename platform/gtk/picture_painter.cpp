#include "platform/gtk/picture_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future> // also std::chrono durations, which <chrono> cannot give under the GBK execution set
#include <system_error>
#include <utility>

#include "platform/picture/picture.h"

namespace ui::gtkview {

namespace {

constexpr int minimumFrameDelayMs = 20;

// Cairo wants premultiplied native-endian ARGB. `opaque` tells whether every pixel is.
cairo_surface_t* surfaceOf(const PictureFrame& frame, bool& opaque)
{
    opaque = true;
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
            opaque = false;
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
        bool opaque = false;
        if (cairo_surface_t* surface = surfaceOf(frame, opaque)) {
            frames->surfaces.push_back(surface);
            frames->opaque.push_back(opaque);
            frames->delays.push_back(std::max(minimumFrameDelayMs, frame.delayMs));
        }
    }
    return frames;
}

std::shared_ptr<PicturePainter::Frames> decode(const Bytes& bytes)
{
    std::shared_ptr<PicturePainter::Frames> frames = convert(decodePicture(bytes));
    frames->source = bytes;
    return frames;
}

// The pattern that paints `surface` stretched by the context's matrix.
void setStretchedSource(cairo_t* cr, cairo_surface_t* surface)
{
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
}

// Opaque `surface` stretched to `size` for a target of `scale` device pixels a pixel: the pixels a
// paint of the surface at that size would give, or nullptr when there is no memory for them.
cairo_surface_t* stretch(cairo_surface_t* surface, PaintSize size, int scale)
{
    const int width = size.width * scale;
    const int height = size.height * scale;
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(surface),
                static_cast<double>(height) / cairo_image_surface_get_height(surface));
    setStretchedSource(cr, surface);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_set_device_scale(copy, scale, scale);
    return copy;
}

bool paintedAsIs(cairo_surface_t* surface, PaintSize size, int scale)
{
    return cairo_image_surface_get_width(surface) == size.width * scale &&
           cairo_image_surface_get_height(surface) == size.height * scale;
}

// The device pixels a pixel of what `cr` paints on, when a whole number and the same both ways,
// and the context's origin lies on a device pixel: then a copy stretched ahead gives the very
// pixels a stretched paint would. 0 otherwise.
int wholePixelScale(cairo_t* cr)
{
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &scaleX, &scaleY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    const bool translationOnly = matrix.xx == 1 && matrix.yy == 1 && matrix.xy == 0 && matrix.yx == 0;
    const bool onPixels = matrix.x0 * scaleX == std::floor(matrix.x0 * scaleX) &&
                          matrix.y0 * scaleY == std::floor(matrix.y0 * scaleY);
    if (!translationOnly || !onPixels || scaleX != scaleY || scaleX < 1 || scaleX != std::floor(scaleX))
        return 0;
    return static_cast<int>(scaleX);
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

// True while bytes are being decoded ahead and are not done yet.
bool stillDecodingAhead(const Bytes& bytes)
{
    const std::vector<Ahead>& ahead = decodingAhead();
    auto started = std::find_if(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.bytes == bytes; });
    return started != ahead.end() &&
           started->frames.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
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

void decodeAhead(const Bytes& bytes, const std::vector<PaintSize>& sizes)
{
    if (bytes.empty())
        return;
    std::vector<Ahead>& ahead = decodingAhead();
    if (std::any_of(ahead.begin(), ahead.end(), [&](const Ahead& a) { return a.bytes == bytes; }))
        return;
    try {
        ahead.push_back({bytes, std::async(std::launch::async, [bytes, sizes] {
                             std::shared_ptr<PicturePainter::Frames> frames = decode(bytes);
                             if (frames->surfaces.size() != 1 || !frames->opaque.front())
                                 return std::shared_ptr<const PicturePainter::Frames>(frames);
                             cairo_surface_t* frame = frames->surfaces.front();
                             for (PaintSize size : sizes)
                                 if (size.width > 0 && size.height > 0 && !paintedAsIs(frame, size, 1))
                                     if (cairo_surface_t* stretched = stretch(frame, size, 1))
                                         frames->stretched.push_back({size, stretched});
                             return std::shared_ptr<const PicturePainter::Frames>(frames);
                         })});
    } catch (const std::system_error&) {
        // No thread to be had: the painter decodes the bytes itself.
    }
}

PicturePainter::Frames::~Frames()
{
    for (cairo_surface_t* surface : surfaces)
        cairo_surface_destroy(surface);
    for (const Stretched& copy : stretched)
        cairo_surface_destroy(copy.surface);
}

PicturePainter::PicturePainter(GtkWidget* widget) : widget_(widget) {}

PicturePainter::~PicturePainter() { clear(); }

void PicturePainter::clear()
{
    if (timer_ != 0)
        g_source_remove(timer_);
    timer_ = 0;
    frames_.reset();
    decoding_.clear();
    current_ = 0;
    dropCopy();
    dropServerCopy();
}

void PicturePainter::dropCopy()
{
    if (copy_ != nullptr)
        cairo_surface_destroy(copy_);
    copy_ = nullptr;
    copyOf_ = nullptr;
}

void PicturePainter::dropServerCopy()
{
    if (serverCopy_ != nullptr)
        cairo_surface_destroy(serverCopy_);
    serverCopy_ = nullptr;
    serverCopyOf_ = nullptr;
}

void PicturePainter::set(const Bytes& bytes)
{
    if (stillDecodingAhead(bytes)) {
        clear();
        decoding_ = bytes;
        gtk_widget_queue_draw(widget_);
        return;
    }
    start(framesDecodedFrom(bytes));
}

void PicturePainter::show(const Picture& picture) { start(convert(picture)); }

void PicturePainter::start(std::shared_ptr<const Frames> frames)
{
    adopt(std::move(frames));
    gtk_widget_queue_draw(widget_);
}

void PicturePainter::adopt(std::shared_ptr<const Frames> frames)
{
    clear();
    frames_ = std::move(frames);
    scheduleFrame();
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

cairo_surface_t* PicturePainter::stretchedFrame(PaintSize size, int scale)
{
    cairo_surface_t* frame = frames_->surfaces[current_];
    if (paintedAsIs(frame, size, scale))
        return frame;
    if (scale == 1)
        for (const Stretched& ahead : frames_->stretched)
            if (ahead.size == size)
                return ahead.surface;
    if (copy_ == nullptr || copyOf_ != frame || copySize_ != size || copyScale_ != scale) {
        dropCopy();
        copy_ = stretch(frame, size, scale);
        copyOf_ = frame;
        copySize_ = size;
        copyScale_ = scale;
    }
    return copy_;
}

cairo_surface_t* PicturePainter::serverFrame(cairo_surface_t* target, PaintSize size, int scale)
{
    cairo_surface_t* frame = frames_->surfaces[current_];
    if (serverCopy_ != nullptr && serverCopyOf_ == frame && serverCopySize_ == size && serverCopyScale_ == scale)
        return serverCopy_;
    cairo_surface_t* stretched = stretchedFrame(size, scale);
    if (stretched == nullptr)
        return nullptr;
    cairo_surface_t* copy = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR, size.width, size.height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, stretched, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    dropServerCopy();
    serverCopy_ = copy;
    serverCopyOf_ = frame;
    serverCopySize_ = size;
    serverCopyScale_ = scale;
    // The server's copy is painted from now on: the painter's own, when made for it, is not needed.
    if (stretched == copy_)
        dropCopy();
    return copy;
}

void PicturePainter::paint(cairo_t* cr, int width, int height)
{
    if (!decoding_.empty())
        adopt(framesDecodedFrom(std::exchange(decoding_, Bytes{})));
    if (empty() || width <= 0 || height <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // An opaque frame is painted from a copy stretched at its own origin, so it shows the same pixels
    // wherever it lies (a stretch at another origin may round the filter's phase a unit apart). A
    // translucent frame is stretched as it is painted: blending it twice would round differently.
    const int scale = frames_->opaque[current_] ? wholePixelScale(cr) : 0;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_t* stretched = nullptr;
    // The X server holds a still picture; an animation's frames are sent as they come.
    if (scale > 0 && frames_->surfaces.size() == 1 && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_XLIB)
        stretched = serverFrame(target, {width, height}, scale);
    if (stretched == nullptr && scale > 0)
        stretched = stretchedFrame({width, height}, scale);
    if (stretched != nullptr) {
        cairo_set_source_surface(cr, stretched, 0, 0);
    } else {
        cairo_surface_t* surface = frames_->surfaces[current_];
        cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(surface),
                    static_cast<double>(height) / cairo_image_surface_get_height(surface));
        setStretchedSource(cr, surface);
    }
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
