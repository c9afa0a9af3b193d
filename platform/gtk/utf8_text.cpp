/*
 * Converts text between two code pages by way of UTF-16 with the codepage functions. Each step
 * first asks for the needed length with a null buffer, then converts into a buffer of that size.
 * Empty input, or a step that reports no output, gives an empty string.
 */
#include "platform/gtk/utf8_text.h"

#include <vector>

#include "platform/codepage/codepage.h"

namespace ui::gtkview {

namespace {

// `from` and `to` are code page numbers passed straight through to the codepage functions.
std::string convert(const std::string& text, unsigned from, unsigned to)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int units = codepage::multiByteToWideChar(from, 0, text.data(), length, nullptr, 0);
    // A count of zero or less means the input could not be measured; nothing partial is returned.
    if (units <= 0)
        return {};
    std::vector<char16_t> wide(static_cast<std::size_t>(units));
    codepage::multiByteToWideChar(from, 0, text.data(), length, wide.data(), units);
    const int bytes = codepage::wideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    codepage::wideCharToMultiByte(to, 0, wide.data(), units, out.data(), bytes);
    return out;
}

} // namespace

std::string gbkToUtf8ForScreen(const std::string& gbk) { return convert(gbk, codepage::CP_GBK, codepage::CP_UTF8); }

std::string utf8ToGbkFromScreen(const std::string& utf8) { return convert(utf8, codepage::CP_UTF8, codepage::CP_GBK); }

} // namespace ui::gtkview
