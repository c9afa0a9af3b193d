// Starts a program and times it, from outside, until a top-level window with the given name is
// mapped on the X display; then ends the program. Nothing in the program is touched: it reads no
// arguments, environment or files, so the time is taken from the X server's map notification.
//
//   zorvane_map_watch [--first-frame] NAME TIMEOUT_MS PROGRAM [ARG...]
//
// Prints one tab-separated line: MAPPED <milliseconds from start to map> <start> <map>, the two
// last as Unix times in milliseconds (to set beside the catalogue service's request log); or
// TIMEOUT. With --first-frame it waits on after the map until the program first draws into the
// window (the X server's damage report) and adds <milliseconds from map to that drawing>, or
// "none" when nothing was drawn before the time-out. Exit 0 when mapped (and drawn), 1 otherwise.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; } // a window may be gone before it is asked about

std::string windowName(Display* display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (name.empty()) {
        char* plain = nullptr;
        if (XFetchName(display, window, &plain) && plain != nullptr) {
            name = plain;
            XFree(plain);
        }
    }
    return name;
}

double unixMilliseconds(std::chrono::system_clock::time_point at)
{
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool firstFrame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    if (firstFrame)
        ++first;
    if (argc < first + 3) {
        std::fprintf(stderr, "usage: %s [--first-frame] NAME TIMEOUT_MS PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[first];
    const int timeoutMs = std::atoi(argv[first + 1]);
    char** program = argv + first + 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    int damageEvent = 0;
    int damageError = 0;
    if (firstFrame && !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto startWall = std::chrono::system_clock::now();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execv(program[0], program);
        _exit(127);
    }
    Window mapped = None;
    double mapMs = 0;
    std::chrono::system_clock::time_point mapWall;
    std::chrono::steady_clock::time_point mapAt;
    double frameMs = -1;
    while (mapped == None || (firstFrame && frameMs < 0)) {
        if (millisecondsSince(start) > timeoutMs)
            break;
        if (XPending(display) == 0) {
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (firstFrame && event.type == damageEvent + XDamageNotify) {
            // Reports come in the server's order: the first one for the window after its map
            // notification is the program's first drawing into it.
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (mapped != None && damage.drawable == mapped)
                frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mapAt).count();
            continue;
        }
        // Every new top-level window is watched for drawing from its creation on, so that nothing
        // drawn right after the map goes unseen while the watcher learns which window it is.
        if (firstFrame && event.type == CreateNotify) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
            continue;
        }
        if (mapped != None)
            continue;
        Window window = None;
        if (event.type == MapNotify) {
            window = event.xmap.window;
            // A window mapped before it was named is checked again when its name changes.
            XSelectInput(display, window, PropertyChangeMask);
        } else if (event.type == PropertyNotify) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, event.xproperty.window, &attributes) && attributes.map_state == IsViewable)
                window = event.xproperty.window;
        }
        if (window != None && windowName(display, window) == wanted) {
            mapAt = std::chrono::steady_clock::now();
            mapWall = std::chrono::system_clock::now();
            mapMs = millisecondsSince(start);
            mapped = window;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (mapped == None) {
        std::printf("TIMEOUT\t%d\n", timeoutMs);
    } else {
        std::printf("MAPPED\t%.1f\t%.0f\t%.0f", mapMs, unixMilliseconds(startWall), unixMilliseconds(mapWall));
        if (firstFrame && frameMs >= 0)
            std::printf("\t%.1f", frameMs);
        else if (firstFrame)
            std::printf("\tnone");
        std::printf("\n");
    }
    XCloseDisplay(display);
    return mapped != None && (!firstFrame || frameMs >= 0) ? 0 : 1;
}
