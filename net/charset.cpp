#include "net/charset.h"

#include <cstring>

#include "platform/codepage/codepage.h"

// The output is measured for the code page actually converted to, so it is always large enough,
// whatever the characters.

Bytes toWide(const std::string& text, int codePage)
{
    if (text.empty())
        return {};
    unsigned page = static_cast<unsigned>(codePage);
    int units = codepage::multiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
    if (units <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    int written = codepage::multiByteToWideChar(page, 0, text.c_str(), -1, wide.data(), units);
    if (written <= 0)
        return {};
    Bytes bytes(static_cast<std::size_t>(written) * 2);
    for (std::size_t index = 0; index < static_cast<std::size_t>(written); ++index) {
        bytes[2 * index] = static_cast<std::uint8_t>(wide[index] & 0xFF);
        bytes[2 * index + 1] = static_cast<std::uint8_t>(wide[index] >> 8);
    }
    return bytes;
}

std::string fromWide(const Bytes& wide, int codePage)
{
    // Units up to the first zero unit; an odd last byte is no unit.
    std::u16string units;
    for (std::size_t index = 0; index + 1 < wide.size(); index += 2) {
        char16_t unit = static_cast<char16_t>(wide[index] | wide[index + 1] << 8);
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    if (units.empty())
        return {};
    unsigned page = static_cast<unsigned>(codePage);
    int length = static_cast<int>(units.size());
    int needed = codepage::wideCharToMultiByte(page, 0, units.data(), length, nullptr, 0);
    if (needed <= 0)
        return {};
    std::string text(static_cast<std::size_t>(needed), '\0');
    int written = codepage::wideCharToMultiByte(page, 0, units.data(), length, text.data(), needed);
    if (written <= 0)
        return {};
    text.resize(static_cast<std::size_t>(written));
    // Text ends at its first zero byte.
    text.resize(std::strlen(text.c_str()));
    return text;
}

namespace {

// The text up to its first zero byte, converted in one pass: the same bytes as fromWide(toWide(text,
// from), to), without the two UTF-16 copies and the two measuring passes between them.
std::string convertPage(const std::string& text, unsigned from, unsigned to)
{
    const void* zero = std::memchr(text.data(), 0, text.size());
    const std::size_t size = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()) : text.size();
    std::string converted;
    if (size == 0 || !codepage::convertText(from, to, text.data(), size, converted))
        return {};
    // Text ends at its first zero byte.
    if (const void* end = std::memchr(converted.data(), 0, converted.size()))
        converted.resize(static_cast<std::size_t>(static_cast<const char*>(end) - converted.data()));
    return converted;
}

} // namespace

std::string gbkToUtf8(const std::string& text) { return convertPage(text, codepage::CP_GBK, codepage::CP_UTF8); }

std::string utf8ToGbk(const std::string& text) { return convertPage(text, codepage::CP_UTF8, codepage::CP_GBK); }

std::string urlEncode(const std::string& text, bool keepAlphanumerics, bool toUtf8)
{
    if (text.empty())
        return {};
    const std::string bytes = toUtf8 ? gbkToUtf8(text) : text;
    static const char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (char character : bytes) {
        unsigned char byte = static_cast<unsigned char>(character);
        bool kept = byte == '-' || byte == '.' || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                    (byte >= 'a' && byte <= 'z');
        if (keepAlphanumerics && kept) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            encoded.push_back(hexDigits[byte >> 4]);
            encoded.push_back(hexDigits[byte & 0x0F]);
        }
    }
    return encoded;
}
