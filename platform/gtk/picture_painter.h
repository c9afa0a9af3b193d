#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/gtk/g_owned.h"
#include "platform/bytes.h"
#include "platform/picture/picture.h"

namespace ui::gtkview {

// Shows encoded image bytes stretched over a widget's area. A multi-frame GIF animates, each frame
// for its delay (at least 20 ms), for as long as the picture stays and the painter lives. Painters
// given the same bytes share one decoded copy.
class PicturePainter {
public:
    explicit PicturePainter(GtkWidget* widget);
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    // Decodes the bytes; bytes that do not decode show no picture.
    void set(const Bytes& bytes);
    // Shows a picture decoded elsewhere; only its pixels are converted for drawing.
    void show(const Picture& picture);
    bool empty() const { return frames_ == nullptr || frames_->surfaces.empty(); }
    // Paints the current frame stretched to width x height at the origin.
    void paint(cairo_t* cr, int width, int height) const;

    // The frames converted for drawing, and the bytes they were decoded from (none for a picture
    // decoded elsewhere). Never changed once made.
    struct Frames {
        Frames() = default;
        ~Frames();
        Frames(const Frames&) = delete;
        Frames& operator=(const Frames&) = delete;
        Bytes source;
        std::vector<cairo_surface_t*> surfaces;
        std::vector<int> delays;
    };

private:
    static gboolean nextFrame(gpointer self);
    void clear();
    void start(std::shared_ptr<const Frames> frames);
    void scheduleFrame();

    GtkWidget* widget_;
    std::shared_ptr<const Frames> frames_;
    std::size_t current_ = 0;
    guint timer_ = 0;
};

// Starts decoding bytes on a thread of its own, for the painter that is set to them next: the
// caller goes on with other work meanwhile. Until a painter takes it, the decoded copy is kept.
void decodeAhead(const Bytes& bytes);

// Every image of a multi-image icon as a pixbuf; other pictures give one.
std::vector<GOwned<GdkPixbuf>> iconImages(const Bytes& bytes);

} // namespace ui::gtkview
