#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "platform/ui/window.h"

namespace ui::gtkview {

// The tab pages that were not shown when a window was built: their contents wait, so that the
// window comes up with the widgets of what it shows only. What waits is built in the model's
// creation order (containers before what they hold, clones after their templates), as it would
// have been at the start: a page at a time once the window's first frame is on screen and the main
// loop has nothing else to do, and a page at once when the renderer needs it sooner.
class DeferredPages {
public:
    // `build` makes the widgets of one control.
    DeferredPages(Window& window, std::function<void(Control&)> build);
    ~DeferredPages();
    DeferredPages(const DeferredPages&) = delete;
    DeferredPages& operator=(const DeferredPages&) = delete;

    // A page (a control directly on a tab control's page) that is built hidden: its contents wait.
    static bool waitsWhenHidden(const Control& control);
    void defer(const Control& page);
    // The page whose contents wait that `control` lies in, or nullptr.
    const Control* pageHolding(const Control& control) const;
    bool waiting(const Control& page) const;
    // Builds what `page` holds now.
    void complete(const Control& page);
    // Builds the pages that wait, a page at a time, whenever the main loop has nothing else to do.
    void completeSoon();

private:
    static gboolean completeOne(gpointer self);

    Window& window_;
    std::function<void(Control&)> build_;
    std::vector<const Control*> pages_;
    guint source_ = 0;
};

} // namespace ui::gtkview
