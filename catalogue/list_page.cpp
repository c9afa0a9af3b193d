#include "catalogue/list_page.h"

#include "catalogue/scraper_patterns.h"
#include "endpoints.h"
#include "net/charset.h"
#include "net/http_request.h"
#include "net/text_extract.h"

namespace {

std::string listPageUrl(const std::string& category, int page)
{
    return std::string(catalogueBaseUrl) + "/" + category
           + "/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=" + std::to_string(page);
}

} // namespace

std::vector<ListItem> parseListPage(const std::string& pageText, ScanGuard guard)
{
    const std::string stretch = textBetween(pageText, "b-listtab-main", "分页");
    std::vector<ListItem> items;
    ListItem entry;
    for (const RegexMatch& match : findAllMatches(listEntryPattern(), stretch, guard)) {
        // Detail addresses on the page are site-relative; an empty one stays empty.
        entry.detailUrl = groupText(match, 1);
        if (!entry.detailUrl.empty())
            entry.detailUrl = catalogueBaseUrl + entry.detailUrl;
        entry.posterUrl = groupText(match, 2);
        entry.title = groupText(match, 3);
        items.push_back(entry);
    }
    return items;
}

void loadListPage(const std::string& category, int page, std::vector<ListItem>& items)
{
    const std::string pageText = utf8ToGbk(httpGetText(listPageUrl(category, page)));
    // A failed fetch keeps what the caller is showing.
    if (pageText.empty())
        return;
    items = parseListPage(pageText);
}
