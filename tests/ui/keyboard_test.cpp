/*
 * Drives the window's keyboard-focus model against a small form and a recording observer. Tab and
 * Shift+Tab walk an explicit stop order and skip hidden and disabled stops. A grid of tile clones
 * counts as one stop, entered at its last-focused tile and moved within by arrow keys. Enter and
 * Space replay the mouse's press and release, or its click, on the focused control, and an edit
 * box can pass Enter on to a control it names. Focus lost when a control or page hides is handed
 * back or on, and each move the model makes reaches focusMoved, while moves reported through
 * userMovedTo are not echoed back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace {

using ui::Control;
using ui::ControlKind;

// Records the focus moves the model asks the renderer for.
struct FocusLog : ui::WindowObserver {
    void controlAdded(Control&) override {}
    // Only renames are recorded here; other property changes are ignored.
    void controlChanged(Control& control, ui::Property property) override
    {
        if (property == ui::Property::AccessibleName)
            named.push_back(&control);
    }
    void windowChanged(ui::WindowProperty) override {}
    void windowDestroyed() override {}
    // Each move the model asks the renderer to make, in order.
    void focusMoved(Control& control) override { moves.push_back(&control); }
    std::vector<Control*> moves;
    std::vector<Control*> named;
};

// A small form: two links on the window, a tab control with a grid page (a 2 x 3 grid of tile
// clones and a paging link) and a player page (a source box and an episode list), and a button.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The observer is attached before anything is added, so every later notification is seen.
        window.setObserver(&log);
        first = &add(ControlKind::HyperlinkLabel, "first", nullptr, 0, 0, 50, 20);
        second = &add(ControlKind::HyperlinkLabel, "second", nullptr, 0, 30, 50, 20);
        tabs = &add(ControlKind::TabControl, "tabs", nullptr, 100, 0, 600, 400);
        tabs->setPageCaptions({"grid", "player"});
        gridPage = &add(ControlKind::PictureBox, "gridPage", tabs, 0, 0, 600, 400);
        gridPage->setTabPage(0);
        tile = &add(ControlKind::PictureBox, "tile", gridPage, 10, 10, 90, 120);
        // The template tile stays hidden; only its clones, made below, are shown as the grid.
        tile->setVisible(false);
        nextLink = &add(ControlKind::HyperlinkLabel, "next", gridPage, 10, 350, 60, 20);
        playerPage = &add(ControlKind::PictureBox, "playerPage", tabs, 0, 0, 600, 400);
        playerPage->setTabPage(1);
        sources = &add(ControlKind::ComboBox, "sources", playerPage, 400, 10, 150, 20);
        episodes = &add(ControlKind::ListView, "episodes", playerPage, 400, 40, 150, 300);
        button = &add(ControlKind::Button, "button", nullptr, 0, 60, 50, 20);
        for (Control* control : {first, second, tile, nextLink, button})
            bindPress(*control);
        // Rows of three, 100 apart; rows 150 apart.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                Control& clone = window.clone(*tile);
                clone.setBounds(10 + 100 * column, 10 + 150 * row, 90, 120);
                clone.setVisible(true);
                tiles.push_back(&clone);
            }
        }
        // Page 0 is made current, which hides the player page with its source box and episode
        // list.
        tabs->setCurrentPage(0);
        // The grid is listed by its hidden template; the tests show that this stop is reached at a
        // visible clone instead.
        window.keyboardFocus().setTabOrder({first, second, tile, nextLink, sources, episodes, button});
    }

    Control& add(ControlKind kind, const std::string& name, Control* container, int left, int top, int width,
                 int height)
    {
        Control& control = window.addControl(kind, name, container);
        control.setBounds(left, top, width, height);
        return control;
    }

    void bindPress(Control& control)
    {
        // A press records where it landed, and a click records -1, -1, so the tests can tell which
        // path fired.
        control.events.onLeftPress = [this](Control& sender, int x, int y, int keys) {
            presses.push_back({&sender, x, y, keys});
        };
        control.events.onClicked = [this](Control& sender) { presses.push_back({&sender, -1, -1, 0}); };
    }

    Control* focused() const { return window.keyboardFocus().focused(); }
    Control* tab(bool backward = false)
    {
        window.keyboardFocus().userPressTab(backward);
        return focused();
    }

    struct Press {
        Control* sender;
        int x, y, keys;
    };

    ui::Window window;
    FocusLog log;
    std::vector<Press> presses;
    Control* first = nullptr;
    Control* second = nullptr;
    Control* tabs = nullptr;
    Control* gridPage = nullptr;
    Control* tile = nullptr;
    Control* nextLink = nullptr;
    Control* playerPage = nullptr;
    Control* sources = nullptr;
    Control* episodes = nullptr;
    Control* button = nullptr;
    std::vector<Control*> tiles; // row by row
};

TEST_F(Keyboard, ShowingTheWindowPutsTheFocusOnItsFirstStopAndTellsTheRenderer)
{
    // No control has focus until the window is shown.
    EXPECT_EQ(focused(), nullptr);
    window.show();
    EXPECT_EQ(focused(), first);
    EXPECT_EQ(log.moves, std::vector<Control*>{first});
}

TEST_F(Keyboard, TabGoesThroughTheShownStopsInOrderAndWrapsBothWays)
{
    window.show();
    // The player page is hidden: its stops are skipped. The grid is one stop, entered at its first tile.
    EXPECT_EQ(tab(), second);
    EXPECT_EQ(tab(), tiles[0]);
    EXPECT_EQ(tab(), nextLink);
    EXPECT_EQ(tab(), button);
    EXPECT_EQ(tab(), first);
    EXPECT_EQ(tab(true), button);
    EXPECT_EQ(tab(true), nextLink);
    EXPECT_EQ(tab(true), tiles[0]);
    EXPECT_EQ(tab(true), second);
    // Showing makes one move and the nine tabs make nine more, 10 in all.
    EXPECT_EQ(log.moves.size(), 10u) << "each move is handed to the renderer";
}

TEST_F(Keyboard, DisabledStopsAreSkippedAndTheOtherPagesStopsComeWithIt)
{
    window.show();
    second->setDisabled(true);
    tabs->setCurrentPage(1);
    sources->setDisabled(true);
    // Focus starts on first; second is disabled, the grid page is hidden by page 1, and sources is
    // disabled, so the next stop is episodes.
    EXPECT_EQ(tab(), episodes);
    EXPECT_EQ(tab(), button);
    EXPECT_EQ(tab(), first);
}

TEST_F(Keyboard, TheGridIsEnteredAgainAtTheTileFocusedLast)
{
    window.show();
    tab();
    tab();
    // After tabbing to second and into the grid at tiles[0], Right moves to tiles[1], which the
    // grid then remembers.
    tiles[0]->userPressKey(ui::KeyRight, 0);
    EXPECT_EQ(focused(), tiles[1]);
    EXPECT_EQ(tab(), nextLink);
    EXPECT_EQ(tab(true), tiles[1]);
    // Hiding the remembered tile moves focus off it, and the next entry into the grid falls back
    // to the first tile shown.
    tiles[1]->setVisible(false);
    EXPECT_NE(focused(), tiles[1]);
    tab(true);
    tab(true);
    EXPECT_EQ(tab(), tiles[0]) << "a hidden tile gives way to the first one shown";
}

TEST_F(Keyboard, ArrowKeysMoveWithinTheGridAndStopAtItsEdges)
{
    const struct {
        int from;
        int key;
        int to; // tile index, row by row
    } cases[] = {
        {0, ui::KeyRight, 1}, {1, ui::KeyRight, 2}, {2, ui::KeyRight, 2}, {2, ui::KeyLeft, 1}, {0, ui::KeyLeft, 0},
        {1, ui::KeyDown, 4},  {4, ui::KeyDown, 4},  {4, ui::KeyUp, 1},    {0, ui::KeyUp, 0},   {5, ui::KeyLeft, 4},
    };
    window.show();
    for (const auto& c : cases) {
        window.keyboardFocus().moveTo(tiles[c.from]);
        // userPressKey returns true even when the move is blocked, so the arrow is not passed on
        // to the toolkit.
        EXPECT_TRUE(tiles[c.from]->userPressKey(c.key, 0)) << "the grid keeps its arrow keys, also at its edge";
        EXPECT_EQ(focused(), tiles[c.to]) << "from tile " << c.from << " key " << c.key;
    }
    tiles[1]->setVisible(false);
    window.keyboardFocus().moveTo(tiles[0]);
    tiles[0]->userPressKey(ui::KeyRight, 0);
    EXPECT_EQ(focused(), tiles[2]) << "a hidden tile is stepped over";
    EXPECT_FALSE(first->userPressKey(ui::KeyDown, 0)) << "outside a grid the arrows are the toolkit's";
}

TEST_F(Keyboard, EnterAndSpaceDoWhatTheMouseDoes)
{
    const struct {
        Control* control;
        int key;
        int x, y; // -1: a click, no place
    } cases[] = {
        {first, ui::KeyEnter, 25, 10},
        {nextLink, ui::KeySpace, 30, 10},
        {button, ui::KeyEnter, -1, -1},
        {button, ui::KeySpace, -1, -1},
    };
    int releases = 0;
    // Only first has a release bound; it must come at the same centre point as the press.
    first->events.onLeftRelease = [&](Control&, int x, int y, int) {
        EXPECT_EQ(std::pair(x, y), std::pair(25, 10));
        ++releases;
    };
    for (const auto& c : cases) {
        presses.clear();
        Control* control = c.control;
        // The Shift modifier does not stop Enter or Space from activating.
        EXPECT_TRUE(control->userPressKey(c.key, ui::KeyShift)) << control->name();
        ASSERT_EQ(presses.size(), 1u) << control->name();
        EXPECT_EQ(presses[0].sender, control);
        EXPECT_EQ(std::pair(presses[0].x, presses[0].y), std::pair(c.x, c.y)) << control->name();
    }
    EXPECT_EQ(releases, 1) << "the press is followed by its release, as with the mouse";
    presses.clear();
    tiles[4]->userPressKey(ui::KeyEnter, 0);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].sender, tiles[4]) << "a clone shares its template's bindings";
    // Tile clones are 90 x 120, so the press on tiles[4] lands at its centre, 45, 60.
    EXPECT_EQ(std::pair(presses[0].x, presses[0].y), std::pair(45, 60));
}

TEST_F(Keyboard, KeysDoNothingToWhatTheMouseDoesNotActOnOrCannotReach)
{
    Control& label = add(ControlKind::Label, "label", nullptr, 0, 90, 50, 20);
    // A plain label with nothing bound refuses Enter.
    EXPECT_FALSE(label.userPressKey(ui::KeyEnter, 0));
    // A letter key is not an activation key and is left unhandled.
    EXPECT_FALSE(first->userPressKey('A', 0));
    second->setDisabled(true);
    // A disabled control still takes the key, but it must not be activated.
    EXPECT_TRUE(second->userPressKey(ui::KeyEnter, 0));
    tabs->setCurrentPage(1);
    // Page 1 hides the grid page and nextLink with it, so activating nextLink does nothing.
    nextLink->userActivate(0);
    EXPECT_TRUE(presses.empty()) << "a disabled or hidden control is not activated";
}

TEST_F(Keyboard, EnterInAnEditBoxActivatesTheControlItNamesAfterItsOwnKeyEvent)
{
    // The box sits on the grid page beside nextLink, whose form name "next" it is given below.
    Control& box = add(ControlKind::EditBox, "box", gridPage, 100, 350, 40, 20);
    std::vector<std::string> order;
    box.events.onKeyPress = [&](Control&, int key, int) { order.push_back("key " + std::to_string(key)); };
    nextLink->events.onLeftPress = [&](Control& sender, int, int, int) {
        order.push_back("press " + sender.name());
        // While the forwarded press runs, the window names the activated control as the event
        // sender, not the edit box.
        EXPECT_EQ(window.eventSender(), &sender);
    };
    EXPECT_FALSE(box.userPressKey(ui::KeyEnter, 0)) << "names no control yet";
    box.setEnterActivates("next");
    EXPECT_FALSE(box.userPressKey(ui::KeySpace, 0));
    EXPECT_TRUE(box.userPressKey(ui::KeyEnter, 0));
    // Each key runs the box's own handler first (Enter is 13, Space 32), and only the last Enter,
    // once a target is named, is followed by the target's press.
    EXPECT_EQ(order, (std::vector<std::string>{"key 13", "key 32", "key 13", "press next"}));
}

TEST_F(Keyboard, AControlThatClosesWhileFocusedHandsTheFocusBackWhereItCameFrom)
{
    Control& list = add(ControlKind::ListBox, "dropDown", nullptr, 0, 100, 50, 80);
    // Choosing an item closes the list, as the suggestions do.
    list.events.onItemSelected = [](Control& sender) { sender.setVisible(false); };
    window.show();
    tab(); // second
    // The renderer reports the move into the list, so the model knows which stop the list took
    // focus from.
    window.keyboardFocus().userMovedTo(&list); // the toolkit moved the focus into the list
    list.userSelectItem(0);
    // Hiding the list from its own selection handler sends focus back to second, and the observer
    // is told.
    EXPECT_EQ(focused(), second);
    EXPECT_EQ(log.moves.back(), second);
}

TEST_F(Keyboard, APageThatGoesAwayHandsTheFocusOnToTheNextStopShownOnceTheNewPageIsUp)
{
    // A tile's press opens the player page, as a browse tile does.
    tile->events.onLeftPress = [this](Control&, int, int, int) { tabs->setCurrentPage(1); };
    // The same handler is assigned to each clone made in SetUp.
    for (Control* clone : tiles)
        clone->events.onLeftPress = tile->events.onLeftPress;
    window.show();
    window.keyboardFocus().moveTo(tiles[3]);
    sources->setDisabled(true);
    tiles[3]->userPressKey(ui::KeyEnter, 0);
    // Page 1 hides tiles[3]; the hidden next link and the disabled source box are passed over, so
    // focus lands on episodes.
    EXPECT_EQ(focused(), episodes) << "past the grid's hidden paging link and the disabled source box";
    // Outside any event too: the page changes from the program.
    tabs->setCurrentPage(0);
    // Going back to page 0 hides episodes, and focus moves on to the following stop, the button.
    EXPECT_EQ(focused(), button);
    button->setVisible(false);
    // Hiding the button wraps focus past the end of the order to first.
    EXPECT_EQ(focused(), first) << "a closed control whose previous focus is gone hands on to the next stop";
}

TEST_F(Keyboard, TheRendererReportsWhereTheFocusWentWithoutBeingToldBack)
{
    window.show();
    log.moves.clear();
    window.keyboardFocus().userMovedTo(nextLink);
    // The renderer's report updates the model without being sent back, and a null report leaves
    // the model's focus where it was.
    window.keyboardFocus().userMovedTo(nullptr); // the toolkit dropped it: the model keeps its own
    EXPECT_EQ(focused(), nextLink);
    EXPECT_TRUE(log.moves.empty());
    // Tab continues from the stop the renderer reported, nextLink, to the button.
    EXPECT_EQ(tab(), button);
}

} // namespace
