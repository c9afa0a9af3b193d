// Real input through the X server (xdotool), as a user gives it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shown_form.h"

namespace {

// Fixture for the tests that drive the form with real pointer and key events. It skips each test
// when xdotool cannot be found, and otherwise builds and shows the form through ShownForm.
class RealInput : public ShownForm {
protected:
    void SetUp() override
    {
        // `command -v` exits nonzero when xdotool is not on the PATH. The skip comes before
        // ShownForm::SetUp, so a skipped test never shows a window.
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ShownForm::SetUp();
    }

    static void xdotool(const std::string& arguments)
    {
        // A nonzero exit of the command fails the test and reports the arguments. ASSERT inside
        // this void helper returns only from the helper, so the calling test goes on.
        ASSERT_EQ(0, std::system(("xdotool " + arguments).c_str())) << arguments;
    }

    // Turns a point of the control's client area into screen coordinates, then moves the pointer
    // there and clicks in a single xdotool call. X reports the wheel as buttons 4 and 5, which is
    // how the wheel test reuses this helper.
    void clickAt(const ui::Control& control, int x, int y, const std::string& button = "1")
    {
        int screenX = 0;
        int screenY = 0;
        screenPointOf(control, x, y, screenX, screenY);
        xdotool("mousemove " + std::to_string(screenX) + " " + std::to_string(screenY) + " click " + button);
    }
};

// The defaults, a null sender and -1 values, mean no press has arrived yet, and the settleUntil
// waits test for that.
struct Press {
    ui::Control* sender = nullptr;
    int x = -1;
    int y = -1;
    int keys = -1;
};

// dash (1304,2, 17x22) and exitArea (1304,3, 53x21) overlap. Point (5,10) of dash lies inside
// both, and the label must win. Point (40,10) of exitArea is at x 1344, right of dash's edge at
// 1321, so only exitArea lies there.
TEST_F(RealInput, APressReachesTheControlUnderItInClientCoordinates)
{
    Press press;
    int windowPresses = 0;
    auto record = [&](ui::Control& sender, int x, int y, int keys) { press = Press{&sender, x, y, keys}; };
    dash->events.onLeftPress = record;
    exitArea->events.onLeftPress = record;
    window.events.onLeftPress = [&](ui::Window&, int, int, int) { ++windowPresses; };
    clickAt(*dash, 5, 10); // the label lies above the exit area
    ASSERT_TRUE(settleUntil([&] { return press.sender != nullptr; }));
    EXPECT_EQ(dash, press.sender);
    EXPECT_EQ(5, press.x);
    EXPECT_EQ(10, press.y);
    // 0 means no modifier key was held during the click.
    EXPECT_EQ(0, press.keys);
    // Cleared so that the next wait sees the second press, not the first.
    press = Press{};
    clickAt(*exitArea, 40, 10); // beside the label: the exit area
    ASSERT_TRUE(settleUntil([&] { return press.sender != nullptr; }));
    EXPECT_EQ(exitArea, press.sender);
    EXPECT_EQ(40, press.x);
    EXPECT_EQ(0, windowPresses);
}

// Window point (50,300) lies left of the tab control (x 107) and below the link (which ends at y
// 108), so no control covers it. The window's left and top are used as the screen origin of its
// client area.
TEST_F(RealInput, TheWindowsOwnSurfaceGetsPressesMovesAndReleases)
{
    struct Seen {
        int pressX = -1, pressY = -1, moves = 0, releases = 0;
    } seen;
    window.events.onLeftPress = [&](ui::Window&, int x, int y, int) {
        seen.pressX = x;
        seen.pressY = y;
    };
    window.events.onMouseMove = [&](ui::Window&, int, int, int) { ++seen.moves; };
    window.events.onLeftRelease = [&](ui::Window&, int, int, int) { ++seen.releases; };
    const int left = window.properties().left;
    const int top = window.properties().top;
    xdotool("mousemove " + std::to_string(left + 50) + " " + std::to_string(top + 300) + " mousedown 1 mousemove " +
            std::to_string(left + 60) + " " + std::to_string(top + 310) + " mouseup 1");
    // The test waits for the release because it comes last in the sequence, after the press and
    // the move.
    ASSERT_TRUE(settleUntil([&] { return seen.releases == 1; }));
    EXPECT_EQ(50, seen.pressX);
    EXPECT_EQ(300, seen.pressY);
    EXPECT_GE(seen.moves, 1);
}

// Two clicks 40 ms apart at window point (40,400), which is also left of the tab control, must be
// reported as one double click. An x of 0 or more signals that it has arrived.
TEST_F(RealInput, ADoubleClickOnTheWindowsSurfaceIsReported)
{
    Press doubleClick;
    window.events.onDoubleClick = [&](ui::Window&, int x, int y, int keys) { doubleClick = Press{nullptr, x, y, keys}; };
    xdotool("mousemove " + std::to_string(window.properties().left + 40) + " " +
            std::to_string(window.properties().top + 400) + " click --repeat 2 --delay 40 1");
    ASSERT_TRUE(settleUntil([&] { return doubleClick.x >= 0; }));
    EXPECT_EQ(40, doubleClick.x);
    EXPECT_EQ(400, doubleClick.y);
}

TEST_F(RealInput, ButtonsAreClickedAndPicturesInsideContainersPressed)
{
    int clicks = 0;
    searchButton->events.onClicked = [&](ui::Control&) { ++clicks; };
    // Point (20,10) lies inside the button's 48x24 bounds.
    clickAt(*searchButton, 20, 10);
    ASSERT_TRUE(settleUntil([&] { return clicks == 1; }));

    // The tile is hidden in SetUp, so it is shown here and the test waits for it to be laid out.
    // Point (30,40) lies inside its 95x128 bounds.
    tileTemplate->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*tileTemplate); }));
    Press press;
    int pagePresses = 0;
    tileTemplate->events.onLeftPress = [&](ui::Control& sender, int x, int y, int keys) {
        press = Press{&sender, x, y, keys};
        // While the handler runs, the window must name this control as the sender of the event.
        EXPECT_EQ(&sender, window.eventSender());
    };
    browsePage->events.onLeftPress = [&](ui::Control&, int, int, int) { ++pagePresses; };
    clickAt(*tileTemplate, 30, 40);
    ASSERT_TRUE(settleUntil([&] { return press.sender != nullptr; }));
    EXPECT_EQ(30, press.x);
    EXPECT_EQ(40, press.y);
    EXPECT_EQ(0, pagePresses) << "the container does not hear presses on what it holds";
}

