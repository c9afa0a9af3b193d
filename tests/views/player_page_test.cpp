/*
 * Drives the player page by opening browse tiles whose detail addresses are given fake TitleDetail
 * answers, or no answer when a failure is wanted. The fixture serves all four categories and a
 * 40×60 poster, then opens the window and waits for the first list. openTile switches category
 * only when needed, sets or erases the catalogue entry at the tile's detail address, and presses
 * the tile. Each test then reads the source combo, the episode list, the address given to the
 * browser control (always prefixed with parseServiceUrl), the current tab and the failure notice.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "endpoints.h"
#include "views/shared_state.h"
#include "views/views_fixture.h"

namespace views_test {
namespace {

TitleDetail filmWithThreeSources()
{
    TitleDetail film{"霸王别姬", "http://v.example/play/1.html", "http://posters.example/big.bmp", "段小楼与程蝶衣的故事。", {}};
    film.sources = {{"优酷视频", {{"", "http://youku.example/f1.html"}}},
                    {"腾讯视频", {{"", "http://qq.example/f1.html"}}},
                    {"爱奇艺", {{"", "http://iqiyi.example/f1.html"}}}};
    return film;
}

// Builds a title with one unnamed source holding count episodes. With named set the episodes are
// called "第i期", otherwise just "i", and episode i plays e<i>.html.
TitleDetail withEpisodes(int count, bool named)
{
    TitleDetail title{"琅琊榜", "http://v.example/tv/1.html", "http://posters.example/big.bmp", "", {}};
    PlaySource source;
    // Emptied so that the source holds exactly count episodes, whatever a default PlaySource
    // starts with.
    source.episodes.clear();
    for (int i = 1; i <= count; ++i)
        source.episodes.push_back({named ? "第" + std::to_string(i) + "期" : std::to_string(i),
                                   "http://v.example/tv/e" + std::to_string(i) + ".html"});
    title.sources = {source};
    return title;
}

std::vector<std::string> firstCells(const ui::Control& list)
{
    std::vector<std::string> cells;
    // at(0) throws on a row with no cells instead of reading past it.
    for (const auto& row : list.properties().rows)
        cells.push_back(row.at(0));
    return cells;
}

class PlayerPage : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The list of 20 entries per category that ATileWithoutEntryOpensNothing relies on comes
        // from this call.
        for (const char* category : {"dianying", "dianshi", "dongman", "zongyi"})
            serveCategory(category, 1, 20);
        web.serve("http://posters.example/big.bmp", posterBytes(40, 60));
        open();
        toolkit.finishWorkers();
    }

    // Shows a category and opens tile n, whose detail address gets `detail`.
    void openTile(const std::string& category, int n, const std::optional<TitleDetail>& detail)
    {
        // at() throws for a category not in this map, so a typo fails the test loudly.
        static const std::map<std::string, std::string> links = {
            {"dianying", "超级链接框_电影"}, {"dianshi", "超级链接框_电视剧"}, {"dongman", "超级链接框_动漫"}, {"zongyi", "超级链接框_综艺"}};
        // Only switches when needed, because pressing the link reloads the list. finishWorkers
        // waits for that load so that listItems below holds the new category.
        if (sharedState().currentCategory != category) {
            press(links.at(category));
            toolkit.finishWorkers();
        }
        // n counts from 1, and at() throws if the list has fewer than n entries.
        const std::string address = sharedState().listItems.at(n - 1).detailUrl;
        // With nullopt the address is erased, so the detail load fails: by default with no answer,
        // or with catalogue.failure when a test has set it.
        if (detail)
            catalogue.details[address] = *detail;
        else
            catalogue.details.erase(address);
        browseTile(n).userPressLeft(5, 5, 0);
    }

    ui::Control& sources() { return control("组合框1"); }
    ui::Control& episodes() { return control("超级列表框_列表"); }
    std::string browserAddress() { return control("超文本浏览框1").properties().address; }
    std::string synopsis() { return control("简介").properties().text; }
};

// A film plays its own page address, not the address of any source. The sources stay in page order
// with the first one selected and the combo enabled, and the episode list stays empty until a
// source is chosen.
TEST_F(PlayerPage, AFilmListsItsSourcesInPageOrderAndPlaysItsOwnAddress)
{
    openTile("dianying", 2, filmWithThreeSources());
    EXPECT_EQ(catalogue.detailRequests.back(), sharedState().listItems[1].detailUrl);
    EXPECT_EQ(synopsis(), "    简介：段小楼与程蝶衣的故事。");
    EXPECT_EQ(sources().properties().items, (std::vector<std::string>{"优酷视频", "腾讯视频", "爱奇艺"}));
    EXPECT_EQ(sources().properties().selection, 0);
    EXPECT_FALSE(sources().properties().disabled);
    EXPECT_TRUE(episodes().properties().rows.empty());
    EXPECT_EQ(browserAddress(), std::string(parseServiceUrl) + "http://v.example/play/1.html");
    EXPECT_EQ(currentTab(), 1);
    const auto& poster = control("海报").properties().decodedPicture;
    ASSERT_TRUE(poster);
    EXPECT_EQ(std::pair(poster->width(), poster->height()), std::pair(40, 60));
}

// Choosing source 1 fills one row, named "1", with that source's address. Choosing it again must
// navigate again without adding a second row. The navigation count is taken first so that only
// navigations caused here are compared.
TEST_F(PlayerPage, ChoosingASourcePlaysItsEpisodeEveryTimeItIsChosen)
{
    openTile("dianying", 1, filmWithThreeSources());
    const std::size_t before = navigations().size();
    sources().userSelectItem(1);
    ASSERT_EQ(episodes().properties().rows.size(), 1u);
    EXPECT_EQ(episodes().cell(0, 0), "1");
    EXPECT_EQ(episodes().cell(0, 1), "http://qq.example/f1.html");
    sources().userSelectItem(1);
    const std::string expected = std::string(parseServiceUrl) + "http://qq.example/f1.html";
    const std::vector<std::string> log = navigations();
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()),
              (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(episodes().properties().rows.size(), 1u);
}

// A source with no episode still gets one row, with an empty address, so the browser is sent to
// the bare parseServiceUrl.
TEST_F(PlayerPage, ASourceWithoutEpisodeLeavesTheRowWithoutAddress)
{
    TitleDetail film = filmWithThreeSources();
    film.sources[2].episodes.clear();
    openTile("dianying", 1, film);
    sources().userSelectItem(2);
    ASSERT_EQ(episodes().properties().rows.size(), 1u);
    EXPECT_EQ(episodes().cell(0, 1), "");
    EXPECT_EQ(browserAddress(), parseServiceUrl);
}

struct EpisodeCase {
    const char* name;
    const char* category;
    bool named;
};

// Test names show the case's name, not the record's bytes.
void PrintTo(const EpisodeCase& c, std::ostream* out) { *out << c.name; }

// Repeats one check for a series, an animation and a variety title, all served with 40 episodes.
class EpisodeRows : public PlayerPage, public ::testing::WithParamInterface<EpisodeCase> {};

TEST_P(EpisodeRows, EveryEpisodeGetsARowAndTheSourceChooserIsFixed)
{
    const EpisodeCase& c = GetParam();
    openTile(c.category, 3, withEpisodes(40, c.named));
    std::vector<std::string> expected;
    for (int i = 1; i <= 40; ++i)
        expected.push_back(c.named ? "第" + std::to_string(i) + "期" : std::to_string(i));
    EXPECT_EQ(firstCells(episodes()), expected);
    // Row 39 is the fortieth and last, which shows that no episode is dropped.
    EXPECT_EQ(episodes().cell(39, 1), "http://v.example/tv/e40.html");
    EXPECT_EQ(sources().properties().items, std::vector<std::string>{"默认"});
    EXPECT_EQ(sources().properties().selection, 0);
    EXPECT_TRUE(sources().properties().disabled);
    EXPECT_EQ(browserAddress(), std::string(parseServiceUrl) + "http://v.example/tv/1.html");
    EXPECT_EQ(currentTab(), 1);
}

// The name generator gives each instance the case's own name, and PrintTo shows that name in
// messages.
INSTANTIATE_TEST_SUITE_P(PlayerPage, EpisodeRows,
                         ::testing::Values(EpisodeCase{"SeriesRowsAreNumbered", "dianshi", false},
                                           EpisodeCase{"AnimationRowsAreNumbered", "dongman", false},
                                           EpisodeCase{"VarietyRowsCarryTheirNames", "zongyi", true}),
                         [](const ::testing::TestParamInfo<EpisodeCase>& info) { return std::string(info.param.name); });

// Row 2 is the third, so e3.html plays. Selecting the same row again still navigates once more.
// Row -1, a click below the rows, plays the prefix with nothing after it.
TEST_F(PlayerPage, AClickPlaysTheClickedRowAndAClickBelowTheRowsPlaysThePrefixAlone)
{
    openTile("dianshi", 1, withEpisodes(3, false));
    episodes().userSelectRow(2);
    EXPECT_EQ(browserAddress(), std::string(parseServiceUrl) + "http://v.example/tv/e3.html");
    const std::size_t before = navigations().size();
    episodes().userSelectRow(2);
    EXPECT_EQ(navigations().size(), before + 1) << "clicking the same row plays it again";
    episodes().userSelectRow(-1);
    EXPECT_EQ(browserAddress(), parseServiceUrl);
}

TEST_F(PlayerPage, AFailedDetailLoadShowsAndPlaysNoOtherTitleAndSaysWhy)
{
    // Before any title was opened: nothing is shown or played in the pressed title's name.
    const std::size_t navigated = navigations().size();
    // The notice names the pressed title through titleOf, not the title that was shown before.
    openTile("dianying", 1, std::nullopt);
    EXPECT_EQ(currentTab(), 0);
    EXPECT_EQ(navigations().size(), navigated);
    EXPECT_EQ(notice(), "《" + titleOf("dianying", 1, 1) + "》没能打开：服务器没有应答。");

    openTile("dianying", 2, filmWithThreeSources());
    EXPECT_EQ(notice(), "") << "a title that opens takes the notice away";
    // Going back to tab 0 first makes it observable that the failed open does not switch to the
    // player page.
    control("高级选择夹1").setCurrentPage(0);
    const std::size_t played = navigations().size();
    // Sets an unreadable-page answer, so this failure's words differ from the earlier no-answer
    // one.
    catalogue.failure = {LoadFailure::Unreadable, 200};
    openTile("dianying", 3, std::nullopt);
    EXPECT_EQ(sharedState().currentDetail, filmWithThreeSources()) << "the detail is kept as it was";
    EXPECT_EQ(currentTab(), 0) << "the previous title is not shown under the pressed one";
    EXPECT_EQ(navigations().size(), played) << "nor played";
    EXPECT_EQ(synopsis(), "    简介：段小楼与程蝶衣的故事。");
    EXPECT_EQ(notice(), "《" + titleOf("dianying", 1, 3) + "》没能打开：收到的页面无法读取。");

    // Pressing the tile again tries again.
    openTile("dianying", 3, withEpisodes(2, false));
    EXPECT_EQ(currentTab(), 1);
    EXPECT_EQ(notice(), "");
}

// A film with no sources leaves the combo empty with selection -1 but still plays the film's own
// address. A failed series open afterwards must not clear or replace any of that.
TEST_F(PlayerPage, AFailedSeriesOverAFilmWithoutSourcesLeavesThePlayerPageAsItWas)
{
    TitleDetail noSources = filmWithThreeSources();
    noSources.sources.clear();
    openTile("dianying", 1, noSources);
    EXPECT_TRUE(sources().properties().items.empty());
    EXPECT_EQ(sources().properties().selection, -1);
    EXPECT_EQ(browserAddress(), std::string(parseServiceUrl) + "http://v.example/play/1.html");

    openTile("dianshi", 1, std::nullopt); // fails: the detail still has no source
    EXPECT_TRUE(episodes().properties().rows.empty());
    EXPECT_TRUE(sources().properties().items.empty());
    EXPECT_EQ(browserAddress(), std::string(parseServiceUrl) + "http://v.example/play/1.html");
}

TEST_F(PlayerPage, ATileWithoutEntryOpensNothing)
{
    const std::size_t shown = navigations().size();
    // Tile 25 has no entry behind it, so pressing it must not request any detail, switch tab or
    // navigate.
    browseTile(25).userPressLeft(5, 5, 0); // the list holds 20 entries
    EXPECT_TRUE(catalogue.detailRequests.empty());
    EXPECT_EQ(currentTab(), 0);
    EXPECT_EQ(navigations().size(), shown);
}

// The missing poster address is not served. The poster control still gets a decoded picture, but
// an empty one.
TEST_F(PlayerPage, APosterThatFailsLeavesThePosterEmpty)
{
    TitleDetail film = filmWithThreeSources();
    film.posterUrl = "http://posters.example/missing.bmp";
    openTile("dianying", 1, film);
    const auto& poster = control("海报").properties().decodedPicture;
    ASSERT_TRUE(poster);
    EXPECT_TRUE(poster->empty());
}

} // namespace
} // namespace views_test
