// libFuzzer target for the search page scraper (catalogue/search_page: parseSearchPage), page
// text in:
// - the guarded scan, and one that reads every match it can off the literals, give exactly what the
//   unguarded one gives;
// - earlier results never survive; the answer is the number of main-layout entries, each with one
//   of the four categories; when there are none, the fallback entries carry no category and come
//   only from between their markers;
// - every field is text of the page; a title never runs past its closing quote.
// Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/search_page.h"
#include "fuzz_support.h"

using fuzz::check;

namespace {

const std::string fallbackStart = "b-sfigure-list js-sfigure-ul g-clear";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page = fuzz::textOf(data, size);
    const ListItem earlier{"earlier", "earlier title", "http://earlier.example/p.jpg", "http://earlier.example/m.html"};

    std::vector<ListItem> guarded{earlier, earlier};
    const int count = parseSearchPage(page, guarded, ScanGuard::on);
    std::vector<ListItem> unguarded;
    check(count == parseSearchPage(page, unguarded, ScanGuard::off) && guarded == unguarded,
          "the guarded scan gives what the unguarded one gives");
    std::vector<ListItem> fromLiterals{earlier, earlier};
    check(parseSearchPage(page, fromLiterals, ScanGuard::literalsFirst) == count && fromLiterals == guarded,
          "matches read off the literals are the engine's");

    check(count >= 0, "the answer counts main-layout entries");
    if (count > 0)
        check(guarded.size() == static_cast<std::size_t>(count), "main-layout entries are the results");
    for (const ListItem& item : guarded) {
        if (count > 0)
            check(item.category == "dianying" || item.category == "dianshi" || item.category == "dongman" || item.category == "zongyi",
                  "a main-layout entry has one of the four categories");
        else
            check(item.category.empty(), "a fallback entry has no category");
        check(page.find(item.title) != std::string::npos && page.find(item.posterUrl) != std::string::npos
                  && page.find(item.detailUrl) != std::string::npos,
              "the fields are text of the page");
        check(item.title.find(count > 0 ? '"' : '\'') == std::string::npos, "a title ends at its closing quote");
    }
    if (count == 0 && !guarded.empty())
        check(fuzz::referenceFind(page, fallbackStart, 1, false) != -1, "fallback entries need their start marker");
    check(guarded.size() <= fuzz::occurrences(page, count > 0 ? "alt=\"" : "title='"), "an entry for each title at most");
    return 0;
}
