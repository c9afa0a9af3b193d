#include "catalogue/search_page.h"

#include "catalogue/catalogue_site.h"
#include "catalogue/load_outcome.h"
#include "catalogue/scraper_patterns.h"
#include "net/charset.h"
#include "net/http_request.h"
#include "net/text_extract.h"

int parseSearchPage(const std::string& pageText, std::vector<ListItem>& results, ScanGuard guard)
{
    const std::vector<RegexMatch> matches = findAllMatches(searchMainPattern(), pageText, guard);
    results.clear();
    ListItem entry;
    for (const RegexMatch& match : matches) {
        entry.category = groupText(match, 1);
        entry.detailUrl = groupText(match, 2);
        entry.posterUrl = groupText(match, 3);
        entry.title = groupText(match, 4);
        results.push_back(entry);
    }
    if (!matches.empty())
        return static_cast<int>(matches.size());

    // The other layout of the page: its entries lie between two markers and carry no category.
    const std::string stretch = textBetween(pageText, "b-sfigure-list js-sfigure-ul g-clear", "分页");
    for (const RegexMatch& match : findAllMatches(searchFallbackPattern(), stretch, guard)) {
        entry.detailUrl = groupText(match, 1);
        entry.posterUrl = groupText(match, 2);
        entry.title = groupText(match, 3);
        results.push_back(entry);
    }
    return 0;
}

namespace {

// A search page holds a page of results, like a list page.
constexpr std::size_t searchPageCap = mebibytes(8);

} // namespace

int searchTitles(const std::string& keyword, std::vector<ListItem>& results)
{
    // Every byte of the keyword's UTF-8 form goes out as a percent escape, letters included.
    const std::string url = catalogueSite().searchUrl + urlEncode(keyword, false, true);
    FetchOutcome outcome;
    const std::string body = httpGetText(url, interactiveBudget(searchPageCap), outcome);
    // An error page or half a page is no answer: the previous results stay.
    setLastLoadOutcome(loadOutcomeOf(outcome));
    if (outcome.failed())
        return -1;
    const std::string pageText = utf8ToGbk(body);
    if (pageText.empty()) {
        setLastLoadOutcome({LoadFailure::Unreadable, outcome.status});
        return -1;
    }
    return parseSearchPage(pageText, results);
}
