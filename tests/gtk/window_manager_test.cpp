#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "gtk_test_support.h"

// Xlib's macros (None, Status, True...) come last, after every header that names such words.
#include <gdk/gdkx.h>

namespace {

using Size = std::pair<int, int>;

// A reparenting window manager on an X connection of its own, taken step by step by the test as
// openbox goes: a new frame window 1 x 1 at the screen's corner, the client reparented into it and
// told so, the client mapped, then the frame sized and placed around the client and mapped. It
// grants every configure request of a top-level window (those that come while it frames the
// window once it is done) and keeps the sizes asked of it.
class StepwiseManager {
public:
    StepwiseManager() : display_(XOpenDisplay(nullptr))
    {
        if (display_ == nullptr)
            return;
        root_ = DefaultRootWindow(display_);
        XSelectInput(display_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~StepwiseManager()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_); // the client goes back to the root window (it is in the save set)
    }
    StepwiseManager(const StepwiseManager&) = delete;
    StepwiseManager& operator=(const StepwiseManager&) = delete;

    bool running() const { return display_ != nullptr; }
    const std::vector<Size>& sizesAsked() const { return sizesAsked_; }

    // Lets GTK and this manager run until the client asks to be mapped.
    bool awaitMapRequest(::Window client)
    {
        client_ = client;
        for (int round = 0; round < 400 && !mapRequested_; ++round)
            run(std::chrono::milliseconds(10));
        return mapRequested_;
    }

    // The new frame, 1 x 1 at the screen's corner, and the client in it, told where it stands.
    void beginFraming(::Window client)
    {
        client_ = client;
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, client_, &attributes);
        place_ = {attributes.x, attributes.y};
        clientSize_ = {attributes.width, attributes.height};
        frame_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, frame_, SubstructureRedirectMask | SubstructureNotifyMask);
        XAddToSaveSet(display_, client_);
        XReparentWindow(display_, client_, frame_, 0, 0);
        tellClient(0, 0);
        XSync(display_, False);
        framing_ = true;
    }

    // The client mapped in its frame, which is not yet sized, placed or mapped.
    void mapClient()
    {
        XMapWindow(display_, client_);
        XSync(display_, False);
    }

    // The frame around the client at its place and mapped, the client told where it stands.
    void finishFraming()
    {
        XMoveResizeWindow(display_, frame_, place_.first, place_.second, static_cast<unsigned>(clientSize_.first),
                          static_cast<unsigned>(clientSize_.second));
        XMapWindow(display_, frame_);
        tellClient(place_.first, place_.second);
        framing_ = false;
        for (const XConfigureRequestEvent& request : held_)
            grant(request);
        held_.clear();
        XSync(display_, False);
    }

    // Lets GTK and this manager run for a while.
    void run(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        do {
            gdk_display_sync(gdk_display_get_default());
            testToolkit().processPendingEvents();
            XSync(display_, False);
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapRequest && event.xmaprequest.window == client_)
                    mapRequested_ = true;
                else if (event.type == MapRequest)
                    XMapWindow(display_, event.xmaprequest.window); // another window: shown as asked
                if (event.type != ConfigureRequest)
                    continue;
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                if (request.window == client_ && (request.value_mask & (CWWidth | CWHeight)) != 0)
                    sizesAsked_.emplace_back(request.width, request.height);
                if (framing_)
                    held_.push_back(request);
                else
                    grant(request);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
    }

private:
    // A framed client's size goes to the client and its frame, its place to the frame; an unframed
    // window gets what it asks.
    void grant(const XConfigureRequestEvent& request)
    {
        const bool framed = request.window == client_ && frame_ != 0;
        if (!framed) {
            XWindowChanges changes{request.x, request.y, request.width, request.height, request.border_width,
                                   request.above, request.detail};
            XConfigureWindow(display_, request.window, static_cast<unsigned>(request.value_mask), &changes);
            if (request.window == client_) {
                if (request.value_mask & CWX)
                    place_.first = request.x;
                if (request.value_mask & CWY)
                    place_.second = request.y;
            }
            return;
        }
        if (request.value_mask & CWX)
            place_.first = request.x;
        if (request.value_mask & CWY)
            place_.second = request.y;
        if (request.value_mask & CWWidth)
            clientSize_.first = request.width;
        if (request.value_mask & CWHeight)
            clientSize_.second = request.height;
        XMoveResizeWindow(display_, frame_, place_.first, place_.second, static_cast<unsigned>(clientSize_.first),
                          static_cast<unsigned>(clientSize_.second));
        XResizeWindow(display_, client_, static_cast<unsigned>(clientSize_.first),
                      static_cast<unsigned>(clientSize_.second));
        tellClient(place_.first, place_.second);
    }

    // The configure notification a window manager sends its client: its place on the screen.
    void tellClient(int x, int y)
    {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.display = display_;
        event.xconfigure.event = client_;
        event.xconfigure.window = client_;
        event.xconfigure.x = x;
        event.xconfigure.y = y;
        event.xconfigure.width = clientSize_.first;
        event.xconfigure.height = clientSize_.second;
        XSendEvent(display_, client_, False, StructureNotifyMask, &event);
    }

    Display* display_ = nullptr;
    ::Window root_ = 0;
    ::Window client_ = 0;
    ::Window frame_ = 0;
    Size place_{0, 0};
    Size clientSize_{0, 0};
    bool mapRequested_ = false;
    bool framing_ = false;
    std::vector<XConfigureRequestEvent> held_;
    std::vector<Size> sizesAsked_;
};

