#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/gtk/g_owned.h"
#include "platform/bytes.h"
#include "platform/picture/picture.h"

namespace ui::gtkview {

// A size a picture is painted at, in pixels.
struct PaintSize {
    int width = 0;
    int height = 0;
    bool operator==(const PaintSize&) const = default;
};

// Shows encoded image bytes stretched over a widget's area. A multi-frame GIF animates, each frame
// for its delay (at least 20 ms), for as long as the picture stays and the painter lives. Painters
// given the same bytes share one decoded copy. An opaque frame is stretched once for the size it is
// painted at, and that copy is painted for as long as the frame and the size stay; on X a still
// picture's copy is sent to the X server at its first paint and painted there after, and the
// painter lets its own copy go.
class PicturePainter {
public:
    explicit PicturePainter(GtkWidget* widget);
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    // Decodes the bytes; bytes that do not decode show no picture. Bytes still being decoded ahead
    // (decodeAhead) are taken when first painted, so that the caller does not wait for them.
    void set(const Bytes& bytes);
    // Shows a picture decoded elsewhere; only its pixels are converted for drawing.
    void show(const Picture& picture);
    bool empty() const { return frames_ == nullptr || frames_->surfaces.empty(); }
    // Paints the current frame stretched to width x height at the origin.
    void paint(cairo_t* cr, int width, int height);

    // An opaque frame stretched to one size (ARGB32, as painted with a good filter).
    struct Stretched {
        PaintSize size;
        cairo_surface_t* surface = nullptr;
    };
    // The frames converted for drawing, whether each is opaque, and the bytes they were decoded
    // from (none for a picture decoded elsewhere); an opaque picture of one frame also stretched to
    // the sizes asked for ahead. Never changed once made.
    struct Frames {
        Frames() = default;
        ~Frames();
        Frames(const Frames&) = delete;
        Frames& operator=(const Frames&) = delete;
        Bytes source;
        std::vector<cairo_surface_t*> surfaces;
        std::vector<bool> opaque;
        std::vector<int> delays;
        std::vector<Stretched> stretched;
    };

private:
    static gboolean nextFrame(gpointer self);
    void clear();
    void start(std::shared_ptr<const Frames> frames);
    void adopt(std::shared_ptr<const Frames> frames);
    void scheduleFrame();
    // The current frame at `size` for a target of `scale` device pixels a pixel, or nullptr when it
    // cannot be had.
    cairo_surface_t* stretchedFrame(PaintSize size, int scale);
    // The X server's copy of the current frame at `size`, made beside `target` (a surface of the X
    // server's) unless held already; nullptr when it cannot be had.
    cairo_surface_t* serverFrame(cairo_surface_t* target, PaintSize size, int scale);
    void dropCopy();
    void dropServerCopy();

    GtkWidget* widget_;
    std::shared_ptr<const Frames> frames_;
    Bytes decoding_; // set to bytes still being decoded ahead; taken at the first paint
    std::size_t current_ = 0;
    guint timer_ = 0;
    // The painter's own stretched copy of a frame, for a size not asked for ahead.
    cairo_surface_t* copy_ = nullptr;
    cairo_surface_t* copyOf_ = nullptr;
    PaintSize copySize_;
    int copyScale_ = 1;
    // The X server's copy of the stretched frame.
    cairo_surface_t* serverCopy_ = nullptr;
    cairo_surface_t* serverCopyOf_ = nullptr;
    PaintSize serverCopySize_;
    int serverCopyScale_ = 1;
};

// Starts decoding bytes on a thread of its own, for the painter that is set to them next, and
// stretches an opaque picture of one frame there to each of `sizes`: the caller goes on with other
// work meanwhile. Until a painter takes it, the decoded copy is kept.
void decodeAhead(const Bytes& bytes, const std::vector<PaintSize>& sizes = {});

// Every image of a multi-image icon as a pixbuf; other pictures give one.
std::vector<GOwned<GdkPixbuf>> iconImages(const Bytes& bytes);

} // namespace ui::gtkview
