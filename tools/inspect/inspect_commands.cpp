/*
 * Implements the inspect tool's commands. list, detail, search and suggest run the catalogue
 * client's loads for the operands given, while check runs, for every category, a chain of list,
 * detail, search, suggestions and parse page, each step starting from what the one before found.
 * Every load goes through runLoad, which notes the recorder's exchange count, runs the load, and
 * judges the new exchanges with exchangeFailure. Results are ordered JSON with texts converted
 * from code page 936 to UTF-8; bad operands throw UsageError.
 */
#include "inspect_commands.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>

#include "catalogue/catalogue_client.h"
#include "catalogue/catalogue_site.h"
#include "catalogue/suggestions.h"
#include "failure_reason.h"
#include "net/charset.h"
#include "net/http_request.h"

namespace {

using json = nlohmann::ordered_json;

// The client's texts are code page 936; the JSON is UTF-8.
std::string text(const std::string& gbk) { return gbkToUtf8(gbk); }

// Every field is converted to UTF-8, so the JSON never carries raw code page bytes.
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

// The first `count` characters of a code page 936 text (a lead byte from 0x81 on starts a
// two-byte character).
std::string firstCharacters(const std::string& gbk, int count)
{
    // "A" followed by one two-byte character, with a count of 2, steps 1 and then 2 bytes, giving
    // end 3; a lead byte that is the text's last byte counts as one character.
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

// `found` says whether the scraper got what it looks for; `entry` is its part of the check's
// report.
struct ScraperReport {
    json entry;
    bool found = false;
};

ScraperReport listReport(const std::vector<ListItem>& items)
{
    const bool found = !items.empty();
    // With no items, "first" is null and "complete" is false.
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
    // A detail counts as found only when it was asked for and has both a title and a play address.
    const bool found = asked && filled(detail.title) && filled(detail.playUrl);
    return {{{"sources", detail.sources.size()},
             {"episodes", episodes},
             {"first", found ? detailJson(detail) : json()},
             {"complete", found && detailComplete(detail)}},
            found};
}

// The whole string must parse, and the value must lie within ±1000000: "2a" is refused, "-3" is
// accepted. Empty text needs its own check, because strtol then leaves `end` on the terminating
// '\0'.
int pageArgument(const std::string& value)
{
    char* end = nullptr;
    const long page = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || page < -1000000 || page > 1000000)
        throw UsageError("PAGE must be a whole number, not \"" + value + "\"");
    return static_cast<int>(page);
}

const char* const categories[] = {"dianying", "dianshi", "dongman", "zongyi"};

std::string categoryArgument(const std::string& value)
{
    if (std::find(std::begin(categories), std::end(categories), value) == std::end(categories))
        throw UsageError("unknown category \"" + value + "\": one of dianying, dianshi, dongman, zongyi");
    return value;
}

// The operands after the command come in pairs: CATEGORY PAGE or CATEGORY DETAILURL.
void requirePairs(const std::vector<std::string>& args, const char* what)
{
    // args[0] is the command, so ["list", "dianying", "1"] passes, while ["list"] or ["list",
    // "dianying", "1", "x"] throws.
    if (args.size() < 3 || (args.size() - 1) % 2 != 0)
        throw UsageError(std::string("usage: zorvane-inspect ") + args[0] + " " + what + " [" + what + " ...]");
}

json failureJson(const std::string& load, const FailureReason& failure)
{
    json entry = {{"load", load}, {"reason", failure.reason}, {"detail", failure.detail}};
    if (!failure.url.empty())
        entry["url"] = text(failure.url);
    return entry;
}

// Runs one load and tells why it failed, if it did: "not run" when the run's budget is spent, the
// first failed exchange's reason, or "no match" when everything arrived whole and `found` is false.
std::optional<FailureReason> runLoad(ExchangeRecorder& recorder, const std::function<void()>& load,
                                     const std::function<bool()>& found)
{
    // A spent run yields "not run" without calling the load at all.
    if (recorder.remainingMilliseconds() <= 0)
        return FailureReason{"not run", "the run's budget was spent before this load", ""};
    // Exchanges recorded after this mark belong to this load alone.
    const std::size_t mark = recorder.count();
    load();
    const std::vector<Exchange> exchanges = recorder.since(mark);
    // The first failing exchange in recorded order gives the reason.
    for (const Exchange& exchange : exchanges) {
        if (auto failure = exchangeFailure(exchange)) {
            failure->url = exchange.url;
            return failure;
        }
    }
    // An empty page leaves the client's record as it was, which would look like a find.
    if (!exchanges.empty() && exchanges.back().bytes == 0)
        return FailureReason{"no match", "the page was empty", exchanges.back().url};
    // `found` is consulted only when no exchange failed and the last body was not empty.
    if (found())
        return std::nullopt;
    // Nothing failed, nothing was recorded and nothing was found: the load never reached the
    // network.
    if (exchanges.empty())
        return FailureReason{"not fetched", "the address could not be asked for", ""};
    return FailureReason{"no match", "the page came whole, but nothing in it matched", exchanges.back().url};
}

// A result with the failures of its loads: ok when there are none.
json withFailures(json result, const json& failures)
{
    result["failures"] = failures;
    result["ok"] = failures.empty();
    return result;
}

// All operands are checked before the first load, so a bad one throws before any request is made.
json list(const std::vector<std::string>& args, ExchangeRecorder& recorder)
{
    requirePairs(args, "CATEGORY PAGE");
    std::vector<std::pair<std::string, int>> loads;
    for (std::size_t i = 1; i < args.size(); i += 2)
        loads.emplace_back(categoryArgument(args[i]), pageArgument(args[i + 1]));
    const CatalogueClient catalogue;
    // One items vector serves every load, so the result shows it as the last load left it.
    std::vector<ListItem> items;
    json failures = json::array();
    for (const auto& [category, page] : loads) {
        const auto failure = runLoad(
            recorder, [&] { catalogue.loadListPage(utf8ToGbk(category), page, items); }, [&] { return !items.empty(); });
        if (failure)
            failures.push_back(failureJson("list " + category + " " + std::to_string(page), *failure));
    }
    return withFailures({{"items", itemsJson(items)}}, failures);
}

json detail(const std::vector<std::string>& args, ExchangeRecorder& recorder)
{
    requirePairs(args, "CATEGORY DETAILURL");
    // Only the categories are checked; a detail address goes to the client as given.
    for (std::size_t i = 1; i < args.size(); i += 2)
        categoryArgument(args[i]);
    const CatalogueClient catalogue;
    TitleDetail detail;
    json failures = json::array();
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const auto failure = runLoad(
            recorder, [&] { catalogue.loadDetail(utf8ToGbk(args[i]), utf8ToGbk(args[i + 1]), detail); },
            [&] { return filled(detail.title) && filled(detail.playUrl); });
        if (failure)
            failures.push_back(failureJson("detail " + args[i] + " " + args[i + 1], *failure));
    }
    return withFailures(detailJson(detail), failures);
}

