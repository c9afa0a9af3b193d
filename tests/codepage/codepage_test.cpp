/*
 * Tests the codepage functions shaped like MultiByteToWideChar and WideCharToMultiByte for code
 * pages 936, 65001 and 0, and convertText. convertText must append exactly what the two calls in
 * sequence would write. The helpers use the two-call pattern: they size with a null buffer first,
 * then convert into a buffer of that size. Ill-formed input is replaced rather than refused, and
 * unknown code pages, short buffers and null input return 0 or false.
 */
#include <gtest/gtest.h>

#include "platform/codepage/codepage.h"

namespace {

using codepage::multiByteToWideChar;
using codepage::wideCharToMultiByte;

std::u16string toUnits(unsigned codePage, const std::string& text)
{
    int needed = multiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(needed), u'\0');
    // The second call's count must equal the sized one, so sizing and converting agree on every
    // input.
    int written = multiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), needed);
    EXPECT_EQ(written, needed);
    return wide;
}

std::string fromUnits(unsigned codePage, const std::u16string& wide)
{
    int needed = wideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
    std::string text(static_cast<std::size_t>(needed), '\0');
    int written = wideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), needed);
    EXPECT_EQ(written, needed);
    return text;
}

// With length -1 the input is read up to its zero byte and the count includes the terminator. "a中"
// gives 1+1+1 = 3 units, and back again 1+3+1 = 5 UTF-8 bytes or 1+2+1 = 4 GBK bytes.
TEST(Codepage, MeasuresWithTerminatorForLengthMinusOne)
{
    EXPECT_EQ(multiByteToWideChar(65001, 0, reinterpret_cast<const char*>(u8"a中"), -1, nullptr, 0), 3);
    EXPECT_EQ(multiByteToWideChar(936, 0, "a中", -1, nullptr, 0), 3);
    EXPECT_EQ(multiByteToWideChar(0, 0, "a中", -1, nullptr, 0), 3);
    EXPECT_EQ(wideCharToMultiByte(65001, 0, u"a中", -1, nullptr, 0), 5);
    EXPECT_EQ(wideCharToMultiByte(936, 0, u"a中", -1, nullptr, 0), 4);
    char16_t wide[3] = {};
    EXPECT_EQ(multiByteToWideChar(936, 0, "a中", -1, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"a中\0", 3));
}

// Zero means failure: two units cannot hold "abc" plus its terminator, 1252 and 437 are not
// handled, and null input with length -1 is refused.
TEST(Codepage, RefusesTooSmallOutputAndUnknownPages)
{
    char16_t wide[2] = {};
    EXPECT_EQ(multiByteToWideChar(936, 0, "abc", -1, wide, 2), 0);
    char text[2] = {};
    EXPECT_EQ(wideCharToMultiByte(65001, 0, u"中", -1, text, 2), 0);
    EXPECT_EQ(multiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 0);
    EXPECT_EQ(wideCharToMultiByte(437, 0, u"abc", -1, nullptr, 0), 0);
    EXPECT_EQ(multiByteToWideChar(936, 0, nullptr, -1, nullptr, 0), 0);
}