TEST_F(RealInput, KeysAndWheelReachTheirControls)
{
    std::vector<int> keys;
    searchBox->events.onKeyPress = [&](ui::Control&, int key, int) { keys.push_back(key); };
    clickAt(*searchBox, 10, 10);
    // The click must give keyboard focus to the edit widget itself, or the keys typed next would
    // go elsewhere.
    ASSERT_TRUE(settleUntil([&] { return gtk_widget_has_focus(widgetOf(*searchBox).inner); }));
    xdotool("key a Return");
    ASSERT_TRUE(settleUntil([&] { return keys.size() == 2; }));
    // Letter keys arrive as uppercase virtual keys and Return as 13, while the text keeps the
    // lowercase letter typed.
    EXPECT_EQ((std::vector<int>{'A', 13}), keys);
    EXPECT_EQ("a", searchBox->properties().text);

    suggestions->setItems({"一", "二", "三"});
    suggestions->setVisible(true);
    ASSERT_TRUE(settleUntil([&] { return shown(*suggestions); }));
    std::vector<int> notches;
    suggestions->events.onWheel = [&](ui::Control&, int n, int) { notches.push_back(n); };
    // Button 4 must report +1 and button 5 must report -1. Point (50,100) lies inside the list's
    // 280x147 bounds.
    clickAt(*suggestions, 50, 100, "4"); // a notch away from the user
    ASSERT_TRUE(settleUntil([&] { return !notches.empty(); }));
    clickAt(*suggestions, 50, 100, "5");
    ASSERT_TRUE(settleUntil([&] { return notches.size() >= 2; }));
    EXPECT_EQ(1, notches.front());
    EXPECT_EQ(-1, notches.back());
}

TEST_F(RealInput, AClickOnTheListViewSelectsTheRowUnderIt)
{
    // Page 1 holds the episodes list, so it becomes current before the list can be shown.
    tab->setCurrentPage(1);
    episodes->addRow("第1集");
    episodes->addRow("第2集");
    ASSERT_TRUE(settleUntil([&] { return shown(*episodes); }));
    std::vector<int> clickedRows;
    episodes->events.onClicked = [&](ui::Control& sender) { clickedRows.push_back(sender.properties().selectedRow); };
    GtkTreeView* view = GTK_TREE_VIEW(widgetOf(*episodes).inner);
    GdkRectangle second;
    GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
    // The cell area of row 1 in column 0 is in bin-window coordinates. It is converted to
    // tree-view widget coordinates, aiming 5 px in and halfway down the row.
    gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, 0), &second);
    gtk_tree_path_free(path);
    int widgetX = 0;
    int widgetY = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(view, second.x + 5, second.y + second.height / 2, &widgetX,
                                                      &widgetY);
    clickAt(*episodes, widgetX, widgetY);
    ASSERT_TRUE(settleUntil([&] { return clickedRows.size() == 1; }));
    EXPECT_EQ(1, clickedRows.front());
    // y 500 lies below the two rows, and a click there must report -1, meaning no row is selected.
    clickAt(*episodes, 20, 500); // below the rows
    ASSERT_TRUE(settleUntil([&] { return clickedRows.size() == 2; }));
    EXPECT_EQ(-1, clickedRows.back());
}

} // namespace
