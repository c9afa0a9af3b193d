#include "inspect_commands.h"

#include <cstdlib>

#include "catalogue/catalogue_client.h"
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

} // namespace

nlohmann::ordered_json runInspectCommand(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError(inspectUsage());
    const std::string& command = args[0];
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
    return "usage: zorvane-inspect list CATEGORY PAGE [CATEGORY PAGE ...]\n"
           "       zorvane-inspect detail CATEGORY DETAILURL [CATEGORY DETAILURL ...]\n"
           "       zorvane-inspect search KEYWORD [KEYWORD ...]\n"
           "       zorvane-inspect suggest KEYWORD\n"
           "Runs Zorvane's catalogue client against its compiled-in endpoints and prints one JSON object.\n"
           "Several loads of list or detail, or several searches, are applied in order to one list or one\n"
           "detail record; a search prints the last search's result.\n";
}
