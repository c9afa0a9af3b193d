/*
 * Checks loadDetail, which fetches one detail page and rewrites a TitleDetail in place according
 * to the category it is given. Each test serves a fixture page through FakeWeb and starts from the
 * record a previous film left, so both what was replaced and what survived show. The head (title,
 * play address, poster, synopsis) comes from the first head on the page. A film replaces the whole
 * source list, while every other category rewrites only the episodes of the first source. An
 * incomplete head or a failed fetch leaves the record exactly as it was.
 */
#include <gtest/gtest.h>

#include "catalogue/detail_page.h"
#include "catalogue_fixtures.h"
#include "support/fake_web.h"

namespace {

using fixtures::crlf;
using fixtures::detailHead;
using fixtures::detailPage;
using fixtures::utf8;

const std::string detailUrl = "http://127.0.0.1:8470/m/gRVmaH7nRHPBTR.html";

// A record as a film opened earlier leaves it.
TitleDetail previousFilm()
{
    TitleDetail detail;
    detail.title = "旧片";
    detail.playUrl = "http://old/play.html";
    detail.posterUrl = "http://old/poster.jpg";
    detail.synopsis = "旧的简介";
    // Two sources, so a load that rewrites only the first source leaves the second one visible.
    detail.sources = {PlaySource{"优酷视频", {Episode{"", "http://old/1.html"}}},
                      PlaySource{"腾讯视频", {Episode{"", "http://old/2.html"}}}};
    return detail;
}

// Serves body at detailUrl and loads it into a copy of detail, which defaults to previousFilm().
// The fake stays in scope for the whole call, and the changed copy is returned.
TitleDetail loadFrom(const std::string& category, const std::string& body, TitleDetail detail = previousFilm())
{
    FakeWeb web;
    web.serve(detailUrl, body);
    loadDetail(category, detailUrl, detail);
    return detail;
}

void expectHeadOfFixture(const TitleDetail& detail)
{
    EXPECT_EQ(detail.title, "霸王别姬");
    EXPECT_EQ(detail.playUrl, "http://v.example/play/1.html");
    EXPECT_EQ(detail.posterUrl, "http://p.example/big.jpg");
    EXPECT_EQ(detail.synopsis, "段小楼与程蝶衣的故事。");
}

// A film replaces the previous sources wholesale: one source per site, named after it, each
// holding a single episode with an empty name.
TEST(DetailPage, FilmTakesTheHeadAndOneSourceAMatch)
{
    TitleDetail detail = loadFrom("dianying", detailPage(detailHead(), fixtures::filmSources()));

    expectHeadOfFixture(detail);
    std::vector<PlaySource> expected{
        PlaySource{"优酷视频", {Episode{"", "http://v.youku.example/f1.html"}}},
        PlaySource{"腾讯视频", {Episode{"", "http://v.qq.example/f1.html"}}},
        PlaySource{"爱奇艺", {Episode{"", "http://www.iqiyi.example/f1.html"}}},
    };
    EXPECT_EQ(detail.sources, expected);
}

// Source names and the second source come from previousFilm(); only the episode list of source 0
// is swapped for the two series episodes.
TEST(DetailPage, SeriesAfterFilmRenewsOnlyTheEpisodesOfSourceOne)
{
    TitleDetail detail = loadFrom("dianshi", detailPage(detailHead(), fixtures::seriesEpisodes()));

    expectHeadOfFixture(detail);
    TitleDetail expected = previousFilm();
    expected.sources[0].episodes = {Episode{"", "http://v.qq.example/e1.html"}, Episode{"", "http://v.qq.example/e2.html"}};
    EXPECT_EQ(detail.sources, expected.sources);
}

TEST(DetailPage, VarietyNamesAreTheHintASpaceAndTheTitle)
{
    TitleDetail detail = loadFrom("zongyi", detailPage(detailHead(), fixtures::varietyEpisodes()));

    expectHeadOfFixture(detail);
    // Variety keeps the previous two sources and their names; only the episodes of source 0
    // change.
    ASSERT_EQ(detail.sources.size(), 2u);
    EXPECT_EQ(detail.sources[0].name, "优酷视频");
    // The second entry has no hint, so its name keeps the joining space: "" + " " + "第2期" gives "
    // 第2期".
    std::vector<Episode> expected{
        Episode{"2026-07-01 第1期 开场", "http://v.mgtv.example/v1.html"},
        Episode{" 第2期", "http://v.mgtv.example/v2.html"},
    };
    EXPECT_EQ(detail.sources[0].episodes, expected);
}

TEST(DetailPage, EveryCategoryButFilmAndVarietyReadsTheSeriesList)
{
    // The page holds all three lists, so the branch taken shows in what was filled.
    const std::string page =
        detailPage(detailHead(), fixtures::filmSources() + fixtures::varietyEpisodes() + fixtures::seriesEpisodes());
    // The category compare is exact. Other capitalisations, an empty string and unknown names all
    // fall to the series branch.
    for (const std::string category : {"dongman", "", "Dianying", "DIANYING", "ZongYi", "movie"}) {
        TitleDetail detail = loadFrom(category, page);
        ASSERT_EQ(detail.sources.size(), 2u) << category;
        EXPECT_EQ(detail.sources[0].episodes,
                  (std::vector<Episode>{{"", "http://v.qq.example/e1.html"}, {"", "http://v.qq.example/e2.html"}}))
            << category;
    }
    // The film pattern reads the film's three sites first (its stretch runs on over the other lists).
    TitleDetail film = loadFrom("dianying", page);
    ASSERT_GE(film.sources.size(), 3u);
    EXPECT_EQ(film.sources[2].name, "爱奇艺");
    // Variety reads its own list from the same page: two episodes, the first named by its hint and
    // its title.
    EXPECT_EQ(loadFrom("zongyi", page).sources[0].episodes.size(), 2u);
    EXPECT_EQ(loadFrom("zongyi", page).sources[0].episodes[0].name, "2026-07-01 第1期 开场");
}

TEST(DetailPage, OnlyTheFirstOfTwoHeadsCounts)
{
    const std::string heads = detailHead() + detailHead(u8"http://v.example/2.html", u8"http://p.example/2.jpg",
                                                        u8"第二个", u8"第二段简介");
    TitleDetail detail = loadFrom("dianying", detailPage(heads, fixtures::filmSources()));
    expectHeadOfFixture(detail);
}

TEST(DetailPage, SynopsisEndsAtTheFirstLinkOrParagraphEnd)
{
    // The synopsis runs to whichever of "</a>" and "</p>" comes first. Inner tags such as <b> stay
    // in the text, and a "</p>" right after the label gives an empty synopsis.
    struct Case {
        std::string rest;
        std::string synopsis;
    } cases[] = {
        {utf8(u8"第一句。<a href=\"#\">展开</a></p>"), "第一句。"},
        {utf8(u8"只有一句。</p><a href=\"#\">x</a>"), "只有一句。"},
        {utf8(u8"前<b>粗</b>后</a></p>"), "前<b>粗</b>后"},
        {utf8(u8"</p>"), ""},
    };
    for (const Case& c : cases) {
        // A minimal head: CRLF line ends, the poster marker and link, an h1 title and the synopsis
        // label. The page carries no list.
        const std::string head = crlf(u8"大海报<a href=\"p\"><img src=\"i\"></a>\n<h1>题</h1>\n<span>简介：</span>") + c.rest;
        TitleDetail detail = loadFrom("dianshi", detailPage(head, ""));
        EXPECT_EQ(detail.synopsis, c.synopsis) << c.rest;
        EXPECT_EQ(detail.title, "题");
    }
}

TEST(DetailPage, WithoutAHeadNothingChanges)
{
    // Each head lacks one thing the head pattern needs: CRLF line ends, the poster marker, the
    // synopsis label, or the head itself.
    std::string lfOnly = detailHead();
    std::erase(lfOnly, '\r');
    std::string noPoster = detailHead();
    noPoster.replace(noPoster.find(utf8(u8"大海报")), utf8(u8"大海报").size(), utf8(u8"小海报"));
    std::string noSynopsis = detailHead();
    noSynopsis.replace(noSynopsis.find(utf8(u8"简介")), utf8(u8"简介").size(), utf8(u8"介绍"));
    const std::string heads[] = {lfOnly, noPoster, noSynopsis, ""};
    for (const std::string& head : heads) {
        // Even with both lists on the page, the sources stay untouched when the head does not
        // match, whatever the category.
        for (const std::string category : {"dianying", "dianshi", "zongyi"})
            EXPECT_EQ(loadFrom(category, detailPage(head, fixtures::filmSources() + fixtures::seriesEpisodes())),
                      previousFilm())
                << category << " " << head;
    }
}

TEST(DetailPage, FailedFetchChangesNothing)
{
    FakeWeb web;
    web.setUnreachable(true);
    TitleDetail detail = previousFilm();
    // The fake answers nothing, so loadDetail gets no page and the record must stay as it was.
    loadDetail("dianying", detailUrl, detail);
    EXPECT_EQ(detail, previousFilm());
}

TEST(DetailPage, MissingListLeavesNoSourcesForAFilmAndNoEpisodesOtherwise)
{
    // With no list, a film ends with no sources at all.
    TitleDetail film = loadFrom("dianying", detailPage(detailHead(), ""));
    expectHeadOfFixture(film);
    EXPECT_TRUE(film.sources.empty());

    // A series clears only the episodes of source 0; source 1 is kept as it was.
    TitleDetail series = loadFrom("dianshi", detailPage(detailHead(), ""));
    ASSERT_EQ(series.sources.size(), 2u);
    EXPECT_TRUE(series.sources[0].episodes.empty());
    EXPECT_EQ(series.sources[1], previousFilm().sources[1]);
}

TEST(DetailPage, EpisodeListAfterAFilmWithoutSourcesGetsANewSource)
{
    TitleDetail detail = loadFrom("dianying", detailPage(detailHead(), ""));
    ASSERT_TRUE(detail.sources.empty());

    for (const std::string category : {"dianshi", "zongyi", "dongman"}) {
        // Starting from the empty source list a film left, an episode list adds one source with an
        // empty name.
        TitleDetail next =
            loadFrom(category, detailPage(detailHead(), fixtures::seriesEpisodes() + fixtures::varietyEpisodes()), detail);
        ASSERT_EQ(next.sources.size(), 1u) << category;
        EXPECT_EQ(next.sources[0].name, "");
        EXPECT_EQ(next.sources[0].episodes.size(), 2u) << category;
    }
}

TEST(DetailPage, FetchesTheAddressUnchangedWithThePlainFetch)
{
    // A query string with percent escapes must reach the server unaltered; a relative path must
    // not be joined to the catalogue host.
    for (const std::string url : {"http://127.0.0.1:8470/m/a.html?x=1&y=%E4", "/m/relative.html"}) {
        FakeWeb web;
        TitleDetail detail;
        loadDetail("dianying", url, detail);
        if (url.front() == '/') {
            // A relative address is not completed with the catalogue's host.
            for (const FakeWeb::Request& request : web.requests())
                EXPECT_NE(request.host, "127.0.0.1");
            EXPECT_EQ(detail, TitleDetail{});
            continue;
        }
        ASSERT_EQ(web.requests().size(), 1u);
        // The request must go through the plain fetch and keep the path and query byte for byte.
        EXPECT_TRUE(web.requests()[0].viaOpenUrl);
        EXPECT_EQ(web.requests()[0].path, "/m/a.html?x=1&y=%E4");
    }
}

} // namespace
