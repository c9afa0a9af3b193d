#include "inspect_commands.h"

#include <cstdlib>

#include "catalogue/catalogue_client.h"
#include "catalogue/catalogue_site.h"
#include "catalogue/suggestions.h"
#include "net/charset.h"

namespace {

using json = nlohmann::ordered_json;

// The client's texts are code page 936; the JSON is UTF-8.
std::string text(const std::string& gbk) { return gbkToUtf8(gbk); }

json itemsJson(const std::vector<ListItem>& items)
{
    json array = json::array();
    for (const auto& item : items)
        array.push_back({{"category", text(item.category)},
                         {"title", text(item.title)},
                         {"posterUrl", text(item.posterUrl)},
                         {"detailUrl", text(item.detailUrl)}});
    return array;
}

json detailJson(const TitleDetail& detail)
{
    json sources = json::array();
    for (const auto& source : detail.sources) {
        json episodes = json::array();
        for (const auto& episode : source.episodes)
            episodes.push_back({{"name", text(episode.name)}, {"url", text(episode.url)}});
        sources.push_back({{"name", text(source.name)}, {"episodes", episodes}});
    }
    return {{"title", text(detail.title)},     {"playUrl", text(detail.playUrl)},
            {"posterUrl", text(detail.posterUrl)}, {"synopsis", text(detail.synopsis)},
            {"sources", sources}};
}

int pageArgument(const std::string& value)
{
    char* end = nullptr;
    const long page = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || page < -1000000 || page > 1000000)
        throw UsageError("PAGE must be a whole number, not \"" + value + "\"");
    return static_cast<int>(page);
}

// The operands after the command come in pairs: CATEGORY PAGE or CATEGORY DETAILURL.
void requirePairs(const std::vector<std::string>& args, const char* what)
{
    if (args.size() < 3 || (args.size() - 1) % 2 != 0)
        throw UsageError(std::string("usage: zorvane-inspect ") + args[0] + " " + what + " [" + what + " ...]");
}

json list(const std::vector<std::string>& args)
{
    requirePairs(args, "CATEGORY PAGE");
    const CatalogueClient catalogue;
    std::vector<ListItem> items;
    for (std::size_t i = 1; i < args.size(); i += 2)
        catalogue.loadListPage(utf8ToGbk(args[i]), pageArgument(args[i + 1]), items);
    return {{"items", itemsJson(items)}};
}

json detail(const std::vector<std::string>& args)
{
    requirePairs(args, "CATEGORY DETAILURL");
    const CatalogueClient catalogue;
    TitleDetail detail;
    for (std::size_t i = 1; i < args.size(); i += 2)
        catalogue.loadDetail(utf8ToGbk(args[i]), utf8ToGbk(args[i + 1]), detail);
    return detailJson(detail);
}

// Several keywords search one after the other into one result list, as the search page does; the
// result is the last search's.
json search(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        throw UsageError("usage: zorvane-inspect search KEYWORD [KEYWORD ...]");
    const CatalogueClient catalogue;
    std::vector<ListItem> results;
    int result = 0;
    for (std::size_t i = 1; i < args.size(); ++i)
        result = catalogue.searchTitles(utf8ToGbk(args[i]), results);
    return {{"result", result}, {"items", itemsJson(results)}};
}

json suggest(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        throw UsageError("usage: zorvane-inspect suggest KEYWORD");
    std::vector<std::string> suggestions;
    fetchSuggestions(utf8ToGbk(args[1]), suggestions);
    json array = json::array();
    for (const auto& s : suggestions)
        array.push_back(text(s));
    return {{"suggestions", array}};
}

// The first `count` characters of a code page 936 text (a lead byte from 0x81 on starts a
// two-byte character).
std::string firstCharacters(const std::string& gbk, int count)
{
    std::size_t end = 0;
    for (int n = 0; n < count && end < gbk.size(); ++n)
        end += static_cast<unsigned char>(gbk[end]) >= 0x81 && end + 1 < gbk.size() ? 2 : 1;
    return gbk.substr(0, end);
}

bool filled(const std::string& text) { return !text.empty(); }

bool itemsComplete(const std::vector<ListItem>& items)
{
    for (const ListItem& item : items)
        if (!filled(item.title) || !filled(item.posterUrl) || !filled(item.detailUrl))
            return false;
    return true;
}

// A detail holds its title, play address, poster and synopsis, and at least one source whose
// episodes all have an address.
bool detailComplete(const TitleDetail& detail)
{
    if (!filled(detail.title) || !filled(detail.playUrl) || !filled(detail.posterUrl) || !filled(detail.synopsis) ||
        detail.sources.empty())
        return false;
    for (const PlaySource& source : detail.sources) {
        if (source.episodes.empty())
            return false;
        for (const Episode& episode : source.episodes)
            if (!filled(episode.url))
                return false;
    }
    return true;
}

struct ScraperReport {
    json entry;
    bool found = false;
};

ScraperReport listReport(const std::vector<ListItem>& items)
{
    const bool found = !items.empty();
    return {{{"count", items.size()},
             {"first", found ? itemsJson({items.front()}).front() : json()},
             {"complete", found && itemsComplete(items)}},
            found};
}

ScraperReport detailReport(const TitleDetail& detail, bool asked)
{
    std::size_t episodes = 0;
    for (const PlaySource& source : detail.sources)
        episodes += source.episodes.size();
    const bool found = asked && filled(detail.title) && filled(detail.playUrl);
    return {{{"sources", detail.sources.size()},
             {"episodes", episodes},
             {"first", found ? detailJson(detail) : json()},
             {"complete", found && detailComplete(detail)}},
            found};
}

