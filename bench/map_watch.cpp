// Starts a program and times it, from outside, until a top-level window with the given name is
// mapped on the X display; then ends the program. Nothing in the program is touched: it reads no
// arguments, environment or files, so the time is taken from the X server's map notification.
//
//   zorvane_map_watch NAME TIMEOUT_MS PROGRAM [ARG...]
//
// Prints one tab-separated line: MAPPED <milliseconds from start to map> <start> <map>, the last
// two as Unix times in milliseconds (to set beside the catalogue service's request log); or
// TIMEOUT. Exit 0 when mapped, 1 otherwise.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s NAME TIMEOUT_MS PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const int timeoutMs = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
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
        execv(argv[3], argv + 3);
        _exit(127);
    }
    bool mapped = false;
    double elapsed = 0;
    while (!mapped) {
        elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (elapsed > timeoutMs)
            break;
        if (XPending(display) == 0) {
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            poll(&wait, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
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
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            mapped = true;
        }
    }
    const auto endWall = std::chrono::system_clock::now();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (mapped)
        std::printf("MAPPED\t%.1f\t%.0f\t%.0f\n", elapsed, unixMilliseconds(startWall), unixMilliseconds(endWall));
    else
        std::printf("TIMEOUT\t%d\n", timeoutMs);
    XCloseDisplay(display);
    return mapped ? 0 : 1;
}
