/*
 * Tests the search page on a window opened on the films list: the grid of 24 result tiles, the
 * suggestion list under the search box, and searches that succeed, fail or return too many
 * results. serveSearch registers results whose poster j is j pixels wide, so a tile's picture
 * width shows which result it holds. search sets the box text and clicks the search button.
 * visibleResultTiles checks for every tile that its picture and its label are shown or hidden
 * together, and returns the numbers of the visible tiles.
 */
#include <gtest/gtest.h>

#include "endpoints.h"
#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

class SearchPage : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        openOnFilms();
    }

    // Registers a search for `keyword` with `count` results whose posters are j pixels wide.
    void serveSearch(const std::string& keyword, int count)
    {
        std::vector<ListItem> results;
        for (int j = 1; j <= count; ++j) {
            const std::string poster = "http://posters.example/s/" + keyword + "/" + std::to_string(j) + ".bmp";
            // Every result shares one detail address; only the titles and posters tell the results
            // apart.
            results.push_back({"dianshi", keyword + " 结果" + std::to_string(j), poster, "http://site.example/r.html"});
            web.serve(poster, posterBytes(j, 7));
        }
        catalogue.searches[keyword] = results;
    }

    void serveSuggestions(const std::string& keyword, const std::string& answer)
    {
        web.serve(std::string(suggestionServiceUrl) + keyword, answer);
    }

    int suggestionRequests(const std::string& keyword)
    {
        int count = 0;
        // Keys are compared through FakeWeb::keyOf, so this counts requests in the form the fake
        // web records them.
        for (const std::string& key : web.requestedKeys())
            if (key == FakeWeb::keyOf(std::string(suggestionServiceUrl) + keyword))
                ++count;
        return count;
    }

    void search(const std::string& keyword)
    {
        control("编辑框_搜索").setText(keyword);
        control("超级按钮_搜索").userClick();
    }

    std::vector<int> visibleResultTiles()
    {
        std::vector<int> shown;
        for (int j = 1; j <= 24; ++j) {
            // A mismatch is reported here without stopping, and the tile still counts as shown if
            // its picture is visible.
            EXPECT_EQ(searchTile(j).properties().visible, searchLabel(j).properties().visible) << "tile " << j;
            if (searchTile(j).properties().visible)
                shown.push_back(j);
        }
        return shown;
    }

    ui::Control& list() { return control("列表框1"); }
    ui::Control& box() { return control("编辑框_搜索"); }
};

// Column c starts at 11 + 155·(c−1), so column 8 starts at 1096, and each label sits 3 pixels
// right of its picture. Every tile and label must be a clone of its template control, and all
// start hidden.
TEST_F(SearchPage, TheResultGridHasTwentyFourHiddenTilesInThreeRowsOfEight)
{
    const int pictureTops[] = {8, 174, 340};
    const int labelTops[] = {102, 269, 435};
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 8; ++c) {
            const int j = (r - 1) * 8 + c;
            SCOPED_TRACE("tile " + std::to_string(j));
            const ui::ControlProperties& tile = searchTile(j).properties();
            const ui::ControlProperties& label = searchLabel(j).properties();
            EXPECT_EQ(tile.left, 11 + 155 * (c - 1));
            EXPECT_EQ(tile.top, pictureTops[r - 1]);
            EXPECT_EQ(label.left, 14 + 155 * (c - 1));
            EXPECT_EQ(label.top, labelTops[r - 1]);
            EXPECT_EQ(std::pair(tile.width, tile.height), std::pair(135, 85));
            EXPECT_EQ(searchTile(j).cloneTemplate(), &control("图片_搜索"));
            EXPECT_EQ(searchLabel(j).cloneTemplate(), &control("标签_搜索"));
        }
    }
    EXPECT_TRUE(visibleResultTiles().empty());
}