// Several keywords search one after the other into one result list, as the search page does; the
// result is the last search's.
json search(const std::vector<std::string>& args, ExchangeRecorder& recorder)
{
    if (args.size() < 2)
        throw UsageError("usage: zorvane-inspect search KEYWORD [KEYWORD ...]");
    const CatalogueClient catalogue;
    std::vector<ListItem> results;
    int result = 0;
    json failures = json::array();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto failure = runLoad(
            recorder, [&] { result = catalogue.searchTitles(utf8ToGbk(args[i]), results); },
            [&] { return !results.empty(); });
        if (failure)
            failures.push_back(failureJson("search " + args[i], *failure));
    }
    // "result" holds the last search's return value.
    return withFailures({{"result", result}, {"items", itemsJson(results)}}, failures);
}

json suggest(const std::vector<std::string>& args, ExchangeRecorder& recorder)
{
    // Exactly one keyword is accepted.
    if (args.size() != 2)
        throw UsageError("usage: zorvane-inspect suggest KEYWORD");
    std::vector<std::string> suggestions;
    const auto failure = runLoad(
        recorder, [&] { fetchSuggestions(utf8ToGbk(args[1]), suggestions); }, [&] { return !suggestions.empty(); });
    json array = json::array();
    for (const auto& s : suggestions)
        array.push_back(text(s));
    json failures = json::array();
    if (failure)
        failures.push_back(failureJson("suggest " + args[1], *failure));
    return withFailures({{"suggestions", array}}, failures);
}

// A scraper's entry in the check's report, with the reason it failed; its name goes to `failed`,
// or to `notRun` when the run's budget was spent before it.
void judge(json& entry, const std::optional<FailureReason>& failure, const std::string& name, json& failed,
           json& notRun)
{
    // A scraper that succeeded keeps its entry as it is and is listed in neither array.
    if (!failure)
        return;
    entry["reason"] = failure->reason;
    entry["detail"] = failure->detail;
    if (!failure->url.empty())
        entry["url"] = text(failure->url);
    (failure->reason == "not run" ? notRun : failed).push_back(name);
}

