// Counts the frames that a window shows in an area of it over some seconds, from outside, by the X
// server's damage reports: drawing that touches the area starts a new frame when it comes at least
// 5 ms (server time) after the previous frame began: one frame's drawing may come as several
// rectangles at once, and even at 60 frames a second two frames are 16 ms apart.
//
//   zorvane_frame_watch WINDOW X Y WIDTH HEIGHT SECONDS
//
// WINDOW is an X window id (as xdotool prints it), X Y WIDTH HEIGHT the area in its coordinates.
// Prints one tab-separated line: FRAMES <frames> <seconds> <frames a second> <longest gap between
// two frames, ms>. Exit 0, or 2 on a usage error or without the DAMAGE extension.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

namespace {

bool touches(const XRectangle& a, int x, int y, int width, int height)
{
    return a.x < x + width && x < a.x + a.width && a.y < y + height && y < a.y + a.height;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s WINDOW X Y WIDTH HEIGHT SECONDS\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    const double seconds = std::atof(argv[6]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);

    long frames = 0;
    Time previous = 0;
    Time longestGap = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damageEvent + XDamageNotify)
                continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (!touches(damage.area, x, y, width, height))
                continue;
            if (frames == 0 || damage.timestamp >= previous + 5) {
                if (frames > 0)
                    longestGap = std::max(longestGap, damage.timestamp - previous);
                ++frames;
                previous = damage.timestamp;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    std::printf("FRAMES\t%ld\t%.1f\t%.1f\t%lu\n", frames, seconds, frames / seconds, longestGap);
    XCloseDisplay(display);
    return 0;
}
