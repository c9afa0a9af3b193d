/*
 * Drives program start and end through headless toolkits that override showCentred.
 * RecordingToolkit notes the window and shared state at the moment of showing, then posts a
 * closure that answers OK and presses Esc so the loop in runProgram ends. The tests expect the
 * window to stay hidden until its created handler has placed the exit area, set the category and
 * prefix, and moved both picture boxes to the top. They expect created, moved, size changed and
 * show in that order. Closing must return 0 and release the shared state exactly once, after the
 * window is destroyed. Other tests check the initial shared state and the literal encoding.
 */
#include <gtest/gtest.h>

#include "app/main_form.h"
#include "app/program.h"
#include "app/shared_state_lifetime.h"
#include "endpoints.h"
#include "platform/ui/headless_toolkit.h"
#include "platform/ui/window.h"
#include "views/shared_state.h"

namespace {

// Records what the program looked like when it asked for its window to be shown, then closes the
// window from the message loop as the user's Esc key would.
class RecordingToolkit : public ui::HeadlessToolkit {
public:
    // Each value is read before the base showCentred call, so visibleBeforeShow tells whether the
    // window was still hidden when it was asked to be shown.
    void showCentred(ui::Window& window) override
    {
        visibleBeforeShow = window.properties().visible;
        ui::Control& exitArea = window.control("透明标签_退出");
        exitAreaAtShow = {exitArea.properties().left, exitArea.properties().top};
        categoryAtShow = sharedState().currentCategory;
        prefixAtShow = sharedState().parsePrefix;
        browseTopAtShow = window.control("图片框1").properties().top;
        searchTopAtShow = window.control("图片框2").properties().top;
        ui::HeadlessToolkit::showCentred(window);
        // The posted closure runs from the message loop, so shownWhenLoopRan tells whether the
        // window was visible by the time the loop ran.
        post([this, &window] {
            shownWhenLoopRan = window.properties().visible;
            // Set here, after the form's handlers are in place, so destruction records whether the
            // shared state still existed at that moment.
            window.events.onDestroyed = [this](ui::Window&) { stateAliveAtDestruction = hasSharedState(); };
            scriptAnswers({true}); // OK to the exit question that Esc asks
            window.userPressEscape();
        });
    }

