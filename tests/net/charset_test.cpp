#include <gtest/gtest.h>

#include "net/charset.h"

namespace {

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
    std::string page = reinterpret_cast<const char*>(u8"<li>第一集</li>");
    page.insert(4, "\xFF");
    page += reinterpret_cast<const char*>(u8"<li>第二集</li>");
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