TEST(Codepage, IllFormedUtf8BecomesReplacementAndGoesOn)
{
    // A valid prefix cut short becomes one U+FFFD. A byte that can neither start nor continue a
    // sequence becomes a U+FFFD of its own. Either way, decoding goes on with the next byte.
    const std::pair<std::string, std::u16string> cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                    // overlong: C0 never starts a sequence
        {"\xE4\xB8" "a", u"\uFFFDa"},                     // cut short: one replacement
        {"\xE4\xB8", u"\uFFFD"},                          // cut short at the very end
        {"\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},        // an encoded surrogate
        {"\xF0\x9F\x98" "x", u"\uFFFDx"},
        {"\x80\x80\xE4\xB8\xAD", u"\uFFFD\uFFFD中"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(toUnits(65001, text), expected) << text;
}

TEST(Codepage, GbkDecoding)
{
    EXPECT_EQ(toUnits(936, "中文"), u"中文");
    EXPECT_EQ(toUnits(936, "\x80"), u"\u20AC");        // code page 936 has the euro sign at 0x80
    EXPECT_EQ(toUnits(936, "a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(toUnits(936, "\x81 x"), u"\uFFFD x");     // a lead byte without a trail byte
}

TEST(Codepage, CharacterGbkLacksIsReplacedAlone)
{
    const std::pair<std::u16string, std::string> cases[] = {
        {u"a한b", "a?b"},
        {u"x\U0001F600y", "x?y"},                      // a surrogate pair is one character
        {u"x\xD800y", "x?y"},                          // a lone surrogate
        {u"x\xDC00", "x?"},
        {u"é中", "\xA8\xA6中"},                        // GBK has é
        {u"a\uFB01b", "afib"},                        // a close substitute for the ligature
    };
    for (const auto& [wide, expected] : cases)
        EXPECT_EQ(fromUnits(936, wide), expected);
}

TEST(Codepage, LoneSurrogateToUtf8IsReplaced)
{
    EXPECT_EQ(fromUnits(65001, u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(fromUnits(65001, u"\U0001F600"), "\xF0\x9F\x98\x80");
}

// What the two calls make of text, one after the other, through UTF-16.
std::string throughUnits(unsigned from, unsigned to, const std::string& text)
{
    if (text.empty())
        return {};
    return fromUnits(to, toUnits(from, text));
}

std::string converted(unsigned from, unsigned to, const std::string& text)
{
    std::string out;
    EXPECT_TRUE(codepage::convertText(from, to, text.data(), text.size(), out));
    return out;
}

TEST(Codepage, ConvertTextWritesWhatTheTwoCallsWrite)
{
    const std::string texts[] = {
        "",
        "plain ASCII",
        "中文 and GBK",                                         // GBK bytes
        reinterpret_cast<const char*>(u8"中文 and UTF-8"),
        std::string("a\0b\0", 4),                              // zero bytes are characters here
        "\x80\x81 \xFF\xFE\x81",                               // euro, lone lead bytes, bytes no code page has
        "\xEF\xBB\xBF\xF0\x9F\x98\x80\xF4\x90\x80\x80\xED\xA0\x80",   // BOM, 4 bytes, beyond U+10FFFF, surrogate
        "\xED\x95\x9C\xEF\xAC\x81\xC3\xA9\xE2\x82\xAC" + std::string(40, '-') + "\xE4\xB8",
    };
    // Every ordered pair of pages is tried, a page to itself included. So convertText may not pass
    // bytes through untouched when from equals to, since the two calls would replace bad bytes.
    const unsigned pages[] = {codepage::CP_GBK, codepage::CP_UTF8, codepage::CP_ACP};
    for (const std::string& text : texts)
        for (unsigned from : pages)
            for (unsigned to : pages)
                EXPECT_EQ(converted(from, to, text), throughUnits(from, to, text)) << from << " to " << to << ": " << text;
}

TEST(Codepage, ConvertTextWritesWhatTheTwoCallsWriteForEveryGbkPair)
{
    // Every lead byte 0x80 to 0xFF followed by every trail byte: 128 × 256 = 32768 pairs in one
    // input, each followed by a newline.
    std::string pairs;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0x00; trail <= 0xFF; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += '\n';
        }
    for (unsigned to : {codepage::CP_GBK, codepage::CP_UTF8})
        EXPECT_TRUE(converted(codepage::CP_GBK, to, pairs) == throughUnits(codepage::CP_GBK, to, pairs)) << to;
}

// Output is appended to out. Zero input bytes succeed even with a null pointer. A null pointer
// with a nonzero length fails, as does an unknown page on either side, and none of the failures
// touch out.
TEST(Codepage, ConvertTextAppendsAndRefusesUnknownPages)
{
    std::string out = "kept";
    EXPECT_TRUE(codepage::convertText(codepage::CP_UTF8, codepage::CP_GBK, "\xE4\xB8\xAD", 3, out));
    EXPECT_EQ(out, "kept中");
    EXPECT_TRUE(codepage::convertText(codepage::CP_GBK, codepage::CP_UTF8, nullptr, 0, out));
    EXPECT_EQ(out, "kept中");
    EXPECT_FALSE(codepage::convertText(codepage::CP_GBK, codepage::CP_UTF8, nullptr, 2, out));
    EXPECT_FALSE(codepage::convertText(1252, codepage::CP_UTF8, "abc", 3, out));
    EXPECT_FALSE(codepage::convertText(codepage::CP_UTF8, 437, "abc", 3, out));
    EXPECT_EQ(out, "kept中");
}

} // namespace