    // Starts true so that, if showCentred is never called, the hidden-before-show check fails.
    bool visibleBeforeShow = true;
    ui::Point exitAreaAtShow;
    std::string categoryAtShow;
    std::string prefixAtShow;
    // Starts at -1 so an unrecorded value cannot pass as the expected 0.
    int browseTopAtShow = -1;
    int searchTopAtShow = -1;
    bool shownWhenLoopRan = false;
    bool stateAliveAtDestruction = false;
};

TEST(StartUp, TheWindowIsShownOnlyAfterItsCreatedEventHasDoneItsSetUp)
{
    RecordingToolkit toolkit;
    EXPECT_EQ(runProgram(toolkit), 0);
    EXPECT_FALSE(toolkit.visibleBeforeShow);
    // The exit area must sit 53 in from the right edge of the 1359-wide window, at x = 1306, on
    // the top edge.
    EXPECT_EQ(toolkit.exitAreaAtShow.x, 1359 - 53);
    EXPECT_EQ(toolkit.exitAreaAtShow.y, 0);
    EXPECT_EQ(toolkit.categoryAtShow, "dianying");
    EXPECT_EQ(toolkit.prefixAtShow, parseServiceUrl);
    EXPECT_EQ(toolkit.browseTopAtShow, 0);
    EXPECT_EQ(toolkit.searchTopAtShow, 0);
    EXPECT_TRUE(toolkit.shownWhenLoopRan);
}

// Logs the window's life-cycle events around the form's own handlers.
class OrderLog : public ui::HeadlessToolkit {
public:
    // Logs "shown twice" instead of "show" when the window is already visible.
    void showCentred(ui::Window& window) override
    {
        log.push_back(window.properties().visible ? "shown twice" : "show");
        ui::HeadlessToolkit::showCentred(window);
    }
    // Must run after loadMainWindow has installed the form's handlers and before openMainWindow
    // raises them; each wrapper logs, then calls the captured original.
    void wrap(ui::Window& window)
    {
        auto created = window.events.onCreated;
        // "created done" is logged only after the original returns, so a following "moved" shows
        // the move was not raised from inside the created handler.
        window.events.onCreated = [this, created](ui::Window& w) {
            log.push_back("created");
            created(w);
            log.push_back("created done");
        };
        auto moved = window.events.onMoved;
        window.events.onMoved = [this, moved](ui::Window& w) {
            log.push_back("moved");
            moved(w);
        };
        auto resized = window.events.onSizeChanged;
        window.events.onSizeChanged = [this, resized](ui::Window& w) {
            log.push_back("size changed");
            resized(w);
        };
    }
    std::vector<std::string> log;
};

TEST(StartUp, CreatedRunsToItsEndThenMovedAndSizeChangedOnceEachThenTheWindowIsShownCentred)
{
    OrderLog toolkit;
    // The steps are done by hand so the wrappers can be installed between loading the window and
    // opening it.
    ui::setToolkit(&toolkit);
    initSharedState();
    std::unique_ptr<ui::Window> window = loadMainWindow();
    setMainWindow(window.get());
    toolkit.wrap(*window);
    openMainWindow(*window, toolkit);
    EXPECT_EQ(toolkit.log, (std::vector<std::string>{"created", "created done", "moved", "size changed", "show"}));
    EXPECT_TRUE(window->properties().visible);
    // The window is centred on 1920 by 1080 with integer division: (1920 - 1359) / 2 = 280 and
    // (1080 - 685) / 2 = 197.
    EXPECT_EQ(window->properties().left, (1920 - 1359) / 2);
    EXPECT_EQ(window->properties().top, (1080 - 685) / 2);
    // The main window is cleared before the state is released, the same order the window-frame
    // fixture uses.
    setMainWindow(nullptr);
    releaseSharedState();
}

TEST(StartUp, ClosingTheWindowEndsTheProgramWithCodeZeroAndReleasesTheStateOnceAfterwards)
{
    // The release count carries over between tests, so it is compared with its value before this
    // run.
    int releasedBefore = sharedStateReleaseCount();
    RecordingToolkit toolkit;
    EXPECT_EQ(runProgram(toolkit), 0);
    // True means the shared state was still alive when the window was destroyed, so the release
    // came afterwards.
    EXPECT_TRUE(toolkit.stateAliveAtDestruction);
    EXPECT_EQ(sharedStateReleaseCount(), releasedBefore + 1);
    EXPECT_FALSE(hasSharedState());
}

TEST(SharedState, StartsInItsInitialState)
{
    initSharedState();
    const SharedState& state = sharedState();
    EXPECT_FALSE(state.dragActive);
    EXPECT_EQ(state.dragOffsetX, 0);
    EXPECT_EQ(state.dragOffsetY, 0);
    EXPECT_EQ(state.currentPage, 0);
    EXPECT_EQ(state.currentCategory, "");
    EXPECT_EQ(state.totalPagesText, "");
    EXPECT_TRUE(state.listItems.empty());
    EXPECT_TRUE(state.searchResults.empty());
    EXPECT_EQ(state.parsePrefix, "");
    // Every browse tile starts as an empty handle.
    for (ui::Handle handle : state.browseTiles)
        EXPECT_TRUE(handle.empty());
    // The label and tile vectors have their fixed sizes from the start: 30 browse labels, and 24
    // search tiles and labels.
    EXPECT_EQ(state.browseLabels.size(), 30u);
    EXPECT_EQ(state.searchTiles.size(), 24u);
    EXPECT_EQ(state.searchLabels.size(), 24u);
    // The saved layout stays all zero until compact mode first saves it.
    EXPECT_EQ(state.savedLayout.windowWidth, 0);
    EXPECT_EQ(state.savedLayout.browserRect.height, 0);

    // Before any title is opened: one source with one episode, every text empty.
    const TitleDetail& detail = state.currentDetail;
    EXPECT_EQ(detail.title + detail.playUrl + detail.posterUrl + detail.synopsis, "");
    ASSERT_EQ(detail.sources.size(), 1u);
    EXPECT_EQ(detail.sources[0].name, "");
    ASSERT_EQ(detail.sources[0].episodes.size(), 1u);
    EXPECT_EQ(detail.sources[0].episodes[0].name + detail.sources[0].episodes[0].url, "");
    releaseSharedState();
}

TEST(SystemText, LiteralsAreStoredInCodePage936)
{
    const std::string synopsisMarker = "简介：";
    // The literal must come out as exactly these bytes rather than as UTF-8, which checks the
    // build's execution character set.
    EXPECT_EQ(synopsisMarker, "\xBC\xF2\xBD\xE9\xA3\xBA");
}

} // namespace
