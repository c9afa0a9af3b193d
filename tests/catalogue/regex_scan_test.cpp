/*
 * Checks findAllMatches and groupText, the regex scan the scrapers use. The cases pin down engine
 * behaviour the page patterns rely on: dot and negated classes cross line breaks, matching is
 * byte-wise and case-sensitive, alternation takes the first alternative, and matches do not
 * overlap. An engine that gives up keeps earlier matches, and an invalid pattern yields none. A
 * limit caps the count, and the guard, fed a chain of literal alternatives, must never change the
 * result.
 */
#include <gtest/gtest.h>

#include "catalogue/regex_scan.h"

namespace {

using Groups = std::vector<std::vector<std::string>>;

// Runs the pattern with no literal chain and copies each match's groups, whole match first.
Groups groupsOf(const std::string& pattern, const std::string& text)
{
    Groups groups;
    for (const RegexMatch& match : findAllMatches(ScanPattern{pattern, {}}, text))
        groups.emplace_back(match.groups.begin(), match.groups.end());
    return groups;
}

TEST(RegexScan, EngineProperties)
{
    struct Case {
        const char* what;
        std::string pattern;
        std::string text;
        Groups groups;
    } cases[] = {
        {"dot matches LF and CR", "a.b", "a\nb a\rb", {{"a\nb"}, {"a\rb"}}},
        {"lazy dot crosses lines", "<(.*?)>", "<x\r\ny><z>", {{"<x\r\ny>", "x\r\ny"}, {"<z>", "z"}}},
        {"escaped CR is one CR byte", "x\\r", "x\nx\r", {{"x\r"}}},
        {"case-sensitive", "abc", "ABC abc", {{"abc"}}},
        {"groups numbered by opening parenthesis", "((a)(b))", "ab", {{"ab", "ab", "a", "b"}}},
        {"group not taking part is empty", "(x)|(y)", "y", {{"y", "", "y"}}},
        {"first alternative wins, not the longest", "(a|ab)", "ab", {{"a", "a"}}},
        {"non-capturing group", "(?:a|b)(c)", "bc", {{"bc", "c"}}},
        {"next search starts where the last ended", "aba", "ababa", {{"aba"}}},
        {"no match, no entries", "q", "abc", {}},
        {"negated class crosses lines", "\"([^\"]*)\"", "\"a\nb\"", {{"\"a\nb\"", "a\nb"}}},
        {"double-byte characters match as bytes", "简介：(.)", "简介：a", {{"简介：a", "a"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupsOf(c.pattern, c.text), c.groups) << c.what;
}

TEST(RegexScan, GroupTextOfMissingGroupIsEmpty)
{
    // groupText past the last group gives an empty string.
    RegexMatch match{{"ab", "a"}};
    EXPECT_EQ(groupText(match, 1), "a");
    EXPECT_EQ(groupText(match, 2), "");
}

TEST(RegexScan, EngineGivingUpKeepsTheMatchesFoundSoFar)
{
    // "(a*)*b" makes the engine give up on a long run of "a" without "b".
    const std::string text = "xbxb" + std::string(5000, 'a');
    // Each "xb" match carries an empty group 1, since that alternative took no part.
    Groups groups = groupsOf("xb|(a*)*b", text);
    EXPECT_EQ(groups, (Groups{{"xb", ""}, {"xb", ""}}));
}

TEST(RegexScan, InvalidPatternGivesNoMatches)
{
    EXPECT_TRUE(groupsOf("(unclosed", "(unclosed").empty());
}

TEST(RegexScan, LimitStopsAfterThatManyMatches)
{
    ScanPattern pattern{"a", {{"a"}}};
    // The limit caps the result whether the guard is on or off.
    EXPECT_EQ(findAllMatches(pattern, "aaaa", ScanGuard::on, 1).size(), 1u);
    EXPECT_EQ(findAllMatches(pattern, "aaaa", ScanGuard::off, 3).size(), 3u);
}

TEST(RegexScan, GuardStopsOnlyWhenTheChainCannotOccur)
{
    // A chain with an alternation: the guard must accept whichever alternative comes first.
    ScanPattern pattern{"(?:ab|c).*?d(.*?)(?:e|fg)", {{"ab", "c"}, {"d"}, {"e", "fg"}}};
    const std::string texts[] = {"cdxfg abdye", "ab c d fg", "abd", "dfg", "cdd", "xxcyydzzfgcde", ""};
    for (const std::string& text : texts) {
        std::vector<RegexMatch> guarded = findAllMatches(pattern, text, ScanGuard::on);
        std::vector<RegexMatch> unguarded = findAllMatches(pattern, text, ScanGuard::off);
        ASSERT_EQ(guarded.size(), unguarded.size()) << text;
        for (std::size_t k = 0; k < guarded.size(); ++k)
            EXPECT_EQ(guarded[k].groups, unguarded[k].groups) << text;
    }
    // Both chains in this text match, so the guard must not stop after the first.
    EXPECT_EQ(findAllMatches(pattern, "cdxfg abdye", ScanGuard::on).size(), 2u);
}

} // namespace
