// libFuzzer target for the text conversions of net/charset: toWide, fromWide, gbkToUtf8,
// utf8ToGbk and urlEncode.
// - UTF-8 to wide text matches an independent decoder that puts one U+FFFD for each maximal
//   ill-formed part (as Unicode recommends) and stops at the first zero byte.
// - Wide text to UTF-8 matches an independent encoder that puts U+FFFD for a lone surrogate.
// - gbkToUtf8 gives well-formed UTF-8 without zero bytes; GBK made from any text survives the round
//   trip through UTF-8; ASCII text is unchanged both ways.
// - urlEncode gives only escapes (and, when asked, letters, digits, '-' and '.'), and decoding
//   them gives the bytes back (their UTF-8 form when asked).
// Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "net/charset.h"

using fuzz::check;

namespace {

// UTF-16 units of UTF-8 bytes up to the first zero byte, each maximal ill-formed part as U+FFFD.
std::u16string referenceUtf8ToUnits(const std::string& bytes)
{
    std::u16string units;
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    std::size_t end = bytes.find('\0');
    if (end == std::string::npos)
        end = bytes.size();
    for (std::size_t k = 0; k < end;) {
        const unsigned char lead = at(k);
        if (lead < 0x80) {
            units.push_back(lead);
            ++k;
            continue;
        }
        std::size_t length = 0;
        unsigned low = 0x80, high = 0xBF;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t taken = 1;
        while (length != 0 && taken < length && k + taken < end && at(k + taken) >= low && at(k + taken) <= high) {
            code = code << 6 | (at(k + taken) & 0x3F);
            ++taken;
            low = 0x80;
            high = 0xBF;
        }
        if (length == 0 || taken < length) {
            units.push_back(0xFFFD);
        } else if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        k += taken;
    }
    return units;
}

// UTF-8 of UTF-16 units, a lone surrogate as U+FFFD.
std::string referenceUnitsToUtf8(const std::u16string& units)
{
    std::string text;
    auto put = [&](char32_t code) {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    for (std::size_t k = 0; k < units.size(); ++k) {
        const char16_t unit = units[k];
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            put(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            put(0xFFFD);
        } else {
            put(unit);
        }
    }
    return text;
}

std::u16string unitsOf(const Bytes& wide)
{
    std::u16string units;
    for (std::size_t k = 0; k + 1 < wide.size(); k += 2)
        units.push_back(static_cast<char16_t>(wide[k] | wide[k + 1] << 8));
    return units;
}

Bytes wideOf(const std::u16string& units)
{
    Bytes wide;
    for (char16_t unit : units) {
        wide.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        wide.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return wide;
}

bool wellFormedUtf8(const std::string& text)
{
    return referenceUnitsToUtf8(referenceUtf8ToUnits(text)) == text && text.find('\0') == std::string::npos;
}

bool isAscii(const std::string& text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void checkUrlEncode(const std::string& input, bool keepAlphanumerics, bool toUtf8)
{
    const std::string encoded = urlEncode(input, keepAlphanumerics, toUtf8);
    std::string decoded;
    for (std::size_t k = 0; k < encoded.size();) {
        const char c = encoded[k];
        if (c == '%') {
            check(k + 2 < encoded.size(), "urlEncode: an escape has two digits");
            const int high = hexValue(encoded[k + 1]);
            const int low = hexValue(encoded[k + 2]);
            check(high >= 0 && low >= 0, "urlEncode: escapes use upper-case hexadecimal digits");
            decoded += static_cast<char>(high * 16 + low);
            k += 3;
            continue;
        }
        const bool kept = c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        check(keepAlphanumerics && kept, "urlEncode keeps only letters, digits, '-' and '.', and only when asked");
        decoded += c;
        ++k;
    }
    check(decoded == (toUtf8 ? gbkToUtf8(input) : input), "urlEncode: the escapes decode to the bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = fuzz::textOf(data, size);
    const std::string text = input.substr(0, input.find('\0'));

    // UTF-8 to wide text: the units, then one zero unit.
    const Bytes wide = toWide(input, 65001);
    if (text.empty()) {
        // Text that ends at once is no text, or the terminating zero alone.
        check(wide.empty() || wide == Bytes{0, 0}, "toWide of no text holds no character");
    } else {
        check(unitsOf(wide) == referenceUtf8ToUnits(input) + u'\0', "toWide from UTF-8: maximal ill-formed parts as U+FFFD");
        check(wide.size() % 2 == 0, "toWide gives whole units");
    }

    // Wide text (the input's bytes as units) to UTF-8, up to the first zero unit.
    std::u16string units = unitsOf(Bytes(input.begin(), input.end()));
    units = units.substr(0, units.find(u'\0'));
    check(fromWide(Bytes(input.begin(), input.end()), 65001) == referenceUnitsToUtf8(units),
          "fromWide to UTF-8: lone surrogates as U+FFFD, up to the first zero unit");
    check(toWide(fromWide(wideOf(units), 65001), 65001) == (units.empty() ? Bytes{} : wideOf(referenceUtf8ToUnits(referenceUnitsToUtf8(units)) + u'\0')),
          "UTF-8 made from wide text reads back");

    const std::string utf8 = gbkToUtf8(input);
    check(wellFormedUtf8(utf8), "gbkToUtf8 gives well-formed UTF-8");
    const std::string gbk = utf8ToGbk(input);
    check(gbk.find('\0') == std::string::npos, "utf8ToGbk gives no zero byte");
    check(utf8ToGbk(gbkToUtf8(gbk)) == gbk, "GBK survives the round trip through UTF-8");
    check(gbkToUtf8(input) == gbkToUtf8(text) && utf8ToGbk(input) == utf8ToGbk(text), "conversions end at the first zero byte");
    if (isAscii(text)) {
        check(utf8 == text && gbk == text, "ASCII text converts to itself");
    }

    for (int k = 0; k < 4; ++k)
        checkUrlEncode(input, k & 1, k & 2);
    return 0;
}