// For each category: list page 1, the detail page of its first entry, a search for that entry's
// first two characters, the suggestions for its first character and the parse page of its first
// episode. Each scraper's finding is reported, a failure with its reason.
json check(const std::vector<std::string>& args, const InspectOptions& options, ExchangeRecorder& recorder)
{
    // check takes no operands beyond the command itself.
    if (args.size() != 1)
        throw UsageError("usage: zorvane-inspect [OPTIONS] check");
    const CatalogueClient catalogue;
    json report = json::object();
    json failed = json::array();
    json notRun = json::array();
    for (const char* category : categories) {
        const std::string name = category;
        json entry;
        std::vector<ListItem> items;
        const auto listFailure =
            runLoad(recorder, [&] { catalogue.loadListPage(category, 1, items); }, [&] { return !items.empty(); });
        ScraperReport list = listReport(items);
        judge(list.entry, listFailure, name + ".list", failed, notRun);
        entry["list"] = list.entry;
        // The list's first item feeds every later step, so without one they are all marked as
        // skipped.
        if (!list.found) {
            // Without an entry there is nothing to open, search or complete: those did not run.
            for (const char* scraper : {"detail", "search", "suggestions", "parse"})
                entry[scraper] = {{"skipped", "the list found no entry to start from"}};
            report[category] = entry;
            continue;
        }

        TitleDetail detail;
        const auto detailFailure = runLoad(
            recorder, [&] { catalogue.loadDetail(category, items.front().detailUrl, detail); },
            [&] { return filled(detail.title) && filled(detail.playUrl); });
        // asked is true here, so found depends only on the title and play address.
        ScraperReport detailed = detailReport(detail, true);
        judge(detailed.entry, detailFailure, name + ".detail", failed, notRun);
        entry["detail"] = detailed.entry;

        // The title is code page 936 text, so it is cut by whole characters: two for the search
        // keyword, one for the suggestion keyword.
        const std::string title = items.front().title;
        std::vector<ListItem> results;
        // -1 stays when the search did not run, for example when the run's budget was already
        // spent.
        int result = -1;
        const auto searchFailure = runLoad(
            recorder, [&] { result = catalogue.searchTitles(firstCharacters(title, 2), results); },
            [&] { return !results.empty(); });
        ScraperReport searched = listReport(results);
        searched.entry["keyword"] = text(firstCharacters(title, 2));
        searched.entry["result"] = result;
        judge(searched.entry, searchFailure, name + ".search", failed, notRun);
        entry["search"] = searched.entry;

        std::vector<std::string> suggestions;
        const auto suggestFailure = runLoad(
            recorder, [&] { fetchSuggestions(firstCharacters(title, 1), suggestions); },
            [&] { return !suggestions.empty(); });
        // Complete only when there is at least one suggestion and every one is non-empty.
        bool suggestionsComplete = !suggestions.empty();
        for (const std::string& s : suggestions)
            suggestionsComplete = suggestionsComplete && filled(s);
        json suggested = {{"keyword", text(firstCharacters(title, 1))},
                          {"count", suggestions.size()},
                          {"first", suggestions.empty() ? json() : json(text(suggestions.front()))},
                          {"complete", suggestionsComplete}};
        judge(suggested, suggestFailure, name + ".suggestions", failed, notRun);
        entry["suggestions"] = suggested;

        // The parse page of the first episode, as the player asks for it.
        const Episode* episode = nullptr;
        // The first source that has any episodes supplies the episode; sources without episodes
        // are passed over.
        for (const PlaySource& source : detail.sources)
            if (episode == nullptr && !source.episodes.empty())
                episode = &source.episodes.front();
        if (episode == nullptr) {
            entry["parse"] = {{"skipped", "the detail found no episode to play"}};
        } else {
            std::string page;
            // The parse address is the configured parse URL with the episode address appended as
            // given.
            const std::string address = options.parseUrl + episode->url;
            const auto parseFailure = runLoad(
                recorder,
                [&] {
                    FetchOutcome outcome;
                    // The outcome is not read; the recorded exchange is what runLoad judges.
                    page = httpGetText(address, interactiveBudget(mebibytes(8)), outcome);
                },
                [&] { return !page.empty(); });
            json parsed = {{"address", text(address)}, {"bytes", page.size()}};
            judge(parsed, parseFailure, name + ".parse", failed, notRun);
            entry["parse"] = parsed;
        }
        report[category] = entry;
    }
    const CatalogueSite& site = catalogueSite();
    // ok needs both arrays empty, so a skipped load still counts as a failure; budgetSeconds shows
    // 90000 ms as 90.
    return {{"site",
             {{"base", site.baseUrl}, {"search", site.searchUrl}, {"suggest", site.suggestionUrl},
              {"parse", options.parseUrl}}},
            {"budgetSeconds", options.budgetMilliseconds / 1000.0},
            {"categories", report},
            {"failed", failed},
            {"notRun", notRun},
            {"ok", failed.empty() && notRun.empty()}};
}

} // namespace

nlohmann::ordered_json runInspectCommand(const std::vector<std::string>& args, const InspectOptions& options,
                                         ExchangeRecorder& recorder)
{
    // No command at all throws the full usage text.
    if (args.empty())
        throw UsageError(inspectUsage());
    const std::string& command = args[0];
    if (command == "check")
        return check(args, options, recorder);
    if (command == "list")
        return list(args, recorder);
    if (command == "detail")
        return detail(args, recorder);
    if (command == "search")
        return search(args, recorder);
    if (command == "suggest")
        return suggest(args, recorder);
    throw UsageError("unknown command \"" + command + "\"\n" + inspectUsage());
}
