#include "catalogue/list_page.h"

#include "catalogue/catalogue_site.h"
#include "catalogue/load_outcome.h"
#include "catalogue/scraper_patterns.h"
#include "net/charset.h"
#include "net/http_request.h"
#include "net/text_extract.h"

namespace {

// A list page is some tens of kilobytes; one far larger is not a list page.
constexpr std::size_t listPageCap = mebibytes(8);

std::string listPageUrl(const std::string& category, int page)
{
    return catalogueSite().baseUrl + "/" + category
           + "/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=" + std::to_string(page);
}

} // namespace

std::vector<ListItem> parseListPage(const std::string& pageText, ScanGuard guard)
{
    const std::string stretch = textBetween(pageText, "b-listtab-main", "分页");
    std::vector<ListItem> items;
    for (const RegexMatch& match : findAllMatches(listEntryPattern(), stretch, guard)) {
        ListItem entry;
        // Detail addresses on the page are site-relative; an empty one stays empty.
        entry.detailUrl = groupText(match, 1);
        if (!entry.detailUrl.empty())
            entry.detailUrl = catalogueSite().baseUrl + entry.detailUrl;
        entry.posterUrl = groupText(match, 2);
        entry.title = groupText(match, 3);
        items.push_back(std::move(entry));
    }
    return items;
}

void loadListPage(const std::string& category, int page, std::vector<ListItem>& items)
{
    FetchOutcome outcome;
    const std::string body = httpGetText(listPageUrl(category, page), interactiveBudget(listPageCap), outcome);
    // A failed fetch (nothing, an error status, or half a page) keeps what the caller is showing.
    setLastLoadOutcome(loadOutcomeOf(outcome));
    if (outcome.failed())
        return;
    const std::string pageText = utf8ToGbk(body);
    if (pageText.empty()) {
        setLastLoadOutcome({LoadFailure::Unreadable, outcome.status});
        return;
    }
    items = parseListPage(pageText);
}
