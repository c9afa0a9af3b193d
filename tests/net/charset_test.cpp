#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <cstdio>
#include <random>

#include "net/charset.h"

namespace {

// The two halves through UTF-16 that the one-pass conversions must agree with, byte for byte.
std::string utf8ToGbkThroughWide(const std::string& text) { return fromWide(toWide(text, 65001), 936); }
std::string gbkToUtf8ThroughWide(const std::string& text) { return fromWide(toWide(text, 936), 65001); }

std::string utf8Of(char32_t code)
{
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Surrogates too: encoded like this they are ill-formed, which is what some cases want.
        bytes += static_cast<char>(0xE0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | code >> 18);
        bytes += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

std::string hex(const std::string& bytes)
{
    std::string text;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", byte);
        text += digits;
    }
    return text;
}

TEST(UrlEncode, EncodesBytesAsUpperCaseEscapes)
{
    const std::tuple<std::string, bool, bool, std::string> cases[] = {
        {"", false, false, ""},
        {"", true, true, ""},
        {"aZ09-.", true, false, "aZ09-."},
        {" /_~*+", true, false, "%20%2F%5F%7E%2A%2B"},
        {"a.", false, false, "%61%2E"},
        {"中", false, true, "%E4%B8%AD"},
        {"中", true, true, "%E4%B8%AD"},
        {"中", false, false, "%D6%D0"},
        {"\n", true, false, "%0A"},
        {"a b中", true, true, "a%20b%E4%B8%AD"},
    };
    for (const auto& [text, keep, toUtf8, expected] : cases)
        EXPECT_EQ(urlEncode(text, keep, toUtf8), expected) << text << " keep=" << keep << " utf8=" << toUtf8;
}

TEST(Charset, GbkAndUtf8RoundTrip)
{
    const std::string text = "影片：霸王别姬 (1993) 评分9.6　完结";
    const std::string utf8 = gbkToUtf8(text);
    EXPECT_EQ(utf8, std::string(reinterpret_cast<const char*>(u8"影片：霸王别姬 (1993) 评分9.6　完结")));
    EXPECT_EQ(utf8ToGbk(utf8), text);
}

TEST(Charset, CharacterGbkLacksIsReplacedAlone)
{
    // A Hangul syllable and an emoji have no GBK form; everything around them must survive.
    const std::string page = reinterpret_cast<const char*>(u8"<p>电影한国</p><b>😀好</b>");
    const std::string converted = utf8ToGbk(page);
    EXPECT_EQ(converted, "<p>电影?国</p><b>?好</b>");
}

TEST(Charset, InvalidUtf8ByteKeepsTheRest)
{
    const std::string page = std::string("<li>\xFF") + reinterpret_cast<const char*>(u8"第一集</li><li>第二集</li>");
    const std::string converted = utf8ToGbk(page);
    // U+FFFD has no GBK form, so the bad byte ends up as one "?".
    EXPECT_EQ(converted, "<li>?第一集</li><li>第二集</li>");
}

TEST(Charset, TruncatedSequenceAtTheEnd)
{
    std::string page = reinterpret_cast<const char*>(u8"好");
    page += "\xE4\xB8";
    EXPECT_EQ(utf8ToGbk(page), "好?");
}

TEST(Charset, EmptyInputs)
{
    EXPECT_TRUE(toWide("").empty());
    EXPECT_EQ(fromWide(Bytes()), "");
    EXPECT_EQ(gbkToUtf8(""), "");
    EXPECT_EQ(utf8ToGbk(""), "");
}

TEST(Charset, WideTextIsUtf16WithTerminator)
{
    const Bytes wide = toWide(reinterpret_cast<const char*>(u8"a中"));
    EXPECT_EQ(wide, (Bytes{'a', 0, 0x2D, 0x4E, 0, 0}));
    EXPECT_EQ(toWide("中", 936), wide.empty() ? Bytes() : (Bytes{0x2D, 0x4E, 0, 0}));
    EXPECT_EQ(fromWide(wide), "a中");
    EXPECT_EQ(fromWide(wide, 65001), std::string(reinterpret_cast<const char*>(u8"a中")));
    // Units after the first zero unit are not read.
    EXPECT_EQ(fromWide(Bytes{'x', 0, 0, 0, 'y', 0}), "x");
}

TEST(Charset, SizedForTheCodePageConvertedTo)
{
    // The euro sign is one byte (0x80) in code page 936 but three in UTF-8; a measure taken in
    // code page 936 would leave too little room.
    std::string euros(50, '\x80');
    std::string utf8;
    for (int index = 0; index < 50; ++index)
        utf8 += "\xE2\x82\xAC";
    EXPECT_EQ(gbkToUtf8(euros), utf8);
    EXPECT_EQ(utf8ToGbk(utf8), euros);
}

TEST(Charset, UnknownCodePageGivesEmptyText)
{
    EXPECT_TRUE(toWide("abc", 1252).empty());
    EXPECT_EQ(fromWide(toWide("abc"), 437), "");
}

} // namespace

