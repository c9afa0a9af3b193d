// libFuzzer target for the detail page scraper (catalogue/detail_page: applyDetailPage), page text
// in, for films ("dianying"), series ("dianshi", "dongman" and any other category) and variety
// shows ("zongyi"):
// - the guarded scan, and one that reads every match it can off the literals, give exactly what the
//   unguarded one gives (on pages up to 2 KB; above, the two guarded readings agree);
// - without a head match the answer is false and the record stays exactly as it was;
// - with one, the head fields are the same whatever the category, and every category other than
//   films and variety shows reads like a series;
// - a film gets one source a site, each with one unnamed episode; series and variety shows fill
//   the first source's episodes and leave the other sources as they were; a variety episode's name
//   is its date hint, a space and its title.
// Build and run: fuzz/run_all.sh.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/detail_page.h"
#include "fuzz_support.h"

using fuzz::check;

namespace {

// A record some earlier page filled: two sources, the first with two episodes.
TitleDetail earlierRecord()
{
    TitleDetail detail;
    detail.title = "earlier title";
    detail.playUrl = "http://earlier.example/play";
    detail.posterUrl = "http://earlier.example/poster.jpg";
    detail.synopsis = "earlier synopsis";
    detail.sources = {PlaySource{"site one", {Episode{"1", "http://earlier.example/1"}, Episode{"2", "http://earlier.example/2"}}},
                      PlaySource{"site two", {Episode{"a", "http://earlier.example/a"}}}};
    return detail;
}

struct Applied {
    bool found;
    TitleDetail detail;
};

// Whether a call also checks the guarded scans against the engine alone and against the literals'
// reading. Once for each set of patterns is enough (films, series, variety shows): what the scans
// find does not depend on the record, and the engine alone is by far the slowest part of a run.
enum class CompareScans { yes, no };

// The engine alone backtracks without bound on large hostile pages, which is what the guard is
// for: a run over such a page took seconds. It is compared on pages up to this size; above it the
// literals' reading is compared with the guarded scan.
constexpr std::size_t engineComparisonLimit = 2048;

Applied apply(const std::string& category, const std::string& page, const TitleDetail& start,
              CompareScans compare = CompareScans::no)
{
    Applied guarded{false, start};
    guarded.found = applyDetailPage(category, page, guarded.detail, ScanGuard::on);
    if (compare == CompareScans::no)
        return guarded;
    if (page.size() <= engineComparisonLimit) {
        Applied unguarded{false, start};
        unguarded.found = applyDetailPage(category, page, unguarded.detail, ScanGuard::off);
        check(guarded.found == unguarded.found && guarded.detail == unguarded.detail,
              "the guarded scan gives what the unguarded one gives");
    }
    Applied fromLiterals{false, start};
    fromLiterals.found = applyDetailPage(category, page, fromLiterals.detail, ScanGuard::literalsFirst);
    check(fromLiterals.found == guarded.found && fromLiterals.detail == guarded.detail,
          "matches read off the literals are the engine's");
    return guarded;
}

bool sameHead(const TitleDetail& a, const TitleDetail& b)
{
    return a.title == b.title && a.playUrl == b.playUrl && a.posterUrl == b.posterUrl && a.synopsis == b.synopsis;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page = fuzz::textOf(data, size);
    const TitleDetail earlier = earlierRecord();

    const Applied film = apply("dianying", page, earlier, CompareScans::yes);
    const Applied series = apply("dianshi", page, earlier, CompareScans::yes);
    const Applied variety = apply("zongyi", page, earlier, CompareScans::yes);
    check(film.found == series.found && series.found == variety.found, "the head is found whatever the category");
    if (!film.found) {
        check(film.detail == earlier && series.detail == earlier && variety.detail == earlier,
              "without a head the record stays as it was");
        check(apply("dianying", page, TitleDetail{}).detail == TitleDetail{}, "without a head a new record stays new");
        return 0;
    }
    check(sameHead(film.detail, series.detail) && sameHead(series.detail, variety.detail), "the head does not depend on the category");
    check(page.find(film.detail.title) != std::string::npos && page.find(film.detail.synopsis) != std::string::npos
              && page.find(film.detail.playUrl) != std::string::npos && page.find(film.detail.posterUrl) != std::string::npos,
          "the head fields are text of the page");
    check(film.detail.title.find("</h1>\r") == std::string::npos, "a title ends at the first closing h1 and CR");

    check(film.detail.sources.size() <= fuzz::occurrences(page, "data-daochu"), "a film source for each site at most");
    for (const PlaySource& source : film.detail.sources) {
        check(source.episodes.size() == 1 && source.episodes[0].name.empty(), "a film source has one unnamed episode");
        check(page.find(source.name) != std::string::npos && page.find(source.episodes[0].url) != std::string::npos,
              "a film source's name and address are text of the page");
    }

    check(apply("dongman", page, earlier).detail == series.detail, "animation reads like a series");
    check(apply("other", page, earlier).detail == series.detail, "an unknown category reads like a series");

    for (const TitleDetail* detail : {&series.detail, &variety.detail}) {
        check(detail->sources.size() == earlier.sources.size(), "an episode list keeps the sources");
        check(detail->sources[0].name == earlier.sources[0].name, "an episode list keeps the first source's name");
        check(detail->sources[1] == earlier.sources[1],
              "an episode list leaves the other sources as they were");
    }
    for (const Episode& episode : series.detail.sources[0].episodes) {
        check(episode.name.empty(), "a series episode has no name");
        check(page.find(episode.url) != std::string::npos, "a series episode's address is text of the page");
    }
    check(series.detail.sources[0].episodes.size() <= fuzz::occurrences(page, "data-daochu"), "a series episode for each link at most");
    for (const Episode& episode : variety.detail.sources[0].episodes) {
        check(episode.name.find(' ') != std::string::npos, "a variety episode's name joins its date hint and title with a space");
        check(page.find(episode.url) != std::string::npos, "a variety episode's address is text of the page");
    }
    check(variety.detail.sources[0].episodes.size() <= fuzz::occurrences(page, " title='"), "a variety episode for each title at most");

    // A film page without sites, then a series page, still gives the series its episodes.
    TitleDetail emptied = film.detail;
    emptied.sources.clear();
    const Applied after = apply("dianshi", page, emptied);
    check(after.found && after.detail.sources.size() == 1 && after.detail.sources[0].episodes.size() == series.detail.sources[0].episodes.size(),
          "a record without sources gets a first source for its episodes");
    return 0;
}
