// libFuzzer target for the text routines: any bytes as text, needle and markers must give results
// that keep the routines' promises, and never crash.
// Build (clang knows no GBK execution character set, so the quote token stays UTF-8 here):
//        clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
//        -I. fuzz/text_fuzz.cpp net/text.cpp net/text_extract.cpp net/url.cpp -o text_fuzz

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/text.h"
#include "net/text_extract.h"
#include "net/url.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Character starts, walked independently of the routines under test.
std::vector<bool> boundaries(const std::string& text)
{
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t index = 0; index < text.size();) {
        starts[index] = true;
        auto byte = static_cast<unsigned char>(text[index]);
        index += (byte >= 0x81 && byte <= 0xFE && index + 1 < text.size()) ? 2 : 1;
    }
    starts[text.size()] = true;
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is cut into parts at 0xFF 0x00 pairs: text, needle, start marker, end marker.
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        std::size_t cut = input.find(std::string("\xFF\0", 2), begin);
        parts.push_back(input.substr(begin, cut == std::string::npos ? std::string::npos : cut - begin));
        if (cut == std::string::npos)
            break;
        begin = cut + 2;
    }
    parts.resize(4);
    const std::string& text = parts[0];
    const std::string& needle = parts[1];

    std::vector<bool> starts = boundaries(text);
    for (bool ignoreCase : {false, true}) {
        int found = findText(text, needle, static_cast<int>(size % 7) - 1, ignoreCase);
        if (found != -1) {
            check(found >= 1 && static_cast<std::size_t>(found) + needle.size() - 1 <= text.size());
            check(starts[static_cast<std::size_t>(found) - 1]);
            if (!ignoreCase)
                check(text.compare(static_cast<std::size_t>(found) - 1, needle.size(), needle) == 0);
        }
    }

    std::string trimmed = trimText(text);
    check(text.find(trimmed) != std::string::npos);
    check(trimText(trimmed) == trimmed);

    if (!needle.empty()) {
        std::string joined;
        std::vector<std::string> pieces = splitText(text, needle);
        for (std::size_t index = 0; index < pieces.size(); ++index)
            joined += (index ? needle : "") + pieces[index];
        check(joined == text || joined + needle == text);
    }

    std::string between = textBetween(text, parts[2], parts[3]);
    check(between.empty() || text.find(between) != std::string::npos);

    std::string cookies = text;
    std::string returned = needle;
    std::string merged = mergeCookies(cookies, returned);
    check(merged == cookies);

    textToInt(text);
    check(urlPath(text).substr(0, 1) == "/");
    urlHost(text, true, true);
    urlPort(text);
    return 0;
}