// The answer to "l" is wrapped in a callback, and the list shows every quoted string in it in
// order, keys included. Emptying the box sends no request and leaves the last list showing. "zz"
// is not served, so its request fails and the list stays visible but empty.
TEST_F(SearchPage, SuggestionsDropDownWhileTypingAndStayWhenTheBoxIsEmptied)
{
    serveSuggestions("l", R"(cb({"q":"l","s":["lang","liu"]}))");
    serveSuggestions("la", R"(["lang ya","lan"])");
    EXPECT_FALSE(list().properties().visible);
    box().userEditText("l");
    EXPECT_TRUE(list().properties().visible);
    EXPECT_EQ(list().properties().items, (std::vector<std::string>{"q", "l", "s", "lang", "liu"}));
    box().userEditText("la");
    EXPECT_EQ(list().properties().items, (std::vector<std::string>{"lang ya", "lan"}));
    box().userEditText("");
    EXPECT_TRUE(list().properties().visible);
    EXPECT_EQ(list().properties().items, (std::vector<std::string>{"lang ya", "lan"}));
    EXPECT_EQ(suggestionRequests(""), 0);

    // A failed request shows the list empty.
    box().userEditText("zz");
    EXPECT_TRUE(list().properties().visible);
    EXPECT_TRUE(list().properties().items.empty());
}

// Taking a suggestion puts it in the box and asks again with the space encoded as %20. The new
// answer fills the list, but the list stays hidden, and no search starts.
TEST_F(SearchPage, ChoosingASuggestionFillsTheBoxAsksOnceMoreAndHidesTheList)
{
    serveSuggestions("la", R"(["lang ya","lan"])");
    serveSuggestions("lang%20ya", R"(["lang ya bang"])");
    box().userEditText("la");
    list().userSelectItem(0);
    EXPECT_EQ(box().properties().text, "lang ya");
    EXPECT_EQ(suggestionRequests("lang%20ya"), 1);
    EXPECT_EQ(list().properties().items, std::vector<std::string>{"lang ya bang"});
    EXPECT_FALSE(list().properties().visible);
    EXPECT_TRUE(catalogue.searchRequests.empty()) << "the search starts with the button only";
}

// Only Enter hides the list; the letter key leaves it as it was.
TEST_F(SearchPage, EnterHidesTheListAndStartsNothingOtherKeysDoNothing)
{
    serveSuggestions("la", R"(["lang ya","lan"])");
    box().userEditText("la");
    box().userPressKey('A', 0);
    EXPECT_TRUE(list().properties().visible);
    box().userPressKey(ui::KeyEnter, 0);
    EXPECT_FALSE(list().properties().visible);
    EXPECT_TRUE(catalogue.searchRequests.empty());
}

// Positive notches move the selection down. It stops at -1 going up and at the last index, 2 for
// three items, going down, so +5 from 2 stays at 2. Scrolling never changes the box text and never
// asks for suggestions again.
TEST_F(SearchPage, TheWheelMovesTheSelectionWithinTheListWithoutTouchingTheBox)
{
    serveSuggestions("la", R"(["a","b","c"])");
    box().userEditText("la");
    struct Step {
        int notches;
        int selection;
    };
    for (Step step : {Step{+1, 0}, Step{-1, -1}, Step{-1, -1}, Step{+2, 1}, Step{+1, 2}, Step{+1, 2}, Step{+5, 2},
                      Step{-1, 1}}) {
        list().userScrollWheel(step.notches, 0);
        EXPECT_EQ(list().properties().selection, step.selection) << "after " << step.notches;
    }
    EXPECT_EQ(box().properties().text, "la");
    EXPECT_EQ(suggestionRequests("la"), 1);
}

// The shorter search must hide tiles 3 to 5 that the first search showed, and its tile 2 must
// carry its own caption.
TEST_F(SearchPage, ASearchShowsItsResultsThenAShorterOneHidesTheSurplus)
{
    serveSearch("lang", 5);
    serveSearch("ya", 2);
    search("lang");
    EXPECT_EQ(visibleResultTiles(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(currentTab(), 2);
    for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(searchLabel(j).properties().caption, "lang 结果" + std::to_string(j));
        const auto& picture = searchTile(j).properties().decodedPicture;
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), j);
        EXPECT_EQ(searchTile(j).properties().top, 8) << "the first row";
    }
    search("ya");
    EXPECT_EQ(visibleResultTiles(), (std::vector<int>{1, 2}));
    EXPECT_EQ(searchLabel(2).properties().caption, "ya 结果2");
}

