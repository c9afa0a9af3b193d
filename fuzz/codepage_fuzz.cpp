// libFuzzer target for platform/codepage, the MultiByteToWideChar / WideCharToMultiByte-shaped
// conversions, against the contract in codepage.h:
// - an output size of 0 asks for the size; that size converts; one unit or byte less gives 0;
// - a length of -1 converts up to and including the terminating zero, which is counted;
// - code pages 0 and 936 are the same; an unknown code page, a missing input or a bad length give 0;
// - nothing is dropped: every input byte is read (at most one unit a byte), and wide text that has
//   been through a code page once converts to the same bytes again.
// The first input byte picks the code page; the rest is the text (or, for the wide direction,
// its UTF-16LE units). Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/codepage/codepage.h"

using fuzz::check;

namespace {

std::u16string toWide(unsigned page, const std::string& text, int length)
{
    const int needed = codepage::multiByteToWideChar(page, 0, text.c_str(), length, nullptr, 0);
    if (needed <= 0)
        return {};
    std::u16string wide(static_cast<std::size_t>(needed) + 1, u'\x7777');
    // (A size of 0 would ask for the size again.)
    check(needed == 1 || codepage::multiByteToWideChar(page, 0, text.c_str(), length, wide.data(), needed - 1) == 0,
          "multiByteToWideChar: a buffer one unit short gives 0");
    const int written = codepage::multiByteToWideChar(page, 0, text.c_str(), length, wide.data(), needed);
    check(written == needed, "multiByteToWideChar writes the size it asked for");
    check(wide[static_cast<std::size_t>(needed)] == u'\x7777', "multiByteToWideChar writes nothing past the size");
    wide.resize(static_cast<std::size_t>(needed));
    return wide;
}

std::string fromWide(unsigned page, const std::u16string& wide, int length)
{
    const int needed = codepage::wideCharToMultiByte(page, 0, wide.c_str(), length, nullptr, 0);
    if (needed <= 0)
        return {};
    std::string text(static_cast<std::size_t>(needed) + 1, '\x77');
    check(needed == 1 || codepage::wideCharToMultiByte(page, 0, wide.c_str(), length, text.data(), needed - 1) == 0,
          "wideCharToMultiByte: a buffer one byte short gives 0");
    const int written = codepage::wideCharToMultiByte(page, 0, wide.c_str(), length, text.data(), needed);
    check(written == needed, "wideCharToMultiByte writes the size it asked for");
    check(text[static_cast<std::size_t>(needed)] == '\x77', "wideCharToMultiByte writes nothing past the size");
    text.resize(static_cast<std::size_t>(needed));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const unsigned pages[] = {0, 936, 65001, 1252};
    const unsigned page = pages[data[0] % 4];
    const bool known = page != 1252;
    const std::string text = fuzz::textOf(data + 1, size - 1);
    const int length = static_cast<int>(text.size());

    // Bytes to wide text.
    const std::u16string wide = length == 0 ? std::u16string() : toWide(page, text, length);
    check(known || wide.empty(), "an unknown code page converts nothing");
    check(codepage::multiByteToWideChar(page, 0, nullptr, length, nullptr, 0) == 0, "no input converts to nothing");
    check(codepage::multiByteToWideChar(page, 0, text.c_str(), -2, nullptr, 0) == 0, "a length below -1 converts nothing");
    if (known && length > 0) {
        check(!wide.empty() && wide.size() <= text.size(), "every byte is read, at most one unit a byte");
        const std::u16string terminated = toWide(page, text, -1);
        const std::string head = text.substr(0, std::strlen(text.c_str()));
        std::u16string expected = head.empty() ? std::u16string() : toWide(page, head, static_cast<int>(head.size()));
        expected.push_back(u'\0');
        check(terminated == expected, "a length of -1 converts up to and including the zero");
    }
    if (page == 0 && length > 0)
        check(wide == toWide(936, text, length), "code page 0 is code page 936");

    // Wide text (the input's units) to bytes.
    std::u16string units;
    for (std::size_t k = 0; k + 1 < text.size(); k += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[k]) | static_cast<unsigned char>(text[k + 1]) << 8));
    const int unitCount = static_cast<int>(units.size());
    const std::string bytes = unitCount == 0 ? std::string() : fromWide(page, units, unitCount);
    check(known || bytes.empty(), "an unknown code page converts nothing");
    check(codepage::wideCharToMultiByte(page, 0, units.c_str(), 0, nullptr, 0) == 0, "a length of 0 converts nothing");
    if (known && unitCount > 0) {
        // UTF-8 holds every character. (GBK's transliteration leaves out zero-width characters
        // such as U+200B, U+2060 and U+FEFF entirely.)
        check(page != 65001 || !bytes.empty(), "wide text gives some UTF-8 bytes");
        // After one trip through the code page, the text stays as it is.
        const std::u16string back = toWide(page, bytes, static_cast<int>(bytes.size()));
        const std::string again = fromWide(page, back, static_cast<int>(back.size()));
        check(again == bytes, "text that went through the code page converts to the same bytes");
        const std::u16string terminatedUnits = units.substr(0, units.find(u'\0')) + u'\0';
        const std::string terminated = fromWide(page, terminatedUnits, -1);
        check(!terminated.empty() && terminated.back() == '\0', "a length of -1 converts the zero too");
    }
    return 0;
}
