// libFuzzer target for the suggestion parser (catalogue/suggestions: parseSuggestions): every
// double-quoted run of the answer, in order, with no escapes. The reference pairs the answer's
// quotes in order (a last quote without a partner gives nothing). Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/suggestions.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string answer = fuzz::textOf(data, size);
    std::vector<std::string> expected;
    for (std::size_t open = answer.find('"'); open != std::string::npos;) {
        const std::size_t close = answer.find('"', open + 1);
        if (close == std::string::npos)
            break;
        expected.push_back(answer.substr(open + 1, close - open - 1));
        open = answer.find('"', close + 1);
    }
    fuzz::check(parseSuggestions(answer) == expected, "parseSuggestions gives every quoted run in order");
    return 0;
}
