#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/gtk/g_owned.h"

namespace ui::gtkview {

// Runs blocking work (a network transfer that a handler waits for) on a worker thread while the
// user-interface thread turns the main loop: windows repaint and animate, tasks posted by other
// threads run, and after a moment the pointer shows that the program is busy. The user's input
// (pointer, keys, wheel, close requests) is held meanwhile and put back in its order once the
// wait is over, so it reaches the program after the handler that waited has returned, exactly as
// if the thread had been blocked; no handler ever runs inside another.
//
// A close request is the exception: the user's way out never waits for the network. It is held
// like the rest (so that it reaches the program after the waiting handler has returned), but it
// abandons the work waited for at once, and every wait after it until it has been delivered.
class BusyWait {
public:
    // `uiThread`: the thread that runs the main loop; work asked for on any other thread just runs.
    // `isCloseRequest` tells an input event that asks to close a window.
    BusyWait(std::thread::id uiThread, std::function<bool(GdkEvent*)> isCloseRequest);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    // `abandon` (may be empty) makes `work` return soon; it is called on this thread.
    void run(const std::function<void()>& work, const std::function<void()>& abandon = {});
    // True while some work is being waited for.
    bool waiting() const { return depth_ > 0; }
    // Abandons what is waited for now and every wait until a close request has been delivered:
    // the session asks to end, or the user asked to close.
    void abandonForClose();

private:
    static void filterEvent(GdkEvent* event, gpointer self);
    static gboolean showBusyPointer(gpointer self);
    void beginWaiting();
    void endWaiting();
    void setPointer(GdkCursor* cursor);

    std::thread::id uiThread_;
    std::function<bool(GdkEvent*)> isCloseRequest_;
    std::vector<std::function<void()>> abandons_; // of the waits under way, innermost last
    bool closePending_ = false;
    int depth_ = 0;
    guint busyTimer_ = 0;
    bool busyShown_ = false;
    bool filtering_ = false;
    std::vector<OwnedEvent> held_;
};

} // namespace ui::gtkview
