#pragma once

#include <gtk/gtk.h>

#include <set>
#include <string>

#include "platform/gtk/g_owned.h"
#include "platform/gtk/idle_inhibitor.h"

namespace ui::gtkview {

// Keeps the screen awake exactly while a video (or any media) plays in a web view, in any of its
// frames: a script in every frame reports when its media start and stop playing, and the inhibition
// is held while at least one frame plays. Navigating away, the web process ending and the view
// going all count as stopping.
class PlaybackWatch {
public:
    // `window` is the top-level window the view shows in; `reason` is what the desktop may show.
    PlaybackWatch(GtkWidget* view, GtkWidget* window, std::string reason);
    ~PlaybackWatch();
    PlaybackWatch(const PlaybackWatch&) = delete;
    PlaybackWatch& operator=(const PlaybackWatch&) = delete;

    bool playing() const { return !playingFrames_.empty(); }

private:
    static void messageArrived(GObject* channel, gpointer message, gpointer self);
    static void loadChanged(GtkWidget* view, int loadEvent, gpointer self);
    static void processEnded(GtkWidget* view, int reason, gpointer self);
    static void viewDestroyed(GtkWidget* view, gpointer self);

    void report(const std::string& message);
    void forgetAll();
    void update();

    GOwned<GtkWidget> view_; // the window may destroy it before this object goes
    GtkWidget* window_;
    GOwned<GObject> channel_;
    std::set<std::string> playingFrames_;
    IdleInhibitor inhibitor_;
};

} // namespace ui::gtkview