TEST_F(SearchPage, AFailedSearchShowsNoOlderResultsAsItsAnswerAndSaysWhy)
{
    serveSearch("lang", 3);
    search("lang");
    EXPECT_EQ(visibleResultTiles(), (std::vector<int>{1, 2, 3}));
    const std::vector<ListItem> kept = sharedState().searchResults;
    // Counts poster fetches of any search by the "/s/" part that only the search posters'
    // addresses contain.
    auto posterFetches = [&] {
        int count = 0;
        for (const std::string& key : web.requestedKeys())
            count += key.find("/s/") != std::string::npos;
        return count;
    };
    EXPECT_EQ(posterFetches(), 3);

    // The keyword is not served either, but the 500 status set here decides the words in the
    // notice.
    catalogue.failure = {LoadFailure::ErrorStatus, 500};
    search("nothing served");
    EXPECT_EQ(catalogue.searchRequests.back(), "nothing served");
    EXPECT_EQ(sharedState().searchResults, kept) << "the results are kept as they were";
    EXPECT_TRUE(visibleResultTiles().empty()) << "the older results do not answer the new keyword";
    EXPECT_EQ(posterFetches(), 3) << "no poster is fetched for them";
    EXPECT_EQ(currentTab(), 2);
    EXPECT_EQ(notice(), "搜索“nothing served”没能完成：服务器出错（500）。");

    // Searching again tries again; the answer replaces the notice.
    serveSearch("nothing served", 2);
    search("nothing served");
    EXPECT_EQ(visibleResultTiles(), (std::vector<int>{1, 2}));
    EXPECT_EQ(notice(), "");
}

TEST_F(SearchPage, AFailedSearchFromAnotherPageStaysOnThatPage)
{
    // The search starts from tab 0. Nothing is served for the keyword, so the failure reads as no
    // answer and the window stays on tab 0.
    control("高级选择夹1").setCurrentPage(0);
    search("nothing served");
    EXPECT_EQ(currentTab(), 0);
    EXPECT_EQ(notice(), "搜索“nothing served”没能完成：服务器没有应答。");
}

TEST_F(SearchPage, ALongKeywordIsCutInTheNoticeBetweenCharacters)
{
    search("a琅琊榜琅琊榜琅琊榜琅琊榜琅琊榜");
    // 24 bytes: "a" and eleven double-byte characters; the twelfth would split.
    EXPECT_EQ(notice(), "搜索“a琅琊榜琅琊榜琅琊榜琅琊…”没能完成：服务器没有应答。");
}

// An empty keyword is still sent to the catalogue. An empty result then hides the four tiles of
// the earlier search.
TEST_F(SearchPage, AnEmptySearchStillRunsAndNoResultsLeaveEveryTileHidden)
{
    serveSearch("lang", 4);
    search("lang");
    catalogue.searches[""] = {};
    search("");
    EXPECT_EQ(catalogue.searchRequests.back(), "");
    EXPECT_TRUE(visibleResultTiles().empty());
    EXPECT_EQ(currentTab(), 2);
}

// Results 25 to 30 have no tile, and tile 24 shows result 24, not a later one.
TEST_F(SearchPage, ResultsPastTheTwentyFourthHaveNoTile)
{
    serveSearch("many", 30);
    search("many");
    std::vector<int> all;
    for (int j = 1; j <= 24; ++j)
        all.push_back(j);
    EXPECT_EQ(visibleResultTiles(), all);
    EXPECT_EQ(searchLabel(24).properties().caption, "many 结果24");
}

TEST_F(SearchPage, ThePostersOfASearchAreFetchedAllAtOnce)
{
    serveSearch("lang", 24);
    // Each fetch waits until all 24 wait together; fetched one after another they never do.
    web.gatherPlainFetches(24, 3000);
    search("lang");
    // A peak of 24 fetches in flight at once shows that the posters were fetched together and not
    // one after another.
    EXPECT_EQ(web.peakInFlight(), 24);
    EXPECT_EQ(visibleResultTiles().size(), 24u);
    EXPECT_EQ(searchTile(24).properties().decodedPicture->width(), 24);
}

} // namespace
} // namespace views_test
