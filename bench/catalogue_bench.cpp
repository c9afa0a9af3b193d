// Scrape time per page for list, detail and search pages of realistic size and for hostile pages,
// each set against one plain scan of the same bytes (memmem for a marker that is absent).
// The scrapers' parse step is timed on page text, without network or conversion.
//
//   zorvane_bench                 guarded scrapers, and unguarded ones except on the 1.7 MB page
//   zorvane_bench --unguarded-all also the unguarded scan of the 1.7 MB page (about half a minute)

#include <cstring>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "catalogue/detail_page.h"
#include "catalogue/list_page.h"
#include "catalogue/search_page.h"
#include "generated_pages.h"
#include "net/text_extract.h"

namespace {

enum class Scraper { list, detailFilm, detailSeries, detailVariety, search };

struct Page {
    std::string name;
    Scraper scraper;
    std::string text;
    bool hostile;
    bool huge;
};

std::vector<Page> pages()
{
    using namespace generated;
    return {
        {"list 137KB", Scraper::list, listPage(), false, false},
        {"detail film 120KB", Scraper::detailFilm, detailPage(DetailKind::film), false, false},
        {"detail series 120KB", Scraper::detailSeries, detailPage(DetailKind::series), false, false},
        {"detail variety 120KB", Scraper::detailVariety, detailPage(DetailKind::variety), false, false},
        {"search 130KB", Scraper::search, searchPage(), false, false},
        {"hostile search 111KB", Scraper::search, hostileSearchPage(111 * 1024), true, false},
        {"hostile search 1.7MB", Scraper::search, hostileSearchPage(1700 * 1024), true, true},
        {"hostile list LF 117KB", Scraper::list, listPage("\n", 117 * 1024), true, false},
    };
}

std::size_t scrape(const Page& page, ScanGuard guard)
{
    switch (page.scraper) {
    case Scraper::list:
        return parseListPage(page.text, guard).size();
    case Scraper::search: {
        std::vector<ListItem> results;
        parseSearchPage(page.text, results, guard);
        return results.size();
    }
    default: {
        static const char* const categories[] = {"", "dianying", "dianshi", "zongyi"};
        TitleDetail detail;
        applyDetailPage(categories[static_cast<int>(page.scraper)], page.text, detail, guard);
        return detail.sources.size() + detail.sources.front().episodes.size();
    }
    }
}

// The marker cuts (textBetween) that the scrape of this page makes, alone: their share of the time.
std::size_t cutMarkers(const Page& page)
{
    switch (page.scraper) {
    case Scraper::list:
        return textBetween(page.text, "b-listtab-main", "分页").size();
    case Scraper::search:
        // Made only when the main layout finds nothing.
        return page.hostile ? textBetween(page.text, "b-sfigure-list js-sfigure-ul g-clear", "分页").size() : 0;
    case Scraper::detailFilm:
        return textBetween(page.text, "站点排序", "p-body-wrap").size();
    case Scraper::detailSeries:
        return textBetween(page.text, "num-tab-main g-clear js-tab", "p-body-wrap").size();
    case Scraper::detailVariety:
        return textBetween(page.text, "list w-newfigure-list g-clear js-year-page", "content").size();
    }
    return 0;
}

void markerCuts(benchmark::State& state, const Page* page)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cutMarkers(*page));
}

void plainScan(benchmark::State& state, const Page* page)
{
    static const char marker[] = "zorvane-absent-marker";
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(page->text.data(), page->text.size(), marker, sizeof marker - 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->text.size()));
}

void scrapePage(benchmark::State& state, const Page* page, ScanGuard guard)
{
    std::size_t entries = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(entries = scrape(*page, guard));
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->text.size()));
}

// Prints the usual table, then each scrape as a ratio to the plain scan of its page.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime() / 1e9 * timeUnitFactor(run.time_unit);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::cout << "\nScrape time per page (CPU time) as a multiple of one plain scan (goal: realistic <= 10, hostile <= 20);\n"
                     "textBetween: the marker cuts of that scrape alone, already part of the guarded time\n";
        for (const Page& page : pages_) {
            auto scan = seconds_.find("scan/" + page.name);
            if (scan == seconds_.end())
                continue;
            std::cout << std::left << std::setw(24) << page.name << " scan " << std::setw(10)
                      << formatMicroseconds(scan->second);
            for (const char* mode : {"guarded", "unguarded", "textBetween"}) {
                auto scraped = seconds_.find(std::string(mode) + "/" + page.name);
                if (scraped == seconds_.end())
                    continue;
                std::cout << "  " << mode << " " << std::setw(12) << formatMicroseconds(scraped->second) << " x"
                          << std::setw(9) << std::fixed << std::setprecision(1) << scraped->second / scan->second;
            }
            std::cout << (page.hostile ? "  (hostile)" : "") << "\n";
        }
    }

    explicit RatioReporter(const std::vector<Page>& pages) : pages_(pages) {}

private:
    static double timeUnitFactor(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1;
        case benchmark::kMicrosecond:
            return 1e3;
        case benchmark::kMillisecond:
            return 1e6;
        default:
            return 1e9;
        }
    }

    static std::string formatMicroseconds(double seconds)
    {
        std::ostringstream text;
        text << std::fixed << std::setprecision(seconds < 1e-3 ? 1 : 0) << seconds * 1e6 << " us";
        return text.str();
    }

    const std::vector<Page>& pages_;
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    bool unguardedAll = false;
    std::vector<char*> arguments;
    for (int k = 0; k < argc; ++k) {
        if (std::string(argv[k]) == "--unguarded-all")
            unguardedAll = true;
        else
            arguments.push_back(argv[k]);
    }
    int count = static_cast<int>(arguments.size());

    const std::vector<Page> allPages = pages();
    for (const Page& page : allPages) {
        benchmark::RegisterBenchmark(("scan/" + page.name).c_str(), plainScan, &page)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("guarded/" + page.name).c_str(), scrapePage, &page, ScanGuard::on)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("textBetween/" + page.name).c_str(), markerCuts, &page)
            ->Unit(benchmark::kMicrosecond);
        if (!page.huge || unguardedAll) {
            auto* unguarded = benchmark::RegisterBenchmark(("unguarded/" + page.name).c_str(), scrapePage, &page,
                                                           ScanGuard::off);
            unguarded->Unit(benchmark::kMicrosecond);
            if (page.hostile)
                unguarded->Iterations(1);
        }
    }
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter(allPages);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
