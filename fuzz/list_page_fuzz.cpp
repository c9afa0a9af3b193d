// libFuzzer target for the list page scraper (catalogue/list_page: parseListPage), page text in.
// - the guarded scan, and one that reads every match it can off the literals, give exactly what the
//   unguarded one gives;
// - a page without the list's start marker lists nothing;
// - an entry gives no category, a detail address on the catalogue's base (or none), and fields
//   that are text of the page; a title never runs past its closing "</span>" CR;
// - what stands before the start marker, or after the closing "分页", changes nothing.
// Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/list_page.h"
#include "endpoints.h"
#include "fuzz_support.h"

using fuzz::check;

namespace {

const std::string startMarker = "b-listtab-main";
const std::string endMarker = "\xB7\xD6\xD2\xB3"; // "分页"
const std::string decoy = "<li class=\"item\"><a href=\"/m/decoy.html\"><img src=\"http://p.example/decoy.jpg\">"
                          "<span class=\"s1\">decoy</span>\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page = fuzz::textOf(data, size);
    const std::vector<ListItem> items = parseListPage(page, ScanGuard::on);
    const std::vector<ListItem> unguarded = parseListPage(page, ScanGuard::off);
    check(items == unguarded, "the guarded scan gives what the unguarded one gives");
    check(parseListPage(page, ScanGuard::literalsFirst) == unguarded,
          "matches read off the literals are the engine's");

    const int start = fuzz::referenceFind(page, startMarker, 1, false);
    if (start == -1)
        check(items.empty(), "a page without the start marker lists nothing");
    const std::string base = catalogueBaseUrl;
    for (const ListItem& item : items) {
        check(item.category.empty(), "a list entry has no category");
        check(item.detailUrl.empty() || (item.detailUrl.compare(0, base.size(), base) == 0
                                         && page.find(item.detailUrl.substr(base.size())) != std::string::npos),
              "a detail address is the page's address on the catalogue's base");
        check(page.find(item.posterUrl) != std::string::npos, "a poster address is text of the page");
        check(page.find(item.title) != std::string::npos, "a title is text of the page");
        check(item.title.find("</span>\r") == std::string::npos, "a title ends at the first closing span");
    }
    check(items.size() <= fuzz::occurrences(page, "</span>\r"), "an entry for each closing span at most");

    if (start != -1) {
        check(parseListPage(decoy + page) == items, "what stands before the start marker changes nothing");
        const int end = fuzz::referenceFind(page, endMarker, start + static_cast<int>(startMarker.size()), false);
        if (end != -1)
            check(parseListPage(page + "\r\n" + decoy) == items, "what stands after the end marker changes nothing");
    }
    return 0;
}
