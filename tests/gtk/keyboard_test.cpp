// The keyboard on the real window: key presses through the X server (xdotool), no pointer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "shown_form.h"

namespace {

struct Press {
    ui::Control* sender = nullptr;
    int x = -1;
    int y = -1;
};

class KeyboardOnScreen : public ShownForm {
protected:
    void SetUp() override
    {
        // Checked before ShownForm::SetUp, so a missing xdotool skips the test before any form is
        // built.
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        ShownForm::SetUp();
        auto record = [this](ui::Control& sender, int x, int y, int) { presses.push_back({&sender, x, y}); };
        link->events.onLeftPress = record;
        tileTemplate->events.onLeftPress = record;
        // Three clones of the template, at left 13, 138 and 263 (13 + 125 × i), form the grid the
        // arrows move in.
        for (int i = 0; i < 3; ++i) {
            ui::Control& tile = window.clone(*tileTemplate);
            tile.setLeft(13 + 125 * i);
            tile.setVisible(true);
            tiles.push_back(&tile);
        }
        // The template holds the grid's one place in this order: in the tab test, Tab from
        // searchButton lands on tiles[0] and the next Tab on pageBox.
        window.keyboardFocus().setTabOrder({link, searchBox, searchButton, tileTemplate, pageBox, episodes});
        ASSERT_TRUE(settleUntil([&] { return shown(*tiles.back()); }));
        // The keyboard goes to this window.
        xdotool("windowfocus --sync " + std::to_string(xWindowOf(testToolkit().rendererOf(window)->gtkWindow())));
        // xdotool key goes to the X window that has input focus, so that focus is synced first;
        // link is the start every test counts its keys from.
        window.keyboardFocus().moveTo(link);
        ASSERT_TRUE(settleUntil([&] { return hasFocus(*link); }));
    }

    static void xdotool(const std::string& arguments)
    {
        // ASSERT_EQ in a void helper returns only from this helper, so the calling test carries on
        // after a failed command.
        ASSERT_EQ(0, std::system(("xdotool " + arguments).c_str())) << arguments;
    }
    void keys(const std::string& names) { xdotool("key --delay 30 " + names); }

    // GTK's focus is on the control's widget, and the model knows it.
    bool hasFocus(const ui::Control& control)
    {
        // Both must hold, so a focus that GTK and the model disagree on fails.
        return gtk_widget_has_focus(ui::gtkview::focusWidget(widgetOf(control))) &&
               window.keyboardFocus().focused() == &control;
    }

