/*
 * Covers window and control behaviour and the headless toolkit. Tab controls show only the
 * selected page's container, combo boxes raise events only for the user's choice, and list views
 * keep rows and cells. Close requests go through the window's onCanClose handler, and moves and
 * resizes raise events only on a change. The toolkit tests check that tasks posted from another
 * thread run in posting order on the thread that drains them, that message boxes answer from a
 * script and then cancel, and that the message loop returns once a posted task destroys the
 * window.
 */
#include <gtest/gtest.h>

#include "platform/ui/headless_toolkit.h"
#include "platform/ui/window.h"

#include <atomic>
#include <thread>

namespace {

using ui::ControlKind;

TEST(TabControl, SelectingAPageShowsItsContainerAndHidesTheOthers)
{
    ui::Window window;
    ui::Control& tabs = window.addControl(ControlKind::TabControl, "tabs", nullptr);
    tabs.setPageCaptions({"a", "b", "c"});
    std::vector<ui::Control*> pages;
    for (int page = 0; page < 3; ++page) {
        pages.push_back(&window.addControl(ControlKind::PictureBox, "page" + std::to_string(page), &tabs));
        // Each container is tied to the tab page of the same index.
        pages.back()->setTabPage(page);
    }
    // The order 2, 0, 1 shows and hides every page at least once.
    for (int selected : {2, 0, 1}) {
        tabs.setCurrentPage(selected);
        EXPECT_EQ(tabs.properties().currentPage, selected);
        for (int page = 0; page < 3; ++page)
            EXPECT_EQ(pages[page]->properties().visible, page == selected) << "page " << page;
    }
    // Page 3 is out of range, so the selection stays at 1.
    tabs.setCurrentPage(3);
    EXPECT_EQ(tabs.properties().currentPage, 1);
}

TEST(Selection, SettingItFromTheProgramRaisesNoEventWhileTheUsersChoiceDoes)
{
    ui::Window window;
    ui::Control& combo = window.addControl(ControlKind::ComboBox, "combo", nullptr);
    int selected = 0;
    combo.events.onItemSelected = [&](ui::Control&) { ++selected; };
    combo.setItems({"a", "b"});
    // A selection set by the program changes the value but raises no onItemSelected.
    combo.setSelection(0);
    EXPECT_EQ(combo.properties().selection, 0);
    EXPECT_EQ(selected, 0);
    combo.userSelectItem(1);
    // Choosing the item already selected raises the event again, so two choices count 2.
    combo.userSelectItem(1);
    EXPECT_EQ(combo.properties().selection, 1);
    EXPECT_EQ(selected, 2);
    // Index 7 is out of range for two items and leaves the selection at 1.
    combo.setSelection(7);
    EXPECT_EQ(combo.properties().selection, 1);
    combo.clearItems();
    // Clearing the items resets the selection to -1.
    EXPECT_EQ(combo.properties().selection, -1);
}

TEST(ListView, RowsCellsAndAClickThatHitsNoRow)
{
    ui::Window window;
    ui::Control& list = window.addControl(ControlKind::ListView, "list", nullptr);
    // The second column has an empty header and zero width; its cell holds text that is stored but
    // not shown.
    list.setColumns({{"name", 180}, {"", 0}});
    int clicks = 0;
    list.events.onClicked = [&](ui::Control&) { ++clicks; };
    // addRow returns the index of the new row, here 0, and puts the given text in column 0.
    int row = list.addRow("1");
    list.setCell(row, 1, "http://x/1");
    EXPECT_EQ(list.cell(0, 0), "1");
    EXPECT_EQ(list.cell(0, 1), "http://x/1");
    // A cell of a row that does not exist reads as empty.
    EXPECT_EQ(list.cell(5, 1), "");
    list.userSelectRow(0);
    EXPECT_EQ(list.properties().selectedRow, 0);
    list.userSelectRow(-1);
    EXPECT_EQ(list.properties().selectedRow, -1);
    // A click that hits no row clears the selection to -1 and still counts, so two clicks are
    // counted.
    EXPECT_EQ(clicks, 2);
}

TEST(Window, CloseRequestAsksAndARefusalKeepsTheWindow)
{
    ui::Window window;
    // The first answer, false, refuses the close; the second, nullopt, lets it go ahead.
    std::vector<std::optional<bool>> answers{false, std::nullopt};
    int asked = 0;
    window.events.onCanClose = [&](ui::Window&) { return answers[asked++]; };
    window.userPressEscape();
    EXPECT_FALSE(window.destroyed());
    window.userPressEscape();
    EXPECT_TRUE(window.destroyed());
    EXPECT_EQ(asked, 2);
    // Once the window is destroyed, a further request reports false.
    EXPECT_FALSE(window.requestClose());
}

TEST(Window, MovesAndResizesFromTheProgramRaiseTheirEventsOnlyWhenSomethingChanged)
{
    ui::Window window;
    int moved = 0;
    int resized = 0;
    window.events.onMoved = [&](ui::Window&) { ++moved; };
    window.events.onSizeChanged = [&](ui::Window&) { ++resized; };
    // The height and the first width each change the size, which makes 2 resizes; the repeated
    // width 500 changes nothing.
    window.setHeight(400);
    window.setWidth(500);
    window.setWidth(500);
    window.setLeft(10);
    // setLeft(10) counts the one move, and the user's move to 10, 0 matches the window's current
    // place, so it raises none.
    window.userMovedTo(10, 0);
    EXPECT_EQ(resized, 2);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(window.clientWidth(), 500);
    // With insets 2, 30, 2, 2, the client area is 500 - 2 - 2 = 496 wide and 400 - 30 - 2 = 368
    // high.
    window.setFrameInsets({2, 30, 2, 2});
    EXPECT_EQ(window.clientWidth(), 496);
    EXPECT_EQ(window.clientHeight(), 368);
}

TEST(HeadlessToolkit, TasksPostedFromWorkersRunInOrderWhenDrainedOnTheCallingThread)
{
    ui::HeadlessToolkit toolkit;
    std::vector<int> ran;
    std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<bool> onUiThread{true};
    // The worker only posts; joining it before draining shows that nothing ran on the worker.
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            toolkit.post([&, i] {
                ran.push_back(i);
                // Stays true only if every task ran on the test's own thread.
                onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
            });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(toolkit.drain(), 5);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(onUiThread);
}

TEST(HeadlessToolkit, MessageBoxesTakeScriptedAnswersAndDefaultToCancel)
{
    ui::HeadlessToolkit toolkit;
    // One scripted answer: the first question gets true, and once the script is used up every
    // question gets false.
    toolkit.scriptAnswers({true});
    EXPECT_TRUE(toolkit.askOkCancel("q1", "t"));
    EXPECT_FALSE(toolkit.askOkCancel("q2", "t"));
    ASSERT_EQ(toolkit.questions().size(), 2u);
    EXPECT_EQ(toolkit.questions()[1].text, "q2");
}

TEST(HeadlessToolkit, MessageLoopRunsUntilThePostedDestructionOfTheWindow)
{
    ui::HeadlessToolkit toolkit;
    ui::Window window;
    window.setWidth(100);
    window.setHeight(50);
    toolkit.showCentred(window);
    EXPECT_TRUE(window.properties().visible);
    // The headless screen is 1920 wide, so a 100-wide window is centred at left (1920 - 100) / 2 =
    // 910.
    EXPECT_EQ(window.properties().left, (1920 - 100) / 2);
    // The destruction is posted from another thread; the loop must run it and then return.
    std::thread worker([&] { toolkit.post([&] { window.destroy(); }); });
    toolkit.runMessageLoop(window);
    worker.join();
    EXPECT_TRUE(window.destroyed());
}

} // namespace
