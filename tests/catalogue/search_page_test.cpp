/*
 * Checks searchTitles against a FakeWeb that serves a chosen body at the search address. The cases
 * cover the main and fallback layouts, pages with neither layout, empty or unreachable answers,
 * and how the keyword is written into the request path. Each search starts over a list holding one
 * stale record. That lets a test tell whether the call replaced the list, emptied it or left it
 * alone.
 */
#include <gtest/gtest.h>

#include "catalogue/search_page.h"
#include "catalogue_fixtures.h"
#include "endpoints.h"
#include "support/fake_web.h"

namespace {

using fixtures::crlf;

std::vector<ListItem> previousResults() { return {ListItem{"dianshi", "旧的", "http://old/p.jpg", "http://old/d.html"}}; }

struct Outcome {
    int result;
    std::vector<ListItem> results;
};

// The body is served at the search address followed by encoded, which must be what searchTitles
// builds from keyword. The FakeWeb lives only for this one call.
Outcome searchFor(const std::string& keyword, const std::string& body, const std::string& encoded)
{
    FakeWeb web;
    web.serve(catalogueSearchUrl + encoded, body);
    Outcome outcome{0, previousResults()};
    outcome.result = searchTitles(keyword, outcome.results);
    return outcome;
}

// The main layout gives each result's category and fields as found, and counts them; the fallback
// layout is read only in its stretch, gives no category and counts zero.
TEST(SearchPage, EachLayoutGivesItsRecordsAsFound)
{
    // In the fallback case two records come back, the second all empty, yet the result is 0, so
    // the returned count and the list size need not agree.
    const struct {
        const char* layout;
        std::string keyword;
        std::string page;
        std::string encoded;
        int result;
        std::vector<ListItem> expected;
    } cases[] = {
        {"main", "霸王", fixtures::searchMainPage(), "%E9%9C%B8%E7%8E%8B", 2,
         {{"dianying", "霸王别姬", "http://p.example/s1.jpg", "http://www.example/m/abc.html"},
          {"zongyi", "快乐大本营", "http://p.example/s2.jpg", "/va/xyz.html"}}},
        {"fallback", "a", fixtures::searchFallbackPage(), "%61", 0,
         {{"", "琅琊榜", "http://p.example/f1.jpg", "http://www.example/tv/1.html"}, {"", "", "", ""}}},
    };
    for (const auto& c : cases) {
        const Outcome outcome = searchFor(c.keyword, c.page, c.encoded);
        EXPECT_EQ(outcome.result, c.result) << c.layout;
        EXPECT_EQ(outcome.results, c.expected) << c.layout;
    }
}

// Unlike an empty answer, a page that has text but neither layout clears the stale record and
// counts zero.
TEST(SearchPage, PageWithNeitherLayoutEmptiesTheResults)
{
    const std::string pages[] = {
        crlf(u8"<html><body>没有结果</body></html>\n"),
        // The fallback entries lie outside its stretch (no end marker after the start marker).
        crlf(u8"分页<div class=\"b-sfigure-list js-sfigure-ul g-clear\"><a href='/a' data-src='b' title='c'></a>\n"),
    };
    for (const std::string& page : pages) {
        Outcome outcome = searchFor("x", page, "%78");
        EXPECT_EQ(outcome.result, 0);
        EXPECT_TRUE(outcome.results.empty());
    }
}

TEST(SearchPage, EmptyPageTextReturnsMinusOneAndKeepsTheResults)
{
    // An empty body and an unreachable server both return -1 and leave the list exactly as it was
    // before the call.
    Outcome outcome = searchFor("x", "", "%78");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.results, previousResults());

    FakeWeb web;
    web.setUnreachable(true);
    std::vector<ListItem> results = previousResults();
    EXPECT_EQ(searchTitles("x", results), -1);
    EXPECT_EQ(results, previousResults());
}

TEST(SearchPage, EveryByteOfTheKeywordIsPercentEncoded)
{
    struct Case {
        std::string keyword;
        std::string query;
    } cases[] = {
        {"", ""},
        {"a", "%61"},
        {"中", "%E4%B8%AD"},
        {"A b-1.~/", "%41%20%62%2D%31%2E%7E%2F"},
    };
    // A fresh FakeWeb for each case keeps requests() to this search's single request. Even
    // letters, digits, '-', '.' and '~' are percent-encoded, and an empty keyword gives an empty
    // query after "kw=".
    for (const Case& c : cases) {
        FakeWeb web;
        std::vector<ListItem> results;
        searchTitles(c.keyword, results);
        ASSERT_EQ(web.requests().size(), 1u);
        EXPECT_EQ(web.requests()[0].path, "/index.php?kw=" + c.query) << c.keyword;
        EXPECT_EQ(web.requestedKeys()[0], FakeWeb::keyOf(catalogueSearchUrl + c.query));
    }
}

} // namespace