    std::vector<Press> presses;
    std::vector<ui::Control*> tiles;
};

TEST_F(KeyboardOnScreen, TabAndShiftTabFollowTheModelsOrderAndTheGridIsOneStop)
{
    // From link, Tab and shift+Tab move through searchBox and searchButton, then to tiles[0] for
    // the whole grid, then pageBox, and wrap to link, passing episodes on the hidden page.
    const struct {
        const char* key;
        ui::Control* expected;
    } steps[] = {
        {"Tab", searchBox},         {"Tab", searchButton}, {"shift+Tab", searchBox}, {"Tab", searchButton},
        {"Tab", tiles[0]},          {"Tab", pageBox},      {"Tab", link},            {"shift+Tab", pageBox},
        {"shift+Tab", tiles[0]},
    };
    for (const auto& step : steps) {
        keys(step.key);
        EXPECT_TRUE(settleUntil([&] { return hasFocus(*step.expected); }))
            << step.key << " to " << utf8(step.expected->accessibleId());
    }
}

TEST_F(KeyboardOnScreen, ArrowsMoveInTheGridAndEnterAndSpaceActAsAPressAtTheCentre)
{
    keys("Return");
    ASSERT_TRUE(settleUntil([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses[0].sender, link);
    EXPECT_EQ(std::pair(presses[0].x, presses[0].y), std::pair(35, 18));
    keys("Tab Tab Tab Right Right");
    ASSERT_TRUE(settleUntil([&] { return hasFocus(*tiles[2]); }));
    // From tiles[2], Right then Left ends on tiles[1], and space presses it at (47, 64), the point
    // expected for a tile.
    keys("Right Left space");
    ASSERT_TRUE(settleUntil([&] { return presses.size() == 2; }));
    EXPECT_EQ(presses[1].sender, tiles[1]);
    EXPECT_EQ(std::pair(presses[1].x, presses[1].y), std::pair(47, 64));
    EXPECT_TRUE(hasFocus(*tiles[1]));
    keys("Down");
    settle();
    EXPECT_TRUE(hasFocus(*tiles[1])) << "the arrows do not leave the grid";
}

TEST_F(KeyboardOnScreen, EnterOnAnEpisodeRowPlaysItAsAClickOnItDoes)
{
    std::vector<int> played;
    episodes->events.onClicked = [&](ui::Control& sender) { played.push_back(sender.properties().selectedRow); };
    for (const char* row : {"第1集", "第2集", "第3集"})
        episodes->addRow(row);
    // With page 1 current, episodes can take focus, and shift+Tab from link reaches it as the last
    // control in the order.
    tab->setCurrentPage(1);
    ASSERT_TRUE(settleUntil([&] { return shown(*episodes); }));
    keys("shift+Tab");
    ASSERT_TRUE(settleUntil([&] { return hasFocus(*episodes); }));
    // Rows 2 and then 1 are expected: Return and space each fire onClicked for the row selected at
    // that moment.
    keys("Down Down Return");
    ASSERT_TRUE(settleUntil([&] { return played.size() == 1; }));
    EXPECT_EQ(played[0], 2);
    keys("Up space");
    ASSERT_TRUE(settleUntil([&] { return played.size() == 2; }));
    EXPECT_EQ(played[1], 1);
}

TEST_F(KeyboardOnScreen, EnterInAnEditBoxActivatesWhatItNames)
{
    pageBox->setEnterActivates(link->name());
    keys("shift+Tab"); // past the episode list, on the hidden page
    ASSERT_TRUE(settleUntil([&] { return hasFocus(*pageBox); }));
    keys("7 Return");
    ASSERT_TRUE(settleUntil([&] { return presses.size() == 1; }));
    EXPECT_EQ(presses[0].sender, link);
    EXPECT_EQ(pageBox->properties().text, "7");
}

// The focused control shows a ring once the keyboard is in use: near white at its edge, near black
// inside that; the ring goes with the focus.
TEST_F(KeyboardOnScreen, TheFocusedControlShowsARing)
{
    // Tab then shift+Tab puts the keyboard in use and returns the focus to link, so its ring is
    // drawn.
    keys("Tab shift+Tab");
    ASSERT_TRUE(settleUntil([&] { return hasFocus(*link); }));
    GtkWidget* box = widgetOf(*link).outer;
    EXPECT_EQ(0xF0F0F0u, drawnPixel(box, 0, 10));
    EXPECT_EQ(0xF0F0F0u, drawnPixel(box, 35, 1));
    EXPECT_EQ(0x141414u, drawnPixel(box, 3, 10));
    keys("Tab");
    ASSERT_TRUE(settleUntil([&] { return hasFocus(*searchBox); }));
    EXPECT_NE(0xF0F0F0u, drawnPixel(box, 0, 10));
    EXPECT_EQ(0xF0F0F0u, drawnPixel(widgetOf(*searchBox).outer, 0, 12));
    // On screen too, around a tile's poster.
    tiles[0]->setPicture(solidPng(2, 2, 0x2040A0));
    keys("Tab Tab");
    ASSERT_TRUE(settleUntil([&] { return hasFocus(*tiles[0]); }));
    int x = 0;
    int y = 0;
    screenPointOf(*tiles[0], 1, 60, x, y);
    // The X server shows the ring later than the offscreen draw, so the screen pixel at (1, 60) is
    // polled.
    EXPECT_TRUE(settleUntil([&] { return screenPixel(x, y) == 0xF0F0F0; })) << std::hex << screenPixel(x, y);
    screenPointOf(*tiles[0], 40, 60, x, y);
    EXPECT_EQ(0x2040A0u, screenPixel(x, y)) << "the ring leaves the poster inside it";
}

} // namespace
