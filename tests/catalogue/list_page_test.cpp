/*
 * Checks loadListPage, which requests one page of a category's hot-ranked list and replaces a
 * vector of ListItem with the entries it finds. Entries count only between the "b-listtab-main"
 * start marker and a later "分页" end marker, and only with CRLF line ends. Each entry gives an
 * empty category, the title as written, the poster, and the detail href prefixed with the
 * catalogue base. A fetch that yields no text keeps the previous items, while page text without
 * matching entries empties the list.
 */
#include <gtest/gtest.h>

#include "catalogue/list_page.h"
#include "catalogue_fixtures.h"
#include "endpoints.h"
#include "support/fake_web.h"

namespace {

using fixtures::crlf;
using fixtures::utf8;

// The page number is passed as text, so that the expected address for 0 and -1 can be spelled out.
std::string listUrl(const std::string& category, const std::string& page)
{
    return std::string(catalogueBaseUrl) + "/" + category
           + "/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=" + page;
}

const std::string base = catalogueBaseUrl;

// A non-empty category marks the previous list, so a kept list and a newly loaded one cannot be
// confused.
std::vector<ListItem> previousItems() { return {ListItem{"dianshi", "旧的", "http://old/p.jpg", "http://old/d.html"}}; }

// Always serves and loads page 1 of dianying.
std::vector<ListItem> loadFrom(const std::string& body, std::vector<ListItem> items = previousItems())
{
    FakeWeb web;
    web.serve(listUrl("dianying", "1"), body);
    loadListPage("dianying", 1, items);
    return items;
}

// A list stretch holding `entries`, with the markers around it.
std::string listOf(const std::string& entries)
{
    // Puts the start marker before the entries and "分页" after them, all with CRLF line ends.
    return crlf(u8"<div class=\"b-listtab-main\">\n") + entries + crlf(u8"</div>\n<div>分页</div>\n");
}

TEST(ListPage, TakesEveryEntryOfTheListStretchInPageOrder)
{
    std::vector<ListItem> items = loadFrom(fixtures::listPage());

    // Titles keep HTML entities undecoded ("&amp;"), and the category field stays empty.
    std::vector<ListItem> expected{
        {"", "霸王别姬", "http://p1.example/t1.jpg", base + "/m/gRVmaH7nRHPBTR.html"},
        {"", "Moon &amp; Sun", "http://p1.example/t2.png", base + "/tv/QbFtbH7nRHPBTR.html"},
        {"", "千与千寻", "http://p1.example/t3.gif", base + "/ct/Q4Rwb07nRHPBTR.html"},
    };
    EXPECT_EQ(items, expected);
}

TEST(ListPage, RequestsTheCategoryAndPageNumberAsGiven)
{
    // 0 and -1 are sent as given; the page number is not clamped.
    struct Case {
        std::string category;
        int page;
        std::string pageno;
    } cases[] = {{"dianying", 1, "1"}, {"zongyi", 12, "12"}, {"dianshi", 0, "0"}, {"dongman", -1, "-1"}};
    for (const Case& c : cases) {
        FakeWeb web;
        std::vector<ListItem> items;
        loadListPage(c.category, c.page, items);
        ASSERT_EQ(web.requests().size(), 1u) << c.pageno;
        EXPECT_EQ(web.requests()[0].verb, "GET");
        EXPECT_EQ(web.requests()[0].path,
                  "/" + c.category + "/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=" + c.pageno);
        EXPECT_EQ(web.requestedKeys()[0], FakeWeb::keyOf(listUrl(c.category, c.pageno)));
    }
}

TEST(ListPage, EmptyPageTextKeepsThePreviousItems)
{
    {
        FakeWeb web;
        web.setUnreachable(true);
        std::vector<ListItem> items = previousItems();
        loadListPage("dianying", 1, items);
        EXPECT_EQ(items, previousItems());
    }
    // An empty body counts like an unreachable server: the previous items stay.
    EXPECT_EQ(loadFrom(""), previousItems());
}

TEST(ListPage, PagesWithoutTheMarkedListGiveNoItems)
{
    const std::string entry = crlf(u8"<li class=\"item\"><a href=\"/a.html\"><img src=\"p.jpg\"><span class=\"s1\">甲</span>\n");
    const std::string pages[] = {
        crlf(u8"<html>") + entry + crlf(u8"分页</html>\n"),                            // no start marker
        crlf(u8"分页\n<div class=\"b-listtab-main\">\n") + entry,                          // end marker only before it
        crlf(u8"<html>404 Not Found</html>\n"),                                          // an error page sent as 200
    };
    for (const std::string& page : pages)
        EXPECT_TRUE(loadFrom(page).empty()) << page;
}

TEST(ListPage, LinesEndingInBareLineFeedsGiveNoItems)
{
    std::string page = fixtures::listPage();
    // Removing every CR breaks the pattern, so the whole page gives nothing.
    std::erase(page, '\r');
    EXPECT_TRUE(loadFrom(page).empty());
}

TEST(ListPage, EntryWithoutTitleSpanTakesTheNextEntrysTitle)
{
    // The first entry's pattern runs on past its own li to the next title span. So entry a takes
    // the title 乙, entry b is consumed, and c still matches on its own.
    const std::string page = listOf(crlf(u8"<li class=\"item\"><a href=\"/a.html\"><img src=\"a.jpg\"></a></li>\n"
                                         u8"<li class=\"item\"><a href=\"/b.html\"><img src=\"b.jpg\"><span class=\"s1\">乙</span>\n"
                                         u8"<li class=\"item\"><a href=\"/c.html\"><img src=\"c.jpg\"><span class=\"s1\">丙</span>\n"));
    std::vector<ListItem> expected{
        {"", "乙", "a.jpg", base + "/a.html"},
        {"", "丙", "c.jpg", base + "/c.html"},
    };
    EXPECT_EQ(loadFrom(page), expected);
}

TEST(ListPage, EmptyHrefStaysEmptyAndEveryOtherHrefIsPrefixed)
{
    // Prefixing is blind: an empty href stays empty, but an absolute one still gets the base put
    // in front.
    const std::string page = listOf(crlf(u8"<li class=\"item\"><a href=\"\"><img src=\"\"><span class=\"s1\"></span>\n"
                                         u8"<li class=\"item\"><a href=\"http://x.example/d.html\"><img src=\"p.jpg\"><span class=\"s1\">丁</span>\n"));
    std::vector<ListItem> expected{
        {"", "", "", ""},
        {"", "丁", "p.jpg", base + "http://x.example/d.html"},
    };
    EXPECT_EQ(loadFrom(page), expected);
}

TEST(ListPage, NoEntryGivesAnEmptyListNotThePreviousOne)
{
    // Text between the markers without any entry clears the list, unlike an empty fetch.
    EXPECT_TRUE(loadFrom(listOf(crlf(u8"<p>本页没有条目</p>\n"))).empty());
}

} // namespace
