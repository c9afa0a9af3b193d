// The question asked inside a window, answered with real key presses and clicks (xdotool).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gtk_test_support.h"
#include "platform/gtk/window_question.h"

namespace {

using ui::gtkview::WindowQuestion;

class QuestionInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every case sends real input through xdotool, so the test is skipped rather than failed
        // where `command -v` cannot find it.
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 500, 400);
        overlay = gtk_overlay_new();
        gtk_container_add(GTK_CONTAINER(window), overlay);
        // A button under the question, where the card is not: the pointer must not reach it.
        under = gtk_button_new_with_label("under");
        // Pinned to the overlay's top-left corner at 120 x 60, so the click test can aim at the
        // button's origin plus 30 and land inside it.
        gtk_widget_set_halign(under, GTK_ALIGN_START);
        gtk_widget_set_valign(under, GTK_ALIGN_START);
        gtk_widget_set_size_request(under, 120, 60);
        // The unary plus turns the captureless lambda into a plain function pointer that
        // G_CALLBACK can cast; the counter arrives as user data.
        g_signal_connect(under, "clicked", G_CALLBACK(+[](GtkButton*, gpointer count) { ++*static_cast<int*>(count); }),
                         &underClicks);
        gtk_container_add(GTK_CONTAINER(overlay), under);
        gtk_widget_show_all(window);
        // xdotool can only focus an X window that is mapped, so this waits for the button to be on
        // screen first.
        ASSERT_TRUE(settleUntil([&] { return gtk_widget_get_mapped(under); }));
        // Keys go to the focused window, so without this the key presses could land in some other
        // window.
        run("windowfocus --sync " + std::to_string(xWindowOf(window)));
        settle();
    }

    void TearDown() override
    {
        // The cancel test destroys the window itself and leaves this null.
        if (window != nullptr)
            gtk_widget_destroy(window);
        settle();
    }

    static void run(const std::string& arguments)
    {
        // An ASSERT in a helper returns only from the helper; the failing command is printed with
        // it.
        ASSERT_EQ(0, std::system(("xdotool " + arguments).c_str())) << arguments;
    }

    // Asks, and once the question shows, sends `input` (xdotool's arguments) without blocking the
    // main loop that the question runs.
    bool askAndAnswer(const std::string& input)
    {
        // Held in a member so that the command outlives this call until the timer fires.
        pending = "xdotool " + input;
        // The 300 ms delay lets the question show before input arrives; the spawn is asynchronous
        // so the main loop that ask runs stays free to deliver the events.
        g_timeout_add(300, +[](gpointer self) {
            auto* test = static_cast<QuestionInWindow*>(self);
            g_spawn_command_line_async(test->pending.c_str(), nullptr);
            return G_SOURCE_REMOVE;
        }, this);
        return WindowQuestion::ask(GTK_OVERLAY(overlay), reinterpret_cast<const char*>(u8"确认要退出吗？"), "Zorvane");
    }

public:
    GtkWidget* window = nullptr;
    GtkWidget* overlay = nullptr;
    GtkWidget* under = nullptr;
    int underClicks = 0;
    std::string pending;
    bool openMeanwhile = false;
};

// The cases expect OK to hold the focus first: Return and space confirm, Escape cancels, one Tab,
// Left or ISO_Left_Tab (Shift+Tab) reaches cancel, and two Tabs come back round to OK.
TEST_F(QuestionInWindow, KeysAnswerItOkFirst)
{
    const struct {
        const char* keys;
        bool answer;
    } cases[] = {
        {"Return", true},
        {"space", true},
        {"Escape", false},
        {"Tab Return", false},
        {"Tab Tab Return", true},
        {"Left Return", false},
        {"ISO_Left_Tab space", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, askAndAnswer(std::string("key --delay 40 ") + c.keys)) << c.keys;
        // After each answer no question is left open, so the next case asks afresh.
        EXPECT_FALSE(WindowQuestion::openIn(window)) << c.keys;
    }
}

TEST_F(QuestionInWindow, IsOpenWhileAskedAndTheWindowUnderItTakesNoClick)
{
    g_timeout_add(200, +[](gpointer test) {
        auto* self = static_cast<QuestionInWindow*>(test);
        self->openMeanwhile = WindowQuestion::openIn(self->window);
        return G_SOURCE_REMOVE;
    }, this);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(under), &x, &y);
    // Escape follows 0.2 s after the click so the click has been handled before the question
    // closes with cancel.
    const std::string click = "mousemove " + std::to_string(x + 30) + " " + std::to_string(y + 30) + " click 1 sleep 0.2 key Escape";
    EXPECT_FALSE(askAndAnswer(click));
    settle();
    EXPECT_TRUE(openMeanwhile);
    EXPECT_EQ(0, underClicks);
    // Once answered, the window takes clicks again.
    run("mousemove " + std::to_string(x + 30) + " " + std::to_string(y + 30) + " click 1");
    // The same point, clicked once the question is gone, must now reach the button.
    EXPECT_TRUE(settleUntil([&] { return underClicks == 1; }));
}

TEST_F(QuestionInWindow, TheWindowGoingAwayAnswersCancel)
{
    g_timeout_add(300, +[](gpointer test) {
        auto* self = static_cast<QuestionInWindow*>(test);
        gtk_widget_destroy(self->window);
        // Nulling the member keeps TearDown from destroying the window a second time.
        self->window = nullptr;
        return G_SOURCE_REMOVE;
    }, this);
    GtkWidget* kept = window;
    // The extra reference keeps the window object from being finalised until ask has returned.
    g_object_ref(kept);
    EXPECT_FALSE(WindowQuestion::ask(GTK_OVERLAY(overlay), reinterpret_cast<const char*>(u8"确认要退出吗？"), "Zorvane"));
    g_object_unref(kept);
}

} // namespace
