/*
 * Pins down the byte-level text helpers: one-based findText that treats double-byte characters as
 * units, ASCII-only lowercasing, trimming of plain and full-width spaces, splitting, replacing,
 * and conversion between text and int. Many rows use double-byte characters or raw lead and trail
 * bytes, so that a match or a letter is only recognised on a character boundary.
 */
#include <gtest/gtest.h>

#include "net/text.h"

namespace {

// One findText case; start and expected are one-based byte positions, and expected is -1 when
// nothing is found.
struct FindCase {
    const char* name;
    std::string text;
    std::string needle;
    int start;
    bool ignoreCase;
    int expected;
};

TEST(FindText, PositionsAreOneBasedAndStepOverDoubleByteCharacters)
{
    // Starts below one count as one, and starts past the end find nothing. A start that lands on
    // the second byte of a character moves to the next character, so in "中中中中" start 4 answers 5.
    const FindCase cases[] = {
        {"first byte", "abc", "a", 1, false, 1},
        {"later", "abcabc", "bc", 1, false, 2},
        {"from start", "abcabc", "bc", 3, false, 5},
        {"start below one", "abc", "a", -5, false, 1},
        {"start past end", "abc", "a", 9, false, -1},
        {"missing", "abc", "x", 1, false, -1},
        {"empty needle", "abc", "", 1, false, -1},
        {"empty text", "", "a", 1, false, -1},
        {"case differs", "ABC", "b", 1, false, -1},
        {"ignore case", "ABC", "b", 1, true, 2},
        {"counts bytes of double-byte characters", "中文abc", "a", 1, false, 5},
        // D6 D0 CE C4: the pair D0 CE straddles two characters and is no match.
        {"no match on a second byte", "中文", "\xD0\xCE", 1, false, -1},
        {"whole character matches", "中文", "文", 1, false, 3},
        // "A" (0x41) is the second byte of the GBK character 81 41; it is not an ASCII letter.
        {"trail byte is not a letter", "\x81\x41" "a", "A", 1, true, 3},
        {"start on a second byte moves on", "中a中", "中", 2, false, 4},
        // Straddling pairs inside a long run of double-byte characters, then a real match.
        {"straddles in a run", "中中中中x", "\xD0\xD6", 1, false, -1},
        {"real match after straddles", "中中中\xD0\xD6", "\xD0\xD6", 1, false, 7},
        {"trail byte below 0x81", "\x81\x41\x41\x41", "\x41\x41", 1, false, 3},
        {"start inside a run", "中中中中", "中", 4, false, 5},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(findText(c.text, c.needle, c.start, c.ignoreCase), c.expected) << c.name;
}

TEST(LowerAscii, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(lowerAscii("AbC-Z9"), "abc-z9");
    EXPECT_EQ(lowerAscii("中X"), "中x");
    // The second byte of a double-byte character is left alone even when it equals an ASCII
    // capital.
    EXPECT_EQ(lowerAscii("\x81\x41X"), "\x81\x41x");
}

TEST(TrimText, RemovesSpacesAndFullWidthSpacesOnly)
{
    // Only the ASCII space and the full-width space are removed; tab, carriage return and line
    // feed stay, and a full-width space is only seen when it begins on a character boundary.
    const std::pair<std::string, std::string> cases[] = {
        {"  a b  ", "a b"},
        {"　a　", "a"},
        {" 　 x 　", "x"},
        {"\ta\r\n", "\ta\r\n"},
        {"   ", ""},
        {"", ""},
        {"啊　", "啊"},
        // B0 A1 A1 A1 is 啊 followed by a full-width space, not a space spanning two characters.
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(trimText(text), expected) << text;
}

TEST(SplitText, KeepsInnerEmptyPiecesButNoTrailingOne)
{
    using Pieces = std::vector<std::string>;
    // Rows are text, separator and expected pieces; a multi-byte separator such as "; " is matched
    // whole, and empty text gives no pieces at all.
    const std::tuple<std::string, std::string, Pieces> cases[] = {
        {"a;b;c", ";", {"a", "b", "c"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"a;b;", ";", {"a", "b"}},
        {";a", ";", {"", "a"}},
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {"x; y; x", "; ", {"x", "y", "x"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        {"中;文", ";", {"中", "文"}},
    };
    for (const auto& [text, separator, expected] : cases)
        EXPECT_EQ(splitText(text, separator), expected) << text;
}

TEST(ReplaceAll, ReplacesEveryOccurrence)
{
    EXPECT_EQ(replaceAll("a-b-c", "-", "+"), "a+b+c");
    // Replacement goes left to right without overlap, so "aaa" with "aa" leaves "ba"; an empty
    // needle changes nothing and the optional fourth argument matches case-insensitively.
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(replaceAll("set-cookie: SET-COOKIE:", "Set-Cookie", "Set-Cookie", true),
              "Set-Cookie: Set-Cookie:");
    EXPECT_EQ(replaceAll("中文", "\xD0\xCE", "x"), "中文");
}

TEST(TextToInt, ReadsLeadingNumber)
{
    // Leading plain and full-width spaces are skipped, and full-width digits and signs count like
    // ASCII ones. Reading stops at the first other character, text with no digits gives 0, and
    // values outside int are clamped to its limits.
    const std::pair<std::string, int> cases[] = {
        {"42", 42},       {"  -17x", -17}, {"+5", 5},     {"abc", 0},          {"", 0},
        {"-", 0},         {"05", 5},       {"１２３", 123}, {"－４", -4},         {"＋７", 7},
        {"　 9", 9},      {"3.9", 3},      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(textToInt(text), expected) << text;
}

TEST(IntToText, PlainDecimal)
{
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(-12), "-12");
    EXPECT_EQ(intToText(2147483647), "2147483647");
}

} // namespace
