/*
 * Tests the browse page against the fixture's fake catalogue, web host and headless toolkit.
 * Opening shows page one of the films category on thirty tile clones and thirty label clones;
 * worker tasks fetch each entry's poster off the user-interface thread and post the title and
 * decoded picture back. The paging links, the page-box jump and the category links each request
 * one list page, and a failed request keeps the shown entries, page and label and puts its reason
 * in the notice. Further tests check that a list touches only as many tiles as it has entries, up
 * to thirty, and that a poster from an older load, or one arriving after the window is destroyed,
 * changes nothing.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

using ListRequest = std::pair<std::string, int>;

class BrowsePage : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // Serves the dianying category used by open(); every test starts from it.
        serveCategory("dianying", 24);
    }

    // The picture of tile n was decoded from the poster of entry n of page p: n wide, p + 1 high.
    bool tileShowsPoster(int n, int page)
    {
        const auto& picture = browseTile(n).properties().decodedPicture;
        return picture && picture->width() == n && picture->height() == page + 1;
    }

    void jumpTo(const std::string& text)
    {
        // The page box's text is set by the program, and then the jump link 超级链接框7 is pressed.
        control("编辑框_跳页").setText(text);
        press("超级链接框7");
    }
};

TEST_F(BrowsePage, TheGridHasThirtyVisibleTilesInThreeRowsOfTenEachTaggedWithItsNumber)
{
    open();
    const int pictureLefts[] = {13, 138, 263, 388, 513, 638, 763, 888, 1013, 1138};
    const int labelLefts[] = {9, 134, 259, 384, 509, 634, 759, 884, 1009, 1134};
    const int pictureTops[] = {27, 197, 367};
    const int labelTops[] = {167, 335, 505};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 10; ++c) {
            // Tiles are numbered row by row, so row 2, column 3 is tile 13, whose picture sits at
            // 263, 197.
            const int n = (r - 1) * 10 + c;
            SCOPED_TRACE("tile " + std::to_string(n));
            const ui::ControlProperties& tile = browseTile(n).properties();
            const ui::ControlProperties& label = browseLabel(n).properties();
            EXPECT_EQ(tile.left, pictureLefts[c - 1]);
            EXPECT_EQ(tile.top, pictureTops[r - 1]);
            EXPECT_EQ(std::pair(tile.width, tile.height), std::pair(95, 128));
            EXPECT_EQ(label.left, labelLefts[c - 1]);
            EXPECT_EQ(label.top, labelTops[r - 1]);
            EXPECT_EQ(tile.tag, std::to_string(n));
            EXPECT_TRUE(label.tag.empty());
            EXPECT_TRUE(tile.visible);
            EXPECT_TRUE(label.visible);
            // Every tile and label must be a clone of the two templates, which stay on the form.
            EXPECT_EQ(browseTile(n).cloneTemplate(), &control("画板"));
            EXPECT_EQ(browseLabel(n).cloneTemplate(), &control("标签_剧名"));
        }
    }
    // The template picture itself stays hidden; only clones are shown.
    EXPECT_FALSE(control("画板").properties().visible);
}

TEST_F(BrowsePage, OpeningLoadsFilmsPageOneAndWorkersFillEveryTile)
{
    open();
    // Opening makes exactly one list request, for page 1 of the films.
    EXPECT_EQ(catalogue.listRequests, (std::vector<ListRequest>{{"dianying", 1}}));
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第1页");
    EXPECT_EQ(currentTab(), 0);
    std::vector<int> oneToThirty;
    for (int n = 1; n <= 30; ++n)
        oneToThirty.push_back(n);
    toolkit.finishWorkers();
    // A worker is started for each tile in order 1 to 30.
    EXPECT_EQ(toolkit.startedTiles(), oneToThirty);
    // Each worker sleeps 10 once; none of these sleeps may fall on the test's thread.
    EXPECT_EQ(toolkit.sleeps(), std::vector<int>(30, 10));
    EXPECT_EQ(toolkit.sleepsOn(std::this_thread::get_id()), 0) << "the spacing held up the user-interface thread";
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE("tile " + std::to_string(n));
        EXPECT_TRUE(tileShowsPoster(n, 1));
        EXPECT_EQ(browseLabel(n).properties().caption, titleOf("dianying", 1, n));
        // The picture bytes are empty while the decoded picture is present, so decoding happened
        // before the result reached the user-interface thread.
        EXPECT_TRUE(browseTile(n).properties().picture.empty()) << "the UI thread got bytes to decode";
    }
}

// One step of paging: what the user does, then the page text the label shows and the list page
// requested (none when the step must change nothing), and whether that request fails.
struct PagingStep {
    // A jump is written "jump " followed by the text put in the page box, which may be empty.
    const char* action; // "next", "previous" or a jump with the page box's text
    // The page text the label must show after the step; on a jump it is the box text as typed, so
    // "-" shows although page 0 is requested.
    std::string labelPage;
    // The page the step must request, or nullopt when the step must request nothing and leave the
    // label as it was.
    std::optional<int> loadedPage;
    bool fails = false; // the page shown, its number and its label stay; the notice names the page
};

struct PagingCase {
    const char* name;
    std::vector<PagingStep> steps;
};

// Test names show the case's name, not the record's bytes.
void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.name; }

class Paging : public BrowsePage, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(Paging, LabelAndLoadedPageFollowEachStep)
{
    // Pages past both ends are loaded unchecked; pages 5 and 40 fail.
    for (int page : {0, 29, 30})
        catalogue.lists[{"dianying", page}] = listOf("dianying", page, 30);
    catalogue.lists.erase({"dianying", 5});
    open();
    toolkit.finishWorkers();
    for (const PagingStep& step : GetParam().steps) {
        SCOPED_TRACE(step.action);
        const std::string before = pageLabel();
        // Kept to check that a failed load leaves the current page as it was.
        const int pageBefore = sharedState().currentPage;
        const std::size_t requests = catalogue.listRequests.size();
        const std::string action = step.action;
        if (action == "next")
            press("超级链接框2");
        else if (action == "previous")
            press("超级链接框1");
        else
            jumpTo(action.substr(std::string("jump ").size()));
        if (step.loadedPage) {
            ASSERT_EQ(catalogue.listRequests.size(), requests + 1);
            EXPECT_EQ(catalogue.listRequests.back(), ListRequest("dianying", *step.loadedPage));
            // For example, after jump 4, a next that fails on page 5 leaves the current page at 4,
            // and the label still reads 4.
            EXPECT_EQ(sharedState().currentPage, step.fails ? pageBefore : *step.loadedPage);
            EXPECT_EQ(pageLabel(), "共有： 24页/当前：第" + step.labelPage + "页");
            EXPECT_EQ(notice(), step.fails ? "第" + std::to_string(*step.loadedPage) + "页没能载入：服务器没有应答。"
                                           : std::string());
        } else {
            EXPECT_EQ(catalogue.listRequests.size(), requests) << "no fetch expected";
            EXPECT_EQ(pageLabel(), before);
        }
        EXPECT_EQ(currentTab(), 0);
        // The workers of this step are finished, so the next step starts with none still running.
        toolkit.finishWorkers();
    }
}

// The last argument names each instance by its case name.
INSTANTIATE_TEST_SUITE_P(
    BrowsePage, Paging,
    ::testing::Values(
        PagingCase{"PreviousOnPageOneDoesNothing", {{"previous", "", std::nullopt}}},
        PagingCase{"NextNextPrevious", {{"next", "2", 2}, {"next", "3", 3}, {"previous", "2", 2}}},
        PagingCase{"JumpToSevenThenNextAndPrevious", {{"jump 7", "7", 7}, {"next", "8", 8}, {"previous", "7", 7}}},
        PagingCase{"EmptyBoxLoadsPageZero", {{"jump ", "", 0}, {"next", "1", 1}, {"previous", "", std::nullopt}}},
        PagingCase{"MinusLoadsPageZero", {{"jump -", "-", 0}, {"previous", "", std::nullopt}, {"next", "1", 1}}},
        PagingCase{"ThirtyIsLoadedUnchecked", {{"jump 30", "30", 30}, {"next", "", std::nullopt}, {"previous", "29", 29}}},
        PagingCase{"NextOnPageTwentyFourDoesNothing", {{"jump 24", "24", 24}, {"next", "", std::nullopt}, {"previous", "23", 23}}},
        PagingCase{"AFailedNextKeepsTheShownPageAndNextTriesItAgain",
                   {{"jump 4", "4", 4}, {"next", "4", 5, true}, {"next", "4", 5, true}, {"previous", "3", 3}}},
        PagingCase{"AFailedPreviousKeepsTheShownPage", {{"jump 6", "6", 6}, {"previous", "6", 5, true}, {"next", "7", 7}}},
        PagingCase{"AFailedJumpKeepsTheLabelAsItWas", {{"jump 7", "7", 7}, {"jump 40", "7", 40, true}, {"next", "8", 8}}}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

TEST_F(BrowsePage, ACategoryLinkLoadsItsPageOneAndShowsTheBrowsePageFromAnyPage)
{
    serveCategory("dianshi", 1);
    open();
    // The requests so far are page 1 on opening and page 2 from next; the tab is then moved to
    // page 2 before the category link is pressed.
    press("超级链接框2");
    control("高级选择夹1").setCurrentPage(2);
    press("超级链接框_电视剧");
    EXPECT_EQ(catalogue.listRequests.back(), ListRequest("dianshi", 1));
    EXPECT_EQ(sharedState().currentCategory, "dianshi");
    EXPECT_EQ(sharedState().currentPage, 1);
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第1页");
    // A category that loads switches back to the browse tab, whatever tab was shown.
    EXPECT_EQ(currentTab(), 0);
    toolkit.finishWorkers();
    EXPECT_EQ(browseLabel(30).properties().caption, titleOf("dianshi", 1, 30));

    // The category already shown is loaded again.
    press("超级链接框_电视剧");
    EXPECT_EQ(catalogue.listRequests.back(), ListRequest("dianshi", 1));
    // The same category pressed again makes a fourth request rather than being skipped.
    EXPECT_EQ(catalogue.listRequests.size(), 4u);
}

TEST_F(BrowsePage, AFailedNextPageKeepsTheOldEntriesAndTheirLabelAndSaysWhy)
{
    catalogue.lists.erase({"dianying", 2});
    // Every failed list request now reports a connection broken off partway through.
    catalogue.failure = {LoadFailure::BrokenOff, 200};
    open();
    toolkit.finishWorkers();
    // The page-one entries are kept, to check that the failed load leaves them in place.
    const std::vector<ListItem> pageOne = sharedState().listItems;
    toolkit.forgetStarts();
    web.serve(posterAddress("dianying", 1, 4), ""); // the poster host now answers with nothing

    press("超级链接框2");
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第1页") << "the label names the page whose tiles are shown";
    EXPECT_EQ(sharedState().currentPage, 1);
    EXPECT_EQ(notice(), "第2页没能载入：传输中途断开了。");
    EXPECT_EQ(sharedState().listItems, pageOne);
    // The workers start again for the old entries and load their posters anew.
    toolkit.finishWorkers();
    // The old entries get all 30 workers again.
    EXPECT_EQ(toolkit.startedTiles().size(), 30u);
    EXPECT_TRUE(tileShowsPoster(3, 1));
    const auto& failed = browseTile(4).properties().decodedPicture;
    ASSERT_TRUE(failed);
    // The fourth poster now comes back empty, so the tile holds an empty decoded picture instead
    // of keeping the old one.
    EXPECT_TRUE(failed->empty()) << "a failed poster removes the picture";
    EXPECT_EQ(browseLabel(4).properties().caption, titleOf("dianying", 1, 4)) << "the title is still written";

    // Next again tries page 2 again; once it comes, it is shown and the notice goes.
    catalogue.lists[{"dianying", 2}] = listOf("dianying", 2, 30);
    press("超级链接框2");
    EXPECT_EQ(catalogue.listRequests.back(), ListRequest("dianying", 2));
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第2页");
    EXPECT_EQ(notice(), "");
    toolkit.finishWorkers();
}

TEST_F(BrowsePage, WhenTheFirstListFailsNextLoadsPageOneOfTheFilms)
{
    catalogue.lists.erase({"dianying", 1});
    open();
    // With no page loaded, the label is empty, and the notice names the category as well as the
    // page.
    EXPECT_EQ(pageLabel(), "") << "no page is shown";
    EXPECT_EQ(notice(), "电影第1页没能载入：服务器没有应答。");
    catalogue.lists[{"dianying", 1}] = listOf("dianying", 1, 30);
    // With no page shown yet, next requests page 1, not page 2.
    press("超级链接框2");
    EXPECT_EQ(catalogue.listRequests.back(), ListRequest("dianying", 1));
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第1页");
    EXPECT_EQ(notice(), "");
    toolkit.finishWorkers();
}

TEST_F(BrowsePage, AFailedCategoryKeepsTheCategoryShownAndThePageShown)
{
    open();
    press("超级链接框2");
    control("高级选择夹1").setCurrentPage(1);
    catalogue.failure = {LoadFailure::ErrorStatus, 503};
    press("超级链接框_综艺"); // no variety list is served
    // The variety category is requested, and it fails with status 503.
    EXPECT_EQ(catalogue.listRequests.back(), ListRequest("zongyi", 1));
    EXPECT_EQ(sharedState().currentCategory, "dianying");
    EXPECT_EQ(sharedState().currentPage, 2);
    EXPECT_EQ(pageLabel(), "共有： 24页/当前：第2页");
    // The category, page, label and tab all stay as they were before the press.
    EXPECT_EQ(currentTab(), 1) << "a category that did not come is not switched to";
    EXPECT_EQ(notice(), "综艺第1页没能载入：服务器出错（503）。");
    // A tile still opens the film it shows, as a film.
    EXPECT_EQ(sharedState().listItems.front().title, titleOf("dianying", 2, 1));
    toolkit.finishWorkers();
}

TEST_F(BrowsePage, AShorterListLeavesTheTilesPastItsEndAsTheyWere)
{
    // Serves only 20 entries for this category.
    serveCategory("dongman", 1, 20);
    open();
    toolkit.finishWorkers();
    toolkit.forgetStarts();
    press("超级链接框_动漫");
    toolkit.finishWorkers();
    // Only 20 workers start, one for each entry.
    EXPECT_EQ(toolkit.startedTiles().size(), 20u);
    EXPECT_EQ(browseLabel(20).properties().caption, titleOf("dongman", 1, 20));
    for (int n = 21; n <= 30; ++n) {
        EXPECT_EQ(browseLabel(n).properties().caption, titleOf("dianying", 1, n));
        EXPECT_TRUE(tileShowsPoster(n, 1));
        EXPECT_TRUE(browseTile(n).properties().visible);
    }

    // A page with no entries starts no worker and changes no tile.
    catalogue.lists[{"zongyi", 1}] = {};
    toolkit.forgetStarts();
    press("超级链接框_综艺");
    toolkit.finishWorkers();
    EXPECT_TRUE(toolkit.startedTiles().empty());
    // The tiles keep what the previous list wrote.
    EXPECT_EQ(browseLabel(1).properties().caption, titleOf("dongman", 1, 1));
}

TEST_F(BrowsePage, EntriesPastTheThirtiethGetNoWorker)
{
    serveCategory("zongyi", 1, 45);
    open();
    toolkit.finishWorkers();
    toolkit.forgetStarts();
    press("超级链接框_综艺");
    // All 45 entries are kept in the shared state, though only 30 tiles show them.
    EXPECT_EQ(sharedState().listItems.size(), 45u);
    toolkit.finishWorkers();
    const std::vector<int> started = toolkit.startedTiles();
    ASSERT_EQ(started.size(), 30u);
    // The last tile started is 30; entries 31 to 45 get none.
    EXPECT_EQ(started.back(), 30);
    toolkit.finishWorkers();
    EXPECT_EQ(browseLabel(30).properties().caption, titleOf("zongyi", 1, 30));
}

TEST_F(BrowsePage, APosterFromAnOlderLoadNeverOverwritesATileOfTheNewerList)
{
    const std::string slowPoster = posterAddress("dianying", 1, 1);
    // Page 1's first poster is held, so its worker is still waiting when page 2 is loaded.
    web.hold(slowPoster);
    open();
    press("超级链接框2");
    // Everything of page 2 arrives while page 1's first poster still hangs.
    ASSERT_TRUE(toolkit.drainUntil([&] {
        for (int n = 1; n <= 30; ++n)
            if (browseLabel(n).properties().caption != titleOf("dianying", 2, n))
                return false;
        return true;
    }));
    web.release(slowPoster);
    toolkit.finishWorkers();
    EXPECT_EQ(browseLabel(1).properties().caption, titleOf("dianying", 2, 1));
    // The late page-1 poster is dropped, so tile 1 keeps page 2's picture, 1 wide and 3 high.
    EXPECT_TRUE(tileShowsPoster(1, 2));
}

TEST_F(BrowsePage, APosterThatArrivesAfterTheWindowIsGoneIsDropped)
{
    const std::string slowPoster = posterAddress("dianying", 1, 7);
    web.hold(slowPoster);
    open();
    // The window goes before any worker's result is drained, so every tile keeps the template
    // caption and no decoded picture.
    window->destroy();
    web.release(slowPoster);
    toolkit.finishWorkers(); // runs what the workers posted: each finds the window gone
    for (int n = 1; n <= 30; ++n) {
        EXPECT_EQ(browseLabel(n).properties().caption, "暂无");
        EXPECT_FALSE(browseTile(n).properties().decodedPicture);
    }
}

} // namespace
} // namespace views_test