// For each category: list page 1, the detail page of its first entry, a search for that entry's
// first two characters and the suggestions for its first character. Each scraper's finding is
// reported; `failed` names those that found nothing.
json check(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        throw UsageError("usage: zorvane-inspect [SITE OPTIONS] check");
    const CatalogueClient catalogue;
    json categories = json::object();
    json failed = json::array();
    for (const char* category : {"dianying", "dianshi", "dongman", "zongyi"}) {
        json report;
        std::vector<ListItem> items;
        catalogue.loadListPage(category, 1, items);
        const ScraperReport list = listReport(items);
        report["list"] = list.entry;

        TitleDetail detail;
        if (list.found)
            catalogue.loadDetail(category, items.front().detailUrl, detail);
        const ScraperReport detailed = detailReport(detail, list.found);
        report["detail"] = detailed.entry;

        const std::string title = list.found ? items.front().title : std::string();
        std::vector<ListItem> results;
        const int result = list.found ? catalogue.searchTitles(firstCharacters(title, 2), results) : -1;
        ScraperReport searched = listReport(results);
        searched.entry["keyword"] = text(firstCharacters(title, 2));
        searched.entry["result"] = result;
        report["search"] = searched.entry;

        std::vector<std::string> suggestions;
        if (list.found)
            fetchSuggestions(firstCharacters(title, 1), suggestions);
        bool suggestionsComplete = !suggestions.empty();
        for (const std::string& s : suggestions)
            suggestionsComplete = suggestionsComplete && filled(s);
        report["suggestions"] = {{"keyword", text(firstCharacters(title, 1))},
                                 {"count", suggestions.size()},
                                 {"first", suggestions.empty() ? json() : json(text(suggestions.front()))},
                                 {"complete", suggestionsComplete}};

        if (!list.found) {
            // Without an entry there is nothing to open, search or complete: those did not run.
            for (const char* scraper : {"detail", "search", "suggestions"})
                report[scraper] = {{"skipped", "the list found no entry to start from"}};
            failed.push_back(std::string(category) + ".list");
            categories[category] = report;
            continue;
        }
        const std::pair<const char*, bool> found[] = {
            {"detail", detailed.found}, {"search", searched.found}, {"suggestions", !suggestions.empty()}};
        for (const auto& [scraper, ok] : found)
            if (!ok)
                failed.push_back(std::string(category) + "." + scraper);
        categories[category] = report;
    }
    const CatalogueSite& site = catalogueSite();
    return {{"site", {{"base", site.baseUrl}, {"search", site.searchUrl}, {"suggest", site.suggestionUrl}}},
            {"categories", categories},
            {"failed", failed},
            {"ok", failed.empty()}};
}

} // namespace

CatalogueSite siteFromOptions(std::vector<std::string>& args)
{
    CatalogueSite site = builtInCatalogueSite();
    const std::pair<const char*, std::string CatalogueSite::*> options[] = {
        {"--base", &CatalogueSite::baseUrl}, {"--search", &CatalogueSite::searchUrl}, {"--suggest", &CatalogueSite::suggestionUrl}};
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        bool known = false;
        for (const auto& [name, field] : options) {
            if (args[0] != name)
                continue;
            if (args.size() < 2 || args[1].empty())
                throw UsageError(std::string(name) + " needs an address");
            site.*field = args[1];
            args.erase(args.begin(), args.begin() + 2);
            known = true;
            break;
        }
        if (!known)
            throw UsageError("unknown option \"" + args[0] + "\"\n" + inspectUsage());
    }
    // The site's address is joined to paths that begin with "/".
    while (!site.baseUrl.empty() && site.baseUrl.back() == '/')
        site.baseUrl.pop_back();
    return site;
}

nlohmann::ordered_json runInspectCommand(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError(inspectUsage());
    const std::string& command = args[0];
    if (command == "check")
        return check(args);
    if (command == "list")
        return list(args);
    if (command == "detail")
        return detail(args);
    if (command == "search")
        return search(args);
    if (command == "suggest")
        return suggest(args);
    throw UsageError("unknown command \"" + command + "\"\n" + inspectUsage());
}

std::string inspectUsage()
{
    return "usage: zorvane-inspect [SITE OPTIONS] list CATEGORY PAGE [CATEGORY PAGE ...]\n"
           "       zorvane-inspect [SITE OPTIONS] detail CATEGORY DETAILURL [CATEGORY DETAILURL ...]\n"
           "       zorvane-inspect [SITE OPTIONS] search KEYWORD [KEYWORD ...]\n"
           "       zorvane-inspect [SITE OPTIONS] suggest KEYWORD\n"
           "       zorvane-inspect [SITE OPTIONS] check\n"
           "Runs Zorvane's catalogue client against a catalogue site and prints one JSON object.\n"
           "Several loads of list or detail, or several searches, are applied in order to one list or one\n"
           "detail record; a search prints the last search's result. check reads every category's list\n"
           "page 1, its first entry's detail page, a search for that entry's first two characters and the\n"
           "suggestions for its first character, reports what each scraper found, and exits 1 when any\n"
           "found nothing.\n"
           "Site options (the defaults are the addresses Zorvane was built with):\n"
           "  --base URL      the site's address, scheme and host (default " + builtInCatalogueSite().baseUrl + ")\n"
           "  --search URL    the search page's prefix (default " + builtInCatalogueSite().searchUrl + ")\n"
           "  --suggest URL   the suggestion service's prefix (default " + builtInCatalogueSite().suggestionUrl + ")\n";
}
