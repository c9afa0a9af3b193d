// libFuzzer target over the scrapers' parse steps: any page text must parse without crashing, and
// the guarded scans must give exactly what the unguarded ones give.
// Build and run: fuzz/catalogue_fuzz.sh (see there).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/detail_page.h"
#include "catalogue/list_page.h"
#include "catalogue/search_page.h"
#include "catalogue/suggestions.h"

namespace {

// Two lists are the same when they have the same length and each pair of items at the same index
// matches in all four texts.
bool sameItems(const std::vector<ListItem>& a, const std::vector<ListItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].category != b[k].category || a[k].title != b[k].title || a[k].posterUrl != b[k].posterUrl
            || a[k].detailUrl != b[k].detailUrl)
            return false;
    }
    return true;
}

// Compares the four texts, then every play source by name and then every episode by name and url,
// in order; a difference in the number of sources or episodes fails at once.
bool sameDetails(const TitleDetail& a, const TitleDetail& b)
{
    if (a.title != b.title || a.playUrl != b.playUrl || a.posterUrl != b.posterUrl || a.synopsis != b.synopsis
        || a.sources.size() != b.sources.size())
        return false;
    for (std::size_t k = 0; k < a.sources.size(); ++k) {
        const PlaySource& x = a.sources[k];
        const PlaySource& y = b.sources[k];
        if (x.name != y.name || x.episodes.size() != y.episodes.size())
            return false;
        for (std::size_t e = 0; e < x.episodes.size(); ++e) {
            if (x.episodes[e].name != y.episodes[e].name || x.episodes[e].url != y.episodes[e].url)
                return false;
        }
    }
    return true;
}

// Aborting makes libFuzzer report the input as a crash and keep it.
void check(bool same)
{
    if (!same)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The size is given explicitly, so zero bytes in the input stay part of the page text.
    const std::string text(reinterpret_cast<const char*>(data), size);

    check(sameItems(parseListPage(text, ScanGuard::on), parseListPage(text, ScanGuard::off)));

    std::vector<ListItem> guarded;
    std::vector<ListItem> unguarded;
    // Both the returned count of main-layout matches and the filled lists must agree.
    check(parseSearchPage(text, guarded, ScanGuard::on) == parseSearchPage(text, unguarded, ScanGuard::off));
    check(sameItems(guarded, unguarded));

    for (const char* category : {"dianying", "dianshi", "zongyi"}) {
        // Both records start in their construction state, one empty source holding one empty
        // episode, so any difference comes from the page alone.
        TitleDetail first;
        TitleDetail second;
        check(applyDetailPage(category, text, first, ScanGuard::on)
              == applyDetailPage(category, text, second, ScanGuard::off));
        check(sameDetails(first, second));
    }

    // The suggestion pattern has no guard to compare, so this only has to run without crashing.
    parseSuggestions(text);
    return 0;
}
