#include "catalogue/detail_page.h"

#include <algorithm>

#include "catalogue/load_outcome.h"
#include "catalogue/scraper_patterns.h"
#include "net/charset.h"
#include "net/text_extract.h"
#include "platform/bytes.h"
#include "platform/inet/plain_fetch.h"

namespace {

// A detail page is some tens of kilobytes; one far larger is not a detail page.
constexpr std::size_t detailPageCap = mebibytes(8);

// The branches of a detail page; every category but films and variety shows reads like a series.
enum class Branch { film, series, variety };

Branch branchOf(const std::string& category)
{
    if (category == "dianying")
        return Branch::film;
    if (category == "zongyi")
        return Branch::variety;
    return Branch::series;
}

void fillFilmSources(const std::string& pageText, TitleDetail& detail, ScanGuard guard)
{
    const std::string stretch = textBetween(pageText, "站点排序", "p-body-wrap");
    const std::vector<RegexMatch> matches = findAllMatches(detailFilmPattern(), stretch, guard);
    recreate(detail.sources, matches.size());
    for (std::size_t k = 0; k < matches.size(); ++k) {
        detail.sources[k].name = groupText(matches[k], 2);
        detail.sources[k].episodes[0].url = groupText(matches[k], 1);
    }
}

// The episode lists of the other branches go to source 1, which a film page without sources may
// have left missing.
std::vector<Episode>& firstSourceEpisodes(TitleDetail& detail)
{
    if (detail.sources.empty())
        detail.sources.emplace_back();
    return detail.sources.front().episodes;
}

void fillSeriesEpisodes(const std::string& pageText, TitleDetail& detail, ScanGuard guard)
{
    const std::string stretch = textBetween(pageText, "num-tab-main g-clear js-tab", "p-body-wrap");
    const std::vector<RegexMatch> matches = findAllMatches(detailSeriesPattern(), stretch, guard);
    std::vector<Episode>& episodes = firstSourceEpisodes(detail);
    recreate(episodes, matches.size());
    for (std::size_t k = 0; k < matches.size(); ++k)
        episodes[k].url = groupText(matches[k], 1);
}

void fillVarietyEpisodes(const std::string& pageText, TitleDetail& detail, ScanGuard guard)
{
    const std::string stretch = textBetween(pageText, "list w-newfigure-list g-clear js-year-page", "content");
    const std::vector<RegexMatch> matches = findAllMatches(detailVarietyPattern(), stretch, guard);
    std::vector<Episode>& episodes = firstSourceEpisodes(detail);
    recreate(episodes, matches.size());
    for (std::size_t k = 0; k < matches.size(); ++k) {
        episodes[k].url = groupText(matches[k], 2);
        // The date hint first, then the episode's title.
        episodes[k].name = groupText(matches[k], 3) + " " + groupText(matches[k], 1);
    }
}

} // namespace

bool applyDetailPage(const std::string& category, const std::string& pageText, TitleDetail& detail,
                     ScanGuard guard)
{
    // Only the first head match counts, so the search stops there.
    const std::vector<RegexMatch> heads = findAllMatches(detailHeadPattern(), pageText, guard, 1);
    if (heads.empty())
        return false;
    detail.playUrl = groupText(heads[0], 1);
    detail.posterUrl = groupText(heads[0], 2);
    detail.title = groupText(heads[0], 3);
    detail.synopsis = groupText(heads[0], 4);

    switch (branchOf(category)) {
    case Branch::film:
        fillFilmSources(pageText, detail, guard);
        break;
    case Branch::series:
        fillSeriesEpisodes(pageText, detail, guard);
        break;
    case Branch::variety:
        fillVarietyEpisodes(pageText, detail, guard);
        break;
    }
    return true;
}

void loadDetail(const std::string& category, const std::string& detailUrl, TitleDetail& detail)
{
    // The address is fetched as given.
    FetchOutcome outcome;
    std::string body;
    {
        const Bytes bytes = fetchUrlBytes(detailUrl, interactiveBudget(detailPageCap), outcome);
        // A failed fetch (an error status or a page cut short, whose head may be whole while its
        // episode list is not) leaves the record as it was.
        setLastLoadOutcome(loadOutcomeOf(outcome));
        if (outcome.failed())
            return;
        // The text ends at the first zero byte; taken in one piece rather than byte by byte.
        body.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
    }
    // A page without the title's head is no detail page: the record stays as it was.
    if (!applyDetailPage(category, utf8ToGbk(body), detail))
        setLastLoadOutcome({LoadFailure::Unreadable, outcome.status});
}