namespace {

struct PageCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

// Where a page converted in one pass could part from the way through UTF-16: ill-formed sequences
// (each maximal ill-formed part is one U+FFFD, which GBK writes as "?"), characters that GBK lacks,
// four-byte sequences, a byte order mark, zero bytes, and the edges of the runs of ASCII that are
// copied as they are.
const PageCase pageCases[] = {
    {"ascii", "<li class=\"item\">", "<li class=\"item\">"},
    {"double-byte", reinterpret_cast<const char*>(u8"霸王别姬"), "霸王别姬"},
    {"byte order mark first", "\xEF\xBB\xBF<html>", "<html>"},
    {"byte order mark inside", "a\xEF\xBB\xBF" "b", "ab"},
    {"four bytes GBK lacks", "x\xF0\x9F\x98\x80y", "x?y"},
    {"four bytes, CJK extension B", "x\xF0\xA0\x80\x80y", "x?y"},
    {"four bytes cut short", "x\xF0\x9F\x98y", "x?y"},
    {"four bytes cut short at the end", "x\xF0\x9F", "x?"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
    {"lead byte F5", "\xF5\x80\x80\x80", "????"},
    {"old five-byte form", "\xF8\x88\x80\x80\x80z", "?????z"},
    {"encoded surrogate", "\xED\xA0\x80z", "???z"},
    {"overlong two bytes", "\xC0\xAF", "??"},
    {"overlong three bytes", "\xE0\x80\xAF", "???"},
    {"lone continuation bytes", "\x80\xBF\xE4\xB8\xAD", "??中"},
    {"stray FE and FF", "a\xFE\xFF" "b", "a??b"},
    {"three bytes cut short by ASCII", "\xE4\xB8<b>", "?<b>"},
    {"Hangul", reinterpret_cast<const char*>(u8"电影한国"), "电影?国"},
    {"U+FFFD itself", "a\xEF\xBF\xBD" "b", "a?b"},
    {"noncharacter U+FFFE", "a\xEF\xBF\xBE" "b", "a?b"},
    {"combining accent", "e\xCC\x81", "e?"},
    {"ligature substitute", "a\xEF\xAC\x81" "b", "afib"},
    {"no-break space substitute", "1\xC2\xA0" "2", "1 2"},
    {"zero-width space dropped", "a\xE2\x80\x8B" "b", "ab"},
    {"GBK's e acute", "caf\xC3\xA9", "caf\xA8\xA6"},
    {"GBK's euro sign", "\xE2\x82\xAC" "5", "\x80" "5"},
    {"GBK's quotes and Cyrillic", "\xE2\x80\x9C\xD0\x96\xE2\x80\x9D", "\xA1\xB0\xA7\xA8\xA1\xB1"},
    {"zero byte ends the text", std::string("ab\0\xE4\xB8\xAD", 5), "ab"},
    {"zero byte first", std::string("\0ab", 3), ""},
    {"long ASCII between", "\xE4\xB8\xAD" + std::string(40, 'a') + "\xFF" + std::string(40, 'b') + "\xE6\x96\x87",
     "中" + std::string(40, 'a') + "?" + std::string(40, 'b') + "文"},
    {"short ASCII between", "\xE4\xB8\xAD" + std::string(31, 'a') + "\xED\x95\x9C" + std::string(32, 'b') + "\x80",
     "中" + std::string(31, 'a') + "?" + std::string(32, 'b') + "?"},
    {"ill-formed at the very end", std::string(100, 'z') + "\xE4\xB8", std::string(100, 'z') + "?"},
};

void PrintTo(const PageCase& page, std::ostream* out) { *out << page.name; }

class Utf8ToGbkPage : public testing::TestWithParam<PageCase> {};

TEST_P(Utf8ToGbkPage, ConvertsAsTheWayThroughUtf16Does)
{
    const PageCase& page = GetParam();
    const std::string converted = utf8ToGbk(page.utf8);
    EXPECT_EQ(hex(converted), hex(page.gbk));
    EXPECT_EQ(hex(converted), hex(utf8ToGbkThroughWide(page.utf8)));
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToGbkPage, testing::ValuesIn(pageCases),
                         [](const testing::TestParamInfo<PageCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Pages made to reach every character and every ill-formed start: whatever the one pass does with
// them must be what the two halves do.
// Every code point, in four ranges so that each test stays short under the sanitizers.
struct CodeRange {
    const char* name;
    char32_t first;
    char32_t last;
};

void PrintTo(const CodeRange& range, std::ostream* out) { *out << range.name; }

class EveryCharacter : public ::testing::TestWithParam<CodeRange> {};

TEST_P(EveryCharacter, Utf8ToGbkAgreesWithTheWayThroughUtf16)
{
    std::string everyCode;
    std::string everyCodeApart;
    for (char32_t code = GetParam().first; code <= GetParam().last; ++code) {
        everyCode += utf8Of(code);
        everyCodeApart += utf8Of(code);
        // Runs of ASCII of each length around the point where they are copied rather than converted.
        everyCodeApart.append(code % 40, 'x');
    }
    EXPECT_TRUE(utf8ToGbk(everyCode) == utf8ToGbkThroughWide(everyCode));
    EXPECT_TRUE(utf8ToGbk(everyCodeApart) == utf8ToGbkThroughWide(everyCodeApart));
}

INSTANTIATE_TEST_SUITE_P(Charset, EveryCharacter,
                         ::testing::Values(CodeRange{"BasicPlane", 0x1, 0xFFFF},
                                           CodeRange{"Planes1To4", 0x10000, 0x4FFFF},
                                           CodeRange{"Planes5To8", 0x50000, 0x8FFFF},
                                           CodeRange{"Planes9To16", 0x90000, 0x10FFFF}),
                         [](const ::testing::TestParamInfo<CodeRange>& info) { return std::string(info.param.name); });

TEST(Charset, Utf8ToGbkAgreesWithTheWayThroughUtf16OnEverySequenceStart)
{
    // Every start of a sequence of up to four bytes at the bounds of the continuation bytes.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    std::string starts;
    // The second byte's bounds differ by lead byte (E0: A0..BF, ED: 80..9F, F0: 90..BF, F4: 80..8F);
    // each lies among the edges.
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned char second : edges)
            for (unsigned char third : edges)
                for (unsigned char fourth : edges) {
                    std::string piece{static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                                      static_cast<char>(fourth)};
                    if (piece.find('\0') != std::string::npos)
                        piece.resize(piece.find('\0'));
                    starts += piece + "|";
                }
    const std::string converted = utf8ToGbk(starts);
    EXPECT_TRUE(converted == utf8ToGbkThroughWide(starts));
    EXPECT_GT(converted.size(), starts.size() / 2);
}

// Random mixes of ASCII, whole characters, their parts and stray bytes.
TEST(Charset, OnePassAgreesWithTheWayThroughUtf16OnRandomText)
{
    std::mt19937 random(936);
    const std::string pieces[] = {"a", "<", " ", std::string(33, 'p'), "\xE4\xB8\xAD", "\xE4", "\xB8", "\xF0\x9F\x98\x80",
                                  "\xF0", "\x9F", "\xED\x95\x9C", "\xC3\xA9", "\xFF", "\x80", "\xD6\xD0", "\x81",
                                  "\xEF\xBB\xBF", "\xF4\x90\x80\x80", "\xE2\x82\xAC", "\xA1"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(hex(utf8ToGbk(text)), hex(utf8ToGbkThroughWide(text))) << hex(text);
        ASSERT_EQ(hex(gbkToUtf8(text)), hex(gbkToUtf8ThroughWide(text))) << hex(text);
    }
}

TEST(Charset, GbkToUtf8AgreesWithTheWayThroughUtf16OnEveryPair)
{
    // Every lead byte with every trail byte; a line feed, which is no trail byte, keeps them apart.
    std::string pairs;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0x01; trail <= 0xFF; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += '\n';
        }
    const std::string converted = gbkToUtf8(pairs);
    EXPECT_TRUE(converted == gbkToUtf8ThroughWide(pairs));
    EXPECT_EQ(gbkToUtf8("\x81 x\xFF"), "\xEF\xBF\xBD x\xEF\xBF\xBD");
    EXPECT_EQ(gbkToUtf8(std::string("\xD6\xD0\0\xD6\xD0", 5)), "\xE4\xB8\xAD");
}

} // namespace
