#include <gtest/gtest.h>

#include <thread> // also std::chrono durations, without <chrono>

#include "gtk_test_support.h"

namespace {

// What happened while the user-interface thread waited for blocking work.
struct DuringTheWait {
    GtkWidget* window = nullptr;
    int keys = 0;
    int draws = 0;
    int drawsWhenPutting = -1;
    bool postedTaskRan = false;
    bool busyPointer = false;
};

gboolean countKey(GtkWidget*, GdkEventKey*, gpointer data)
{
    ++static_cast<DuringTheWait*>(data)->keys;
    return TRUE;
}

gboolean countDraw(GtkWidget*, cairo_t*, gpointer data)
{
    ++static_cast<DuringTheWait*>(data)->draws;
    return FALSE;
}

// A key press as the window system delivers it to the window.
void putKeyPress(GtkWidget* window)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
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

    g_timeout_add(100, actEarly, &seen);
    g_timeout_add(450, lookAtThePointer, &seen);
    int keysRightAfter = -1;
    testToolkit().waitFor([] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); });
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

TEST(BusyWait, WorkAskedForOnAnotherThreadJustRuns)
{
    bool ran = false;
    std::thread other([&] { testToolkit().waitFor([&] { ran = true; }); });
    other.join();
    EXPECT_TRUE(ran);
}

} // namespace
