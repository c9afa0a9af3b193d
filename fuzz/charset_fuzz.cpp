// libFuzzer target for the code-page conversions: any bytes read as UTF-8 or GBK must convert
// without crashing, and GBK made from a page must survive the round trip through UTF-8.
// Build: clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. fuzz/charset_fuzz.cpp
//        net/charset.cpp platform/codepage/codepage.cpp -o charset_fuzz

#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string gbk = utf8ToGbk(input);
    const std::string utf8 = gbkToUtf8(gbk);
    if (utf8ToGbk(utf8) != gbk)
        std::abort();
    gbkToUtf8(input);
    const std::string encoded = urlEncode(input, size % 2 == 0, size % 3 == 0);
    for (char character : encoded) {
        if (static_cast<unsigned char>(character) >= 0x80)
            std::abort();
    }
    return 0;
}
