/*
 * Runs testToolkit().waitFor on the GTK main thread and checks what the user interface does while
 * blocking work runs. The main loop keeps turning, so the window repaints and posted tasks run. A
 * busy pointer appears partway through and is gone afterwards, and key presses are held until the
 * wait returns. Timeouts added before the wait fire inside it and inject events with
 * gdk_event_put, as the window system would. A close request during the wait triggers the abandon
 * callback and reaches the window only afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread> // also std::chrono durations, without <chrono>
#include <vector>

#include "gtk_test_support.h"

namespace {

// What happened while the user-interface thread waited for blocking work.
struct DuringTheWait {
    GtkWidget* window = nullptr;
    int keys = 0;
    int draws = 0;
    // Stays -1 until actEarly runs, so -1 after the wait means the main loop never turned.
    int drawsWhenPutting = -1;
    bool postedTaskRan = false;
    bool busyPointer = false;
};

gboolean countKey(GtkWidget*, GdkEventKey*, gpointer data)
{
    ++static_cast<DuringTheWait*>(data)->keys;
    // TRUE stops further handling, so each delivered press counts once.
    return TRUE;
}

gboolean countDraw(GtkWidget*, cairo_t*, gpointer data)
{
    ++static_cast<DuringTheWait*>(data)->draws;
    // FALSE lets the window's own drawing go on after counting.
    return FALSE;
}

// A key press as the window system delivers it to the window.
void putKeyPress(GtkWidget* window)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event holds its own reference to the GdkWindow, which gdk_event_free drops again.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = GDK_KEY_a;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gdk_event_put(event);
    gdk_event_free(event);
}

// Early in the wait: a key press, a request to repaint and a task posted as a worker posts.
gboolean actEarly(gpointer data)
{
    auto* seen = static_cast<DuringTheWait*>(data);
    putKeyPress(seen->window);
    // Taken before the repaint request, so any draw counted later happened during the wait.
    seen->drawsWhenPutting = seen->draws;
    gtk_widget_queue_draw(seen->window);
    testToolkit().post([seen] { seen->postedTaskRan = true; });
    return G_SOURCE_REMOVE;
}

gboolean lookAtThePointer(gpointer data)
{
    auto* seen = static_cast<DuringTheWait*>(data);
    seen->busyPointer = gdk_window_get_cursor(gtk_widget_get_window(seen->window)) != nullptr;
    return G_SOURCE_REMOVE;
}

TEST(BusyWait, TheWindowPaintsAndPostsRunWhileInputWaitsForTheHandlerToReturn)
{
    DuringTheWait seen;
    seen.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(seen.window), 200, 100);
    g_signal_connect(seen.window, "key-press-event", G_CALLBACK(countKey), &seen);
    g_signal_connect(seen.window, "draw", G_CALLBACK(countDraw), &seen);
    gtk_widget_show(seen.window);
    ASSERT_TRUE(settleUntil([&] { return seen.draws > 0; }));

    // Both timeouts fire inside the 700 ms of work: at 100 ms to act, and at 450 ms to look for
    // the busy pointer.
    g_timeout_add(100, actEarly, &seen);
    g_timeout_add(450, lookAtThePointer, &seen);
    int keysRightAfter = -1;
    testToolkit().waitFor([] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); });
    // Read right after waitFor returns and before anything settles, so a key delivered inside the
    // wait would already show here.
    keysRightAfter = seen.keys;

    EXPECT_GE(seen.drawsWhenPutting, 0) << "the main loop did not turn during the wait";
    EXPECT_GT(seen.draws, seen.drawsWhenPutting) << "no repaint during the wait";
    EXPECT_TRUE(seen.postedTaskRan) << "a posted task waited for the end of the wait";
    EXPECT_TRUE(seen.busyPointer) << "no busy pointer after 450 ms";
    EXPECT_EQ(keysRightAfter, 0) << "the key reached the window inside the waiting handler";
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(seen.window)), nullptr) << "the busy pointer stays";

    ASSERT_TRUE(settleUntil([&] { return seen.keys > 0; })) << "the key was lost";
    settle();
    EXPECT_EQ(seen.keys, 1);
    gtk_widget_destroy(seen.window);
}

// The window system asks to close the window (its close box), as GDK delivers it.
gboolean putDelete(gpointer window)
{
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(static_cast<GtkWidget*>(window))));
    gdk_event_put(event);
    gdk_event_free(event);
    return G_SOURCE_REMOVE;
}

gboolean putKeyPressSource(gpointer window)
{
    putKeyPress(static_cast<GtkWidget*>(window));
    return G_SOURCE_REMOVE;
}

TEST(BusyWait, ACloseRequestAbandonsTheWorkAtOnceAndReachesTheWindowOnceTheHandlerHasReturned)
{
    ui::Window window;
    window.userResizedTo(300, 200);
    std::vector<std::string> order;
    window.events.onCanClose = [&](ui::Window&) -> std::optional<bool> {
        order.push_back("asked to close");
        return false; // the window stays
    };
    testToolkit().showCentred(window);
    GtkWidget* gtkWindow = testToolkit().rendererOf(window)->gtkWindow();
    ASSERT_TRUE(settleUntil([&] { return gtk_widget_get_mapped(gtkWindow); }));
    settle();

    // A key, which only waits, then the close box.
    g_timeout_add(50, putKeyPressSource, gtkWindow);
    g_timeout_add(200, putDelete, gtkWindow);
    // Atomics, because the work and the abandon callback may run on different threads.
    std::atomic<bool> abandoned{false};
    std::atomic<gint64> abandonedAt{0};
    const gint64 start = g_get_monotonic_time();
    testToolkit().waitFor(
        [&] {
            // A transfer that would hang for 10 s unless broken off.
            while (!abandoned && g_get_monotonic_time() - start < 10'000'000)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        [&] {
            abandonedAt = g_get_monotonic_time();
            abandoned = true;
            order.push_back("abandoned");
        });
    const gint64 returned = g_get_monotonic_time();

    ASSERT_TRUE(abandoned) << "the close request did not abandon the work";
    // 150 ms lies between the key's 50 ms timeout and the close request's 200 ms, so an abandon
    // this late came from the close request.
    EXPECT_GE(abandonedAt - start, 150'000) << "the key press abandoned the work";
    EXPECT_LT(returned - abandonedAt, 1'000'000) << "the wait went on after its work was abandoned";
    // Only "abandoned" so far: onCanClose has not yet been asked.
    EXPECT_EQ(order, std::vector<std::string>{"abandoned"}) << "the close request reached the window inside the wait";

    ASSERT_TRUE(settleUntil([&] { return order.size() == 2; })) << "the close request was lost";
    EXPECT_EQ(order.back(), "asked to close");

    // Delivered, the request abandons nothing more: a later wait runs its work to the end.
    bool ranToTheEnd = false;
    // Once the close request has been delivered, the work runs to the end and the abandon callback
    // is never called, so order keeps two entries.
    testToolkit().waitFor([&] { ranToTheEnd = true; }, [&] { order.push_back("abandoned again"); });
    EXPECT_TRUE(ranToTheEnd);
    EXPECT_EQ(order.size(), 2u);
    window.destroy();
}

TEST(BusyWait, WorkAskedForOnAnotherThreadJustRuns)
{
    bool ran = false;
    // join makes sure ran is set before the main thread reads it.
    std::thread other([&] { testToolkit().waitFor([&] { ran = true; }); });
    other.join();
    EXPECT_TRUE(ran);
}

} // namespace
