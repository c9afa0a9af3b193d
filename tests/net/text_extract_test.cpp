/*
 * Table-driven checks for the text-extraction helpers: textBetween cutting out what lies between
 * two markers, textAfterColon reading a header value, the cookie-list lookups, dedupeList and
 * mergeCookies. Each table row carries a name that is streamed into the failure message, so a
 * failing row names itself.
 */
#include <gtest/gtest.h>

#include "net/text_extract.h"

namespace {

// One textBetween case; startPosition is where the search for the start marker begins, and the
// rows show that zero and negative values both behave like the beginning of the text.
struct BetweenCase {
    const char* name;
    std::string text;
    std::string start;
    std::string end;
    int startPosition;
    bool ignoreCase;
    std::string expected;
};

TEST(TextBetween, CutsOutTheStretchBetweenMarkers)
{
    // The rows pin down several rules. The end marker is only looked for after the start marker,
    // so "[a[b]" gives "a[b". An empty or missing marker yields an empty result. The "#引号" token
    // in a marker is expected to match a double quote in the text.
    const BetweenCase cases[] = {
        {"both in order", "<ul>items</ul>", "<ul>", "</ul>", 0, false, "items"},
        {"adjacent markers", "<ul></ul>", "<ul>", "</ul>", 0, false, ""},
        {"end only before start", "</ul><ul>x", "<ul>", "</ul>", 0, false, ""},
        {"start twice, end after the second", "[a[b]", "[", "]", 0, false, "a[b"},
        {"empty end marker", "abc", "a", "", 0, false, ""},
        {"empty start marker", "abc", "", "c", 0, false, ""},
        {"start missing", "abc", "x", "c", 0, false, ""},
        {"quote token", "href=\"/x/1.html\" t", "href=#引号", "#引号", 0, false, "/x/1.html"},
        {"case counts", "<UL>x</UL>", "<ul>", "</ul>", 0, false, ""},
        {"ignore case", "<UL>x</UL>", "<ul>", "</ul>", 0, true, "x"},
        {"start position", "(a)(b)", "(", ")", 2, false, "b"},
        {"start position below one", "(a)(b)", "(", ")", -3, false, "a"},
        {"double-byte markers", "简介：好片。", "简介：", "。", 0, false, "好片"},
    };
    for (const BetweenCase& c : cases)
        EXPECT_EQ(textBetween(c.text, c.start, c.end, c.startPosition, c.ignoreCase), c.expected) << c.name;
}

TEST(TextAfterColon, TakesTheTrimmedValue)
{
    // The value is split at the first colon only, so "a:80" survives whole, and surrounding spaces
    // are trimmed away.
    EXPECT_EQ(textAfterColon("no colon"), "");
    EXPECT_EQ(textAfterColon("Name:  value "), "value");
    EXPECT_EQ(textAfterColon("Host: a:80"), "a:80");
    EXPECT_EQ(textAfterColon("x:"), "");
}

TEST(CookieList, NamesAndLookups)
{
    EXPECT_EQ(cookieName(" sid = 1 "), "sid");
    EXPECT_EQ(cookieName("flag"), "flag");
    EXPECT_EQ(cookieName("a=b=c"), "a");

    const std::vector<std::string> list = {"a=1", "B=2", "a=1"};
    EXPECT_TRUE(hasCookieNamed(list, "B"));
    EXPECT_FALSE(hasCookieNamed(list, "b"));
    EXPECT_FALSE(hasCookieNamed({}, "a"));
    // indexOfText is one-based, answers the first of equal entries and compares case-sensitively,
    // with -1 for absence.
    EXPECT_EQ(indexOfText(list, "a=1"), 1);
    EXPECT_EQ(indexOfText(list, "B=2"), 2);
    EXPECT_EQ(indexOfText(list, "b=2"), -1);
}

TEST(DedupeList, KeepsFirstOfEachPiece)
{
    EXPECT_EQ(dedupeList("x; y; x", "; "), "x; y");
    EXPECT_EQ(dedupeList("a;a;a", ";"), "a");
    // Inner empty pieces survive, while a trailing separator leaves no empty last piece.
    EXPECT_EQ(dedupeList("a;;b;", ";"), "a;;b");
    EXPECT_EQ(dedupeList("", ";"), "");
}

TEST(MergeCookies, NewValuesWinAndDeletedOnesGo)
{
    // Rows read as name, stored cookies, returned cookies and expected result. Returned cookies
    // come first, and a stored cookie follows only when its name is not returned. A value of
    // "deleted" removes the name, only the first stored cookie of a name is kept, and the result
    // is joined with "; ".
    const std::tuple<const char*, std::string, std::string, std::string> cases[] = {
        {"new value wins", "a=1; b=2", "a=3", "a=3; b=2"},
        {"deleted goes", "a=1; b=2", "a=deleted", "b=2"},
        {"empty returned", "a = 1;b=2", "", "a=1; b=2"},
        {"all deleted", "a=deleted", "b=deleted", ""},
        {"first old of a name", "a=1; a=2", "", "a=1"},
        {"full-width spaces removed", "a=1;　b=2", "c=3", "c=3; a=1; b=2"},
        {"same value twice", "", "a=1; a=1", "a=1"},
        {"nothing at all", "", "", ""},
    };
    for (const auto& [name, cookies, returned, expected] : cases) {
        std::string inOut = cookies;
        std::string returnedInOut = returned;
        EXPECT_EQ(mergeCookies(inOut, returnedInOut), expected) << name;
        EXPECT_EQ(inOut, expected) << name;
        // mergeCookies also writes the result back into its first argument and strips plain spaces
        // from the returned cookies it was given.
        EXPECT_EQ(returnedInOut.find(' '), std::string::npos) << name;
    }
}

} // namespace
