#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <thread>
#include <vector>

namespace ui::gtkview {

// Runs blocking work (a network transfer that a handler waits for) on a worker thread while the
// user-interface thread turns the main loop: windows repaint and animate, tasks posted by other
// threads run, and after a moment the pointer shows that the program is busy. The user's input
// (pointer, keys, wheel, close requests) is held meanwhile and put back in its order once the
// wait is over, so it reaches the program after the handler that waited has returned, exactly as
// if the thread had been blocked; no handler ever runs inside another.
class BusyWait {
public:
    // `uiThread`: the thread that runs the main loop; work asked for on any other thread just runs.
    explicit BusyWait(std::thread::id uiThread);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    void run(const std::function<void()>& work);
    // True while some work is being waited for.
    bool waiting() const { return depth_ > 0; }

private:
    static void filterEvent(GdkEvent* event, gpointer self);
    static gboolean showBusyPointer(gpointer self);
    void beginWaiting();
    void endWaiting();
    void setPointer(GdkCursor* cursor);

    std::thread::id uiThread_;
    int depth_ = 0;
    guint busyTimer_ = 0;
    bool busyShown_ = false;
    bool filtering_ = false;
    std::vector<GdkEvent*> held_;
};

} // namespace ui::gtkview
