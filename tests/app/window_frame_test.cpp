/*
 * Exercises the main window's frame behaviour on a headless toolkit. It covers dragging through
 * the shared drag offset, and the exit question from the exit area, Esc and the close box. It also
 * covers the page buttons and the compact player, which shrinks the window and later restores the
 * saved full layout. The WindowFrame fixture installs the toolkit, creates the shared state, loads
 * the window and registers it as the main window, then places it at 280,197 and shows it; TearDown
 * undoes these in reverse. Answers are scripted before each action, and drain() runs the work the
 * toolkit has queued.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/main_form.h"
#include "app/program.h"
#include "app/shared_state_lifetime.h"
#include "app/window_frame.h"
#include "platform/ui/headless_toolkit.h"
#include "platform/ui/window.h"
#include "views/shared_state.h"

namespace {

using ui::WindowBorder;
using ui::WindowState;
using Rect = std::tuple<int, int, int, int>;

// The same 280 and 197 that the start-up test gets by centring the full window.
constexpr int startLeft = 280;
constexpr int startTop = 197;

// The form's places of the three controls that the compact player rearranges.
const Rect fullTab{107, 68, 1250, 622};
// Each tuple is left, top, width, height, so tuple comparison checks all four; the panel's top is
// -3.
const Rect fullPanel{0, -3, 1300, 627};
const Rect fullBrowser{3, 9, 822, 611};

// Puts a saved ControlRect into the same order as place(), so saved and live places compare
// directly.
Rect rect(const ControlRect& r) { return {r.left, r.top, r.width, r.height}; }

// The main window loaded from its form, headless, with the program-wide state around it. The
// created event is not raised: the frame behaviour needs none of its set-up or its list request.
class WindowFrame : public ::testing::Test {
protected:
    // The toolkit is set and the state created before the window is loaded; TearDown releases them
    // in the opposite order.
    void SetUp() override
    {
        ui::setToolkit(&toolkit);
        initSharedState();
        window = loadMainWindow();
        setMainWindow(window.get());
        window->placeQuietly(startLeft, startTop);
        window->show();
    }

    void TearDown() override
    {
        // The main-window registration is cleared before the window is freed.
        setMainWindow(nullptr);
        window.reset();
        releaseSharedState();
    }

    ui::Control& control(const char* name) const { return window->control(name); }
    Rect place(const char* name) const
    {
        const ui::ControlProperties& p = control(name).properties();
        return {p.left, p.top, p.width, p.height};
    }
    // The selected page of the tab control 高级选择夹1.
    int currentPage() const { return control("高级选择夹1").properties().currentPage; }
    const ui::WindowProperties& props() const { return window->properties(); }
    // The three controls compact mode resizes, in the same order as the saved tab, panel and
    // browser rects.
    std::array<Rect, 3> compactControls() const
    {
        return {place("高级选择夹1"), place("图片框3"), place("超文本浏览框1")};
    }
    // A left press on the label 标签1 is how these tests enter compact mode.
    void enterCompact() { control("标签1").userPressLeft(4, 4, 0); }

    // Every question asked so far must be the exit question.
    void expectOnlyExitQuestions(std::size_t count) const
    {
        const std::vector<ui::HeadlessToolkit::Question> asked = toolkit.questions();
        // ASSERT stops the check here if the count is wrong, before the loop inspects each
        // question.
        ASSERT_EQ(asked.size(), count);
        for (const auto& question : asked) {
            EXPECT_EQ(question.text, "\xC8\xB7\xC8\xCF\xD2\xAA\xCD\xCB\xB3\xF6\xC2\xF0\xA3\xBF"); // 确认要退出吗？ in GBK
            EXPECT_EQ(question.title, "Zorvane");
        }
    }

    ui::HeadlessToolkit toolkit;
    std::unique_ptr<ui::Window> window;
};

// Dragging ---------------------------------------------------------------------------------------

TEST_F(WindowFrame, ThePressedPointStaysUnderTheCursorWhileDraggingAndReleaseEndsTheDrag)
{
    // Pressing at 30,40 starts a drag and stores that point as the offset from the window's
    // corner.
    window->userPressLeft(30, 40, 0);
    EXPECT_TRUE(sharedState().dragActive);
    EXPECT_EQ(sharedState().dragOffsetX, 30);
    EXPECT_EQ(sharedState().dragOffsetY, 40);

    // Each expected place is the cursor minus the offset, such as 500 - 30 = 470 and 300 - 40 =
    // 260. Negative and far-off places are not clamped.
    struct Step {
        ui::Point cursor;
        int left, top;
    } steps[] = {{{500, 300}, 470, 260}, {{10, 5}, -20, -35}, {{1900, 1000}, 1870, 960}};
    for (const Step& step : steps) {
        toolkit.setCursorPosition(step.cursor);
        window->userMoveMouse(0, 0, 0); // the move's own coordinates play no part
        EXPECT_EQ(props().left, step.left) << step.cursor.x;
        EXPECT_EQ(props().top, step.top) << step.cursor.y;
    }

    // Releasing ends the drag, so the later move leaves the window at the last place, 1870,960.
    window->userReleaseLeft(30, 40, 0);
    EXPECT_FALSE(sharedState().dragActive);
    toolkit.setCursorPosition({100, 100});
    window->userMoveMouse(0, 0, 0);
    EXPECT_EQ(props().left, 1870);
    EXPECT_EQ(props().top, 960);
}

TEST_F(WindowFrame, MovingTheMouseWithoutAPressMovesNothing)
{
    // Even with the cursor somewhere else, a move with no press leaves the position and the Normal
    // state as they were.
    toolkit.setCursorPosition({700, 500});
    window->userMoveMouse(5, 5, 0);
    EXPECT_EQ(props().left, startLeft);
    EXPECT_EQ(props().top, startTop);
    EXPECT_EQ(props().state, WindowState::Normal);
}

// The exit question and close requests ------------------------------------------------------------

TEST_F(WindowFrame, TheExitAreaAsksOnceAndDestroysTheWindowOnlyAfterItsHandlerOnOk)
{
    // onCanClose is wrapped to count close requests while still asking the form's own handler.
    int closeRequests = 0;
    auto confirm = window->events.onCanClose;
    window->events.onCanClose = [&](ui::Window& w) {
        ++closeRequests;
        return confirm(w);
    };
    // Two OK answers are scripted so a second question could not block; expectOnlyExitQuestions
    // then proves only one was asked.
    toolkit.scriptAnswers({true, true});
    control("透明标签_退出").userPressLeft(10, 10, 0);
    // On OK the window survives until drain(), because destruction waits until the exit area's
    // event has finished.
    EXPECT_FALSE(window->destroyed()) << "destroyed under the control whose event is still running";
    toolkit.drain();
    EXPECT_TRUE(window->destroyed());
    // Zero means the exit area destroys the window without going through onCanClose, so it asks
    // its question only once.
    EXPECT_EQ(closeRequests, 0);
    expectOnlyExitQuestions(1);
}

TEST_F(WindowFrame, TheExitAreaChangesNothingOnCancel)
{
    // Snapshots of the window and the three controls let the test show that Cancel changed
    // nothing.
    const ui::WindowProperties before = props();
    const std::array<Rect, 3> controlsBefore = compactControls();
    toolkit.scriptAnswers({false});
    control("透明标签_退出").userPressLeft(10, 10, 0);
    toolkit.drain();
    EXPECT_FALSE(window->destroyed());
    EXPECT_TRUE(props() == before);
    EXPECT_EQ(compactControls(), controlsBefore);
    expectOnlyExitQuestions(1);
}

// One close case: how the close is requested, whether compact mode was entered first, and the
// scripted answer.
struct CloseRequest {
    enum Way { escape, closeBox } way;
    bool compact;
    bool answer;
};

// Builds names such as EscFullCancel or CloseBoxCompactOk from the three fields.
std::string nameOf(const ::testing::TestParamInfo<CloseRequest>& info)
{
    const CloseRequest& c = info.param;
    return std::string(c.way == CloseRequest::escape ? "Esc" : "CloseBox") + (c.compact ? "Compact" : "Full") +
           (c.answer ? "Ok" : "Cancel");
}

class WindowFrameClose : public WindowFrame, public ::testing::WithParamInterface<CloseRequest> {};

TEST_P(WindowFrameClose, AsksTheExitQuestionAndOnlyOkLetsTheWindowGo)
{
    const CloseRequest& c = GetParam();
    // Entering compact mode first makes the close start from the sizable compact window.
    if (c.compact)
        enterCompact();
    toolkit.scriptAnswers({c.answer});
    if (c.way == CloseRequest::escape)
        window->userPressEscape();
    else
        window->requestClose();
    toolkit.drain();
    EXPECT_EQ(window->destroyed(), c.answer);
    expectOnlyExitQuestions(1);
    if (!c.answer) {
        // After Cancel the border is still the current mode's one: Sizable in compact mode, None
        // in the full window.
        EXPECT_EQ(props().border, c.compact ? WindowBorder::Sizable : WindowBorder::None);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCloseRequest, WindowFrameClose,
                         ::testing::Values(CloseRequest{CloseRequest::escape, false, false},
                                           CloseRequest{CloseRequest::escape, false, true},
                                           CloseRequest{CloseRequest::escape, true, false},
                                           CloseRequest{CloseRequest::closeBox, true, false},
                                           CloseRequest{CloseRequest::closeBox, true, true}),
                         nameOf);

// The exit area ends the whole program: the loop returns and the state is released once.
class ExitThroughTheExitArea : public ui::HeadlessToolkit {
public:
    // Shows the window, then scripts Cancel followed by OK and queues two presses of the exit
    // area, so the loop can end only on the second press.
    void showCentred(ui::Window& window) override
    {
        ui::HeadlessToolkit::showCentred(window);
        scriptAnswers({false, true});
        post([&window] { window.control("透明标签_退出").userPressLeft(3, 3, 0); }); // Cancel: stays
        post([&window] { window.control("透明标签_退出").userPressLeft(3, 3, 0); }); // OK: ends
    }
};

TEST(ProgramEnd, TheExitAreaEndsTheProgramAfterOneQuestionPerPress)
{
    const int releasedBefore = sharedStateReleaseCount();
    ExitThroughTheExitArea toolkit;
    // runProgram returns 0 once the second press has ended the loop.
    EXPECT_EQ(runProgram(toolkit), 0);
    // Two questions, one for each press; the cancelled press asks again rather than ending.
    EXPECT_EQ(toolkit.questions().size(), 2u);
    // The shared state is released once, even though the exit area was pressed twice.
    EXPECT_EQ(sharedStateReleaseCount(), releasedBefore + 1);
}

// Page buttons ------------------------------------------------------------------------------------

TEST_F(WindowFrame, PageButtonsSelectTheirPageAndChangeNothingElse)
{
    // The sequence revisits pages and selects page 2 twice, showing that each button selects a
    // fixed page rather than stepping.
    struct Case {
        const char* button;
        int page;
    } cases[] = {{"超级按钮2", 1}, {"超级按钮3", 2}, {"超级按钮1", 0}, {"超级按钮3", 2}, {"超级按钮2", 1}};
    const ui::WindowProperties before = props();
    const std::array<Rect, 3> controlsBefore = compactControls();
    // The caption of 透明标签26 must also stay unchanged.
    const std::string pagingLabel = control("透明标签26").properties().caption;
    for (const Case& c : cases) {
        control(c.button).userClick();
        EXPECT_EQ(currentPage(), c.page) << c.button;
    }
    EXPECT_TRUE(props() == before);
    EXPECT_EQ(compactControls(), controlsBefore);
    EXPECT_EQ(control("透明标签26").properties().caption, pagingLabel);
}

// Compact player ----------------------------------------------------------------------------------

enum class CompactEntry { dash, doubleClick };

class WindowFrameCompactEntry : public WindowFrame, public ::testing::WithParamInterface<CompactEntry> {};

// Either way of entering gives page 1, a sizable 500 by 400 window with control buttons at the
// same left and top, tab and panel filling the window, and the browser 5 wider and 35 shorter.
TEST_P(WindowFrameCompactEntry, OpensTheCompactPlayer)
{
    if (GetParam() == CompactEntry::dash)
        enterCompact();
    else
        window->userDoubleClick(60, 20, 0);

    EXPECT_EQ(currentPage(), 1);
    EXPECT_EQ(props().border, WindowBorder::Sizable);
    EXPECT_TRUE(props().controlButtons);
    EXPECT_EQ(props().width, 500);
    EXPECT_EQ(props().height, 400);
    EXPECT_EQ(props().left, startLeft);
    EXPECT_EQ(props().top, startTop);
    EXPECT_EQ(place("高级选择夹1"), Rect(0, 0, 500, 400));
    EXPECT_EQ(place("图片框3"), Rect(0, 0, 500, 400));
    EXPECT_EQ(place("超文本浏览框1"), Rect(0, 0, 505, 365));

    // The saved layout holds the full window and the three controls exactly as they were before
    // the switch.
    const SavedLayout& saved = sharedState().savedLayout;
    EXPECT_EQ(saved.windowWidth, 1359);
    EXPECT_EQ(saved.windowHeight, 685);
    EXPECT_EQ(rect(saved.tabRect), fullTab);
    EXPECT_EQ(rect(saved.playerPanelRect), fullPanel);
    EXPECT_EQ(rect(saved.browserRect), fullBrowser);
}

// The dash label and a double click on the window's surface.
INSTANTIATE_TEST_SUITE_P(BothWays, WindowFrameCompactEntry, ::testing::Values(CompactEntry::dash, CompactEntry::doubleClick),
                         [](const ::testing::TestParamInfo<CompactEntry>& info) {
                             // Gives the two instances the readable names Dash and DoubleClick.
                             return info.param == CompactEntry::dash ? "Dash" : "DoubleClick";
                         });

// In compact mode each resize refits the three controls to the window's outer size.
TEST_F(WindowFrame, TheBrowserFollowsTheCompactWindowsOuterSize)
{
    enterCompact();
    struct Case {
        int width, height;
        ui::Insets frame;
    } cases[] = {
        {800, 600, {}},
        {320, 240, {}},
        {1024, 700, {4, 24, 4, 4}}, // a window manager's frame: the outer size counts, not the client area
        {120, 90, {4, 24, 4, 4}},
    };
    // With frame insets set, the expected places still come from the outer size: 1024 by 700 gives
    // a browser 1029 by 665.
    for (const Case& c : cases) {
        window->setFrameInsets(c.frame);
        window->userResizedTo(c.width, c.height);
        EXPECT_EQ(place("高级选择夹1"), Rect(0, 0, c.width, c.height)) << c.width;
        EXPECT_EQ(place("图片框3"), Rect(0, 0, c.width, c.height)) << c.width;
        // The browser is always width + 5 by height - 35; the smallest case, 120 by 90, gives 125
        // by 55.
        EXPECT_EQ(place("超文本浏览框1"), Rect(0, 0, c.width + 5, c.height - 35)) << c.width;
    }
}

// In the full window a resize leaves all three controls where the form put them.
TEST_F(WindowFrame, ResizingTheFullWindowLeavesItsControlsAlone)
{
    const std::array<Rect, 3> before = compactControls();
    window->userResizedTo(900, 500);
    EXPECT_EQ(compactControls(), before);
}

// Whether the window manager reports the maximized size before the maximized state (true) or not.
class WindowFrameCompactMaximized : public WindowFrame, public ::testing::WithParamInterface<bool> {};

// Either way the full window comes back at its former size with the player page.
TEST_P(WindowFrameCompactMaximized, BringsTheFullWindowBack)
{
    // The compact window is resized and moved first, so what comes back must be the saved layout,
    // not the compact one.
    enterCompact();
    window->userResizedTo(640, 480);
    window->userMovedTo(50, 60);
    // With the parameter set, the maximized place and size arrive before the state, as some window
    // managers send them.
    if (GetParam()) {
        window->userMovedTo(0, 0);
        window->userResizedTo(1920, 1080);
    }
    // Maximizing the compact window ends compact mode: the state goes back to Normal, the
    // borderless 1359 by 685 window returns with its saved places, and page 1 stays selected.
    window->userChangedState(WindowState::Maximized);

    EXPECT_EQ(props().state, WindowState::Normal);
    EXPECT_EQ(props().border, WindowBorder::None);
    EXPECT_FALSE(props().controlButtons);
    EXPECT_EQ(props().width, 1359);
    EXPECT_EQ(props().height, 685);
    EXPECT_EQ(place("高级选择夹1"), fullTab);
    EXPECT_EQ(place("图片框3"), fullPanel);
    EXPECT_EQ(place("超文本浏览框1"), fullBrowser);
    EXPECT_EQ(currentPage(), 1);
    EXPECT_FALSE(window->destroyed());
}

INSTANTIATE_TEST_SUITE_P(SizeOrStateFirst, WindowFrameCompactMaximized, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SizeReportedFirst" : "StateReportedFirst";
                         });

TEST_F(WindowFrame, TheCompactPlayerCanBeEnteredAgainAfterItEnded)
{
    // Compact mode is ended by maximizing, then page 0 is selected, so the double click has to
    // enter compact mode again from scratch.
    enterCompact();
    window->userChangedState(WindowState::Maximized);
    control("超级按钮1").userClick();
    window->userDoubleClick(60, 20, 0);
    EXPECT_EQ(currentPage(), 1);
    EXPECT_EQ(props().border, WindowBorder::Sizable);
    EXPECT_EQ(place("超文本浏览框1"), Rect(0, 0, 505, 365));
    // The saved browser place is still the full one, so the second entry saved the full layout
    // rather than the compact one.
    EXPECT_EQ(rect(sharedState().savedLayout.browserRect), fullBrowser);
}

// Whether the full window comes back from a compact round trip (true) or was never compact.
class WindowFrameFullMaximized : public WindowFrame, public ::testing::WithParamInterface<bool> {};

// The full window is never maximized; whether compact mode was ever entered or not, its maximize is
// undone and it keeps its size and layout (before any compact mode the saved layout is all zeros).
TEST_P(WindowFrameFullMaximized, IsUndoneAndKeepsItsLayout)
{
    // With the parameter set, a compact round trip runs before the full window is maximized.
    const bool afterCompact = GetParam();
    if (afterCompact) {
        enterCompact();
        window->userChangedState(WindowState::Maximized);
    }
    const int pageBefore = currentPage();
    // Maximizing the full window is undone: Normal state, no border, 1359 by 685, the full places
    // and the same page.
    window->userChangedState(WindowState::Maximized);
    EXPECT_EQ(props().state, WindowState::Normal);
    EXPECT_EQ(props().border, WindowBorder::None);
    EXPECT_EQ(props().width, 1359);
    EXPECT_EQ(props().height, 685);
    EXPECT_EQ(compactControls(), (std::array<Rect, 3>{fullTab, fullPanel, fullBrowser}));
    EXPECT_EQ(currentPage(), pageBefore);
    // The saved width is 1359 after a round trip and 0 otherwise, so maximizing the full window
    // saves nothing.
    EXPECT_EQ(sharedState().savedLayout.windowWidth, afterCompact ? 1359 : 0);
}

INSTANTIATE_TEST_SUITE_P(BeforeOrAfterCompact, WindowFrameFullMaximized, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterACompactRoundTrip" : "BeforeAnyCompactMode";
                         });

// Minimizing, restoring and moving keep the compact border and size; only the position follows the
// move.
TEST_F(WindowFrame, OtherStateChangesAndMovesLeaveTheCompactWindowAlone)
{
    enterCompact();
    window->userMovedTo(10, 20);
    window->userChangedState(WindowState::Minimized);
    window->userChangedState(WindowState::Normal);
    EXPECT_EQ(props().border, WindowBorder::Sizable);
    EXPECT_EQ(props().width, 500);
    EXPECT_EQ(props().height, 400);
    EXPECT_EQ(props().left, 10);
    EXPECT_EQ(props().top, 20);
}

// In a compact window made wide enough the "—" label shows above the player and can be pressed:
// that press is ignored, so the full layout stays saved.
TEST_F(WindowFrame, ASecondEntryFromTheCompactWindowIsIgnored)
{
    enterCompact();
    // At 1400 by 700 the dash label becomes reachable; 超级按钮3 then selects page 2 for the check
    // below.
    window->userResizedTo(1400, 700);
    control("超级按钮3").userClick();
    const std::array<Rect, 3> compactPlaces = compactControls();
    // Had this second entry acted, it would have set page 1 and the 500 by 400 size; page 2 and
    // 1400 by 700 show it was ignored.
    enterCompact();
    EXPECT_EQ(currentPage(), 2);
    EXPECT_EQ(props().width, 1400);
    EXPECT_EQ(props().height, 700);
    EXPECT_EQ(compactControls(), compactPlaces);
    EXPECT_EQ(sharedState().savedLayout.windowWidth, 1359);
    EXPECT_EQ(rect(sharedState().savedLayout.tabRect), fullTab);

    // Maximizing still brings back the full layout saved by the first entry.
    window->userChangedState(WindowState::Maximized);
    EXPECT_EQ(props().width, 1359);
    EXPECT_EQ(props().height, 685);
    EXPECT_EQ(compactControls(), (std::array<Rect, 3>{fullTab, fullPanel, fullBrowser}));
}

// The switch itself only acts on a change of mode: switching off the full window restores no layout
// (before any compact mode it would be all zeros) and switching on twice saves the full layout once.
TEST_F(WindowFrame, SwitchingToTheModeTheWindowIsInChangesNothing)
{
    // Switching off the full window restores nothing: its size and places stay those of the form.
    setCompactPlayer(false);
    EXPECT_EQ(props().width, 1359);
    EXPECT_EQ(props().height, 685);
    EXPECT_EQ(compactControls(), (std::array<Rect, 3>{fullTab, fullPanel, fullBrowser}));

    setCompactPlayer(true);
    window->userResizedTo(900, 600);
    // A second switch on keeps the 900 by 600 size and does not overwrite the saved layout with
    // the compact one.
    setCompactPlayer(true);
    EXPECT_EQ(props().width, 900);
    EXPECT_EQ(props().height, 600);
    EXPECT_EQ(sharedState().savedLayout.windowWidth, 1359);
    EXPECT_EQ(rect(sharedState().savedLayout.browserRect), fullBrowser);
}

} // namespace