::Window xidOf(ui::Window& window)
{
    return GDK_WINDOW_XID(gtk_widget_get_window(testToolkit().rendererOf(window)->gtkWindow()));
}

GdkRectangle clientArea(ui::Window& window)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(testToolkit().rendererOf(window)->gtkWindow());
    GdkRectangle area{0, 0, gdk_window_get_width(gdkWindow), gdk_window_get_height(gdkWindow)};
    gdk_window_get_origin(gdkWindow, &area.x, &area.y);
    return area;
}

constexpr int width = 1359;
constexpr int height = 685;
constexpr int centredLeft = (1600 - width) / 2;
constexpr int centredTop = (900 - height) / 2;

// The manager was asked for the window's own size only, and the window is on screen, and in the
// model, at that size and centred.
void expectItsSizeAndCentred(ui::Window& window, const StepwiseManager& manager)
{
    for (const Size& size : manager.sizesAsked())
        EXPECT_EQ(Size(width, height), size);
    const GdkRectangle area = clientArea(window);
    EXPECT_EQ(width, area.width);
    EXPECT_EQ(height, area.height);
    EXPECT_EQ(centredLeft, area.x);
    EXPECT_EQ(centredTop, area.y);
    EXPECT_EQ(width, window.properties().width);
    EXPECT_EQ(height, window.properties().height);
    EXPECT_EQ(centredLeft, window.properties().left);
    EXPECT_EQ(centredTop, window.properties().top);
}

// The configure events that come while the manager takes the window in describe its new frame
// window, not yet sized: the window asks for nothing but its own size meanwhile and keeps its
// place and size.
TEST(WindowTakenInByAManager, AsksOnlyForItsOwnSizeWhileItIsFramed)
{
    StepwiseManager manager;
    ASSERT_TRUE(manager.running());
    ui::Window window;
    window.userResizedTo(width, height);
    testToolkit().showCentred(window);
    ASSERT_TRUE(manager.awaitMapRequest(xidOf(window)));
    manager.beginFraming(xidOf(window));
    manager.run(std::chrono::milliseconds(300));
    EXPECT_EQ(width, window.clientWidth()) << "after the client was reparented";
    EXPECT_EQ(height, window.clientHeight()) << "after the client was reparented";
    manager.mapClient();
    manager.run(std::chrono::milliseconds(300));
    EXPECT_EQ(width, window.clientWidth()) << "after the client was mapped";
    EXPECT_EQ(height, window.clientHeight()) << "after the client was mapped";
    manager.finishFraming();
    manager.run(std::chrono::milliseconds(300));

    expectItsSizeAndCentred(window, manager);
    EXPECT_EQ(width, window.clientWidth());
    EXPECT_EQ(height, window.clientHeight());
    window.destroy();
    settle();
}

// A manager that starts after the window is shown reparents it while it is on screen: the window is
// mapped again inside a frame still 1 x 1 at the screen's corner, which is no frame of the window's.
TEST(WindowTakenInByAManager, KeepsItsPlaceAndSizeWhenAManagerTakesItInOnScreen)
{
    ui::Window window;
    window.userResizedTo(width, height);
    testToolkit().showCentred(window);
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    ASSERT_TRUE(settleUntil([&] { return gtk_widget_get_mapped(gtkWindow); }));
    settle();

    StepwiseManager manager;
    ASSERT_TRUE(manager.running());
    manager.beginFraming(xidOf(window)); // the client, on screen, is mapped again inside the frame
    manager.run(std::chrono::milliseconds(300));
    manager.finishFraming();
    manager.run(std::chrono::milliseconds(300));

    expectItsSizeAndCentred(window, manager);
    window.destroy();
    settle();
}

} // namespace
