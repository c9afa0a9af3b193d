// The literal-chain guard, and matches read off the literals, must never change a result: guarded
// and unguarded scans are compared on random texts built from each pattern's own literals, on the
// fixture pages, and on generated pages.

#include <random>

#include <gtest/gtest.h>

#include "catalogue/detail_page.h"
#include "catalogue/list_page.h"
#include "catalogue/scraper_patterns.h"
#include "catalogue/search_page.h"
#include "catalogue_fixtures.h"
#include "generated_pages.h"
#include "net/charset.h"

namespace {

using PatternOf = const ScanPattern& (*)();

const PatternOf guardedPatterns[] = {listEntryPattern,   searchMainPattern, searchFallbackPattern, detailHeadPattern,
                                     detailFilmPattern, detailSeriesPattern, detailVarietyPattern};

// Guarded scans, and scans that read every match they can off the literals, give exactly the
// engine's matches.
void expectSameScans(const ScanPattern& pattern, const std::string& text)
{
    std::vector<RegexMatch> unguarded = findAllMatches(pattern, text, ScanGuard::off);
    for (ScanGuard guard : {ScanGuard::on, ScanGuard::literalsFirst}) {
        std::vector<RegexMatch> guarded = findAllMatches(pattern, text, guard);
        ASSERT_EQ(guarded.size(), unguarded.size()) << pattern.text << "\n--- in ---\n" << text;
        for (std::size_t k = 0; k < guarded.size(); ++k)
            ASSERT_EQ(guarded[k].groups, unguarded[k].groups) << pattern.text << "\n--- in ---\n" << text;
    }
}

// The literal pieces of a pattern's own text, in order: what lies between ".*?", parentheses
// and bars. They are taken from the pattern, not from its chain, so a chain that leaves out or
// adds a literal shows up as a difference.
std::vector<std::string> piecesOf(const std::string& pattern)
{
    std::vector<std::string> pieces(1);
    for (std::size_t at = 0; at < pattern.size();) {
        std::size_t skip = pattern.compare(at, 3, ".*?") == 0 ? 3
                           : pattern.compare(at, 3, "(?:") == 0 ? 3
                           : std::string("()|").find(pattern[at]) != std::string::npos ? 1
                                                                                      : 0;
        if (skip == 0) {
            pieces.back() += pattern[at++];
            continue;
        }
        if (!pieces.back().empty())
            pieces.emplace_back();
        at += skip;
    }
    if (pieces.back().empty())
        pieces.pop_back();
    return pieces;
}

// Random texts that walk the pattern's pieces in order a few times, often leaving one out, with
// noise between: bytes that end or open values, and halves of every piece.
std::string randomText(const ScanPattern& pattern, std::mt19937& random)
{
    const std::vector<std::string> pieces = piecesOf(pattern.text);
    std::vector<std::string> noise{"x", "\r", "\n", "\"", "'", "<", ">", " "};
    for (const std::string& piece : pieces) {
        noise.push_back(piece.substr(0, piece.size() / 2));
        noise.push_back(piece.substr(piece.size() / 2));
    }
    auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
    auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    std::string text;
    for (std::size_t walk = below(4); walk > 0; --walk) {
        for (const std::string& piece : pieces) {
            if (chance(30))
                text += noise[below(noise.size())];
            if (chance(80))
                text += piece;
        }
    }
    return text;
}

TEST(ScanGuard, RandomTextsOfEachPatternsLiteralsScanAlike)
{
    std::mt19937 random(20261212);
    for (PatternOf patternOf : guardedPatterns) {
        const ScanPattern& pattern = patternOf();
        int withMatches = 0;
        for (int n = 0; n < 3000; ++n) {
            const std::string text = randomText(pattern, random);
            expectSameScans(pattern, text);
            if (!findAllMatches(pattern, text, ScanGuard::off).empty())
                ++withMatches;
        }
        // The texts must exercise both outcomes, or the comparison proves little.
        EXPECT_GT(withMatches, 100) << pattern.text;
        EXPECT_LT(withMatches, 2700) << pattern.text;
    }
}

struct ParsedPage {
    std::vector<ListItem> list;
    int searchCount = 0;
    std::vector<ListItem> search;
    std::vector<TitleDetail> details;
};

ParsedPage parseEverything(const std::string& text, ScanGuard guard)
{
    ParsedPage parsed;
    parsed.list = parseListPage(text, guard);
    parsed.searchCount = parseSearchPage(text, parsed.search, guard);
    for (const std::string category : {"dianying", "dianshi", "zongyi"}) {
        TitleDetail detail;
        applyDetailPage(category, text, detail, guard);
        parsed.details.push_back(detail);
    }
    return parsed;
}

void expectSameParses(const std::string& text, const std::string& name)
{
    ParsedPage unguarded = parseEverything(text, ScanGuard::off);
    for (ScanGuard guard : {ScanGuard::on, ScanGuard::literalsFirst}) {
        ParsedPage guarded = parseEverything(text, guard);
        EXPECT_EQ(guarded.list, unguarded.list) << name;
        EXPECT_EQ(guarded.searchCount, unguarded.searchCount) << name;
        EXPECT_EQ(guarded.search, unguarded.search) << name;
        EXPECT_EQ(guarded.details, unguarded.details) << name;
    }
    for (PatternOf patternOf : guardedPatterns)
        expectSameScans(patternOf(), text);
}

TEST(ScanGuard, FixturePagesParseAlike)
{
    using namespace fixtures;
    const std::pair<std::string, std::string> pages[] = {
        {"list", listPage()},
        {"film", detailPage(detailHead(), filmSources())},
        {"series", detailPage(detailHead(), seriesEpisodes())},
        {"variety", detailPage(detailHead(), varietyEpisodes())},
        {"all lists", detailPage(detailHead() + detailHead(), filmSources() + varietyEpisodes() + seriesEpisodes())},
        {"search", searchMainPage()},
        {"fallback", searchFallbackPage()},
    };
    for (const auto& [name, page] : pages) {
        const std::string text = utf8ToGbk(page);
        ASSERT_FALSE(text.empty()) << name;
        expectSameParses(text, name);
        std::string lfOnly = text;
        std::erase(lfOnly, '\r');
        expectSameParses(lfOnly, name + " with LF only");
    }
}

TEST(ScanGuard, GeneratedPagesParseAlike)
{
    using namespace generated;
    const std::pair<std::string, std::string> pages[] = {
        {"list", listPage("\r\n", 20000)},
        {"list with LF only", listPage("\n", 20000)},
        {"film", detailPage(DetailKind::film, 20000)},
        {"series", detailPage(DetailKind::series, 20000)},
        {"variety", detailPage(DetailKind::variety, 20000)},
        {"search", searchPage(20000)},
        {"hostile search", hostileSearchPage(8000)},
        {"hostile search after complete entries", hostileSearchPage(8000, 3)},
        // The one match then runs from the first entry's start to the last entry's alt attribute.
        {"hostile search completed at its end", hostileSearchPage(8000) + searchEntry(999, true)},
    };
    for (const auto& [name, page] : pages)
        expectSameParses(page, name);
}

TEST(ScanGuard, GeneratedPagesYieldTheirEntries)
{
    using namespace generated;
    EXPECT_EQ(parseListPage(listPage()).size(), 30u);
    EXPECT_TRUE(parseListPage(listPage("\n")).empty());
    std::vector<ListItem> results;
    EXPECT_EQ(parseSearchPage(searchPage(), results), 20);
    EXPECT_EQ(parseSearchPage(hostileSearchPage(111 * 1024), results), 0);
    EXPECT_EQ(parseSearchPage(hostileSearchPage(111 * 1024, 5), results), 5);
    // An entry that completes at the end of a large page joins the first entry's fields to its title.
    ASSERT_EQ(parseSearchPage(hostileSearchPage(1700 * 1024) + searchEntry(999, true), results), 1);
    EXPECT_EQ(results[0], (ListItem{"dianying", "结果999", "http://p.example/s0.jpg", "http://www.example/m/0.html"}));
    TitleDetail detail;
    ASSERT_TRUE(applyDetailPage("dianying", detailPage(DetailKind::film), detail));
    EXPECT_EQ(detail.sources.size(), 4u);
    ASSERT_TRUE(applyDetailPage("dianshi", detailPage(DetailKind::series), detail));
    EXPECT_EQ(detail.sources[0].episodes.size(), 60u);
    ASSERT_TRUE(applyDetailPage("zongyi", detailPage(DetailKind::variety), detail));
    EXPECT_EQ(detail.sources[0].episodes.size(), 60u);
}

} // namespace
