/*
 * Tests the GTK toolkit's task queue: tasks posted from a worker thread, tasks posted from inside
 * a task, a task that throws, and delayed tasks. They also cover the cursor position in screen
 * coordinates, the OK/Cancel message box, GBK to UTF-8 text conversion and the mapping of GDK keys
 * to virtual-key numbers. Every check pumps the main loop with settleUntil until its condition
 * holds. The message-box test answers the box with a GLib timeout that fires inside the box's own
 * loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gtk_test_support.h"
#include "platform/gtk/key_codes.h"
#include "platform/gtk/utf8_text.h"

namespace {

TEST(GtkToolkitQueue, TasksPostedFromAWorkerRunOnTheMainLoopInOrder)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<bool> workerDone{false};
    // The worker is joined before any task runs, because tasks run only while settleUntil pumps
    // the main loop. Only tasks on the test's thread touch the vectors, so they need no lock.
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            testToolkit().post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        workerDone = true;
    });
    worker.join();
    ASSERT_TRUE(workerDone);
    ASSERT_TRUE(settleUntil([&] { return order.size() == 3; }));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
    for (std::thread::id thread : threads)
        EXPECT_EQ(std::this_thread::get_id(), thread);
}

TEST(GtkToolkitQueue, ATaskMayPostAnother)
{
    std::vector<int> order;
    testToolkit().post([&] {
        order.push_back(1);
        // Task 3 is posted while task 1 runs, after task 2 was already queued. The expected order
        // 1,2,3 means it joins the end of the queue.
        testToolkit().post([&] { order.push_back(3); });
    });
    testToolkit().post([&] { order.push_back(2); });
    ASSERT_TRUE(settleUntil([&] { return order.size() == 3; }));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

TEST(GtkToolkitQueue, AFailingTaskDoesNotStopTheOthers)
{
    bool laterRan = false;
    // The exception must not stop the loop from running the next task.
    testToolkit().post([] { throw std::runtime_error("a handler's fault"); });
    testToolkit().post([&] { laterRan = true; });
    EXPECT_TRUE(settleUntil([&] { return laterRan; }));
}

TEST(GtkToolkitQueue, ATimedTaskRunsOnTheMainLoopOnceItsTimeHasPassed)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> order;
    // The timed tasks are posted in the opposite order to their delays. The immediate task must
    // run first and the others in order of due time, and at least 300 ms must pass in all.
    testToolkit().postAfter(300, [&] { order.push_back(2); });
    testToolkit().postAfter(100, [&] { order.push_back(1); });
    testToolkit().post([&] { order.push_back(0); });
    ASSERT_TRUE(settleUntil([&] { return order.size() == 3; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(GtkToolkitDesktop, CursorPositionIsInScreenCoordinates)
{
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    // The warp reaches the server asynchronously, so the test polls until cursorPosition reports
    // (321,234).
    gdk_device_warp(pointer, gdk_screen_get_default(), 321, 234);
    ASSERT_TRUE(settleUntil([&] {
        const ui::Point at = testToolkit().cursorPosition();
        return at.x == 321 && at.y == 234;
    }));
}

// Answers the message box that is about to run, from inside its own loop.
struct BoxAnswer {
    // GTK_RESPONSE_DELETE_EVENT makes answerBox close the box as a window close would, instead of
    // pressing a button.
    gint response = GTK_RESPONSE_OK;
    std::string title;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    bool modal = false;
    std::string text;
};

// Runs as a GLib timeout. It finds the first visible message dialog among the toplevels, records
// its title, modality, type and text, then answers it. Returning G_SOURCE_CONTINUE retries every
// 10 ms until the box appears.
gboolean answerBox(gpointer data)
{
    auto* answer = static_cast<BoxAnswer*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data)))
            continue;
        GtkWidget* box = GTK_WIDGET(item->data);
        answer->title = gtk_window_get_title(GTK_WINDOW(box));
        answer->modal = gtk_window_get_modal(GTK_WINDOW(box));
        gchar* text = nullptr;
        g_object_get(box, "message-type", &answer->type, "text", &text, nullptr);
        answer->text = text;
        // g_object_get hands back a copy of the string, which the caller must free.
        g_free(text);
        if (answer->response == GTK_RESPONSE_DELETE_EVENT) {
            GdkEvent* close = gdk_event_new(GDK_DELETE);
            // The window is referenced because gdk_event_free releases the event's window.
            close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(box)));
            gtk_main_do_event(close);
            gdk_event_free(close);
        } else {
            gtk_dialog_response(GTK_DIALOG(box), answer->response);
        }
        g_list_free(windows);
        return G_SOURCE_REMOVE;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE; // not shown yet
}

TEST(GtkToolkitDesktop, TheMessageBoxAsksWithInformationIconAndTitle)
{
    const struct {
        gint response;
        bool expected;
    } cases[] = {{GTK_RESPONSE_OK, true}, {GTK_RESPONSE_CANCEL, false}, {GTK_RESPONSE_DELETE_EVENT, false}};
    for (const auto& c : cases) {
        BoxAnswer answer;
        answer.response = c.response;
        // askOkCancel blocks until it is answered, so the timeout must be added first, and it
        // fires from inside the box's loop. OK must give true, while Cancel and closing must give
        // false.
        g_timeout_add(10, answerBox, &answer);
        EXPECT_EQ(c.expected, testToolkit().askOkCancel("确认要退出吗？", "Zorvane")) << c.response;
        EXPECT_EQ("Zorvane", answer.title);
        EXPECT_EQ(utf8("确认要退出吗？"), answer.text);
        EXPECT_EQ(GTK_MESSAGE_INFO, answer.type);
        EXPECT_TRUE(answer.modal);
    }
}

TEST(GtkScreenText, ConvertsGbkAndKeepsTheRestOfABadText)
{
    EXPECT_EQ(reinterpret_cast<const char*>(u8"播放源："), utf8("播放源："));
    EXPECT_EQ("播放源：", ui::gtkview::utf8ToGbkFromScreen(reinterpret_cast<const char*>(u8"播放源：")));
    // A 0xff byte cannot be decoded. The bytes before and after it must survive the conversion in
    // both directions.
    const std::string broken = utf8(std::string("ab\xff", 3) + "cd");
    EXPECT_EQ("ab", broken.substr(0, 2));
    EXPECT_EQ("cd", broken.substr(broken.size() - 2)) << "the text behind a bad byte survives";
    const std::string fromScreen = ui::gtkview::utf8ToGbkFromScreen(std::string("x\xff") + "y");
    EXPECT_EQ('x', fromScreen.front());
    EXPECT_EQ('y', fromScreen.back());
}

TEST(GtkKeyCodes, MapToVirtualKeyNumbers)
{
    const struct {
        guint keyval;
        int key;
    } cases[] = {{GDK_KEY_Return, 13}, {GDK_KEY_KP_Enter, 13}, {GDK_KEY_Escape, 27}, {GDK_KEY_a, 'A'},
                 {GDK_KEY_Z, 'Z'},     {GDK_KEY_7, '7'},        {GDK_KEY_Down, 40},   {GDK_KEY_BackSpace, 8},
                 {GDK_KEY_F5, 0x74},   {GDK_KEY_dead_acute, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.key, ui::gtkview::virtualKeyOf(c.keyval)) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(ui::KeyCtrl | ui::KeyAlt, ui::gtkview::keyStateOf(GDK_CONTROL_MASK | GDK_MOD1_MASK));
    // Mouse-button bits in the mask are dropped; only the modifier keys map to key states.
    EXPECT_EQ(ui::KeyShift, ui::gtkview::keyStateOf(GDK_SHIFT_MASK | GDK_BUTTON1_MASK));
}

} // namespace
