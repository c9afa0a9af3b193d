#include "catalogue/suggestions.h"

#include "catalogue/catalogue_site.h"
#include "catalogue/regex_scan.h"
#include "catalogue/scraper_patterns.h"
#include "net/charset.h"
#include "net/http_request.h"

std::vector<std::string> parseSuggestions(const std::string& response)
{
    std::vector<std::string> suggestions;
    for (const RegexMatch& match : findAllMatches(suggestionPattern(), response))
        suggestions.push_back(groupText(match, 1));
    return suggestions;
}

namespace {

// The service answers with a short list of completions.
constexpr std::size_t suggestionAnswerCap = mebibytes(1);

} // namespace

void fetchSuggestions(const std::string& keyword, std::vector<std::string>& suggestions)
{
    // Cleared before the request, so a failed request leaves no stale suggestions behind.
    suggestions.clear();
    const std::string url = catalogueSite().suggestionUrl + urlEncode(keyword, true, true);
    FetchOutcome outcome;
    const std::string answer = httpGetText(url, interactiveBudget(suggestionAnswerCap), outcome);
    // The quoted strings of an error page ("utf-8" of its charset) are no suggestions.
    if (outcome.failed())
        return;
    // The service's answer is used as it arrives, without conversion.
    suggestions = parseSuggestions(answer);
}
