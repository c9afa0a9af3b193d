// Scrape time per page for list, detail and search pages of realistic size and for hostile pages,
// each set against one plain scan of the same bytes (memmem for a marker that is absent).
// The scrapers' parse step is timed on page text, without network or conversion.
//
// Pages as the service sends them (UTF-8) are timed as the catalogue client handles them: converted
// with utf8ToGbk, then scraped; beside it, the conversion alone and the conversion through UTF-16
// (toWide then fromWide) that utf8ToGbk makes in one pass. These are the pages given with --served
// and 1 MB hostile pages made here.
//
//   zorvane_bench                 guarded scrapers, and unguarded ones except on the 1.7 MB page
//   zorvane_bench --unguarded-all also the unguarded scan of the 1.7 MB page (about half a minute)
//   zorvane_bench --served DIR    also DIR/{list,detail-film,detail-series,detail-variety,search}.html
//   zorvane_bench --table         also one tab-separated line a served or hostile page, for bench/measure.sh

#include <cstring>
#include <fstream>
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
#include "net/charset.h"
#include "net/text_extract.h"

namespace {

// The values double as indexes into the category tables. detailFilm is 1, detailSeries 2 and
// detailVariety 3, which pick "dianying", "dianshi" and "zongyi".
enum class Scraper { list, detailFilm, detailSeries, detailVariety, search };

// A hostile page runs its unguarded scrape for one iteration only. A huge page gets no unguarded
// run at all unless --unguarded-all is given.
struct Page {
    std::string name;
    Scraper scraper;
    std::string text;
    bool hostile;
    bool huge;
};

// The names carry the page sizes and become benchmark names behind a "scan/", "guarded/",
// "unguarded/" or "textBetween/" prefix, which the reporter matches on.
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

// Returns a count of what the scrape found, so each iteration has a result that DoNotOptimize
// keeps alive. For a detail page the count is the number of sources plus the first source's
// episodes.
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
        // Indexed by the enum's value; the empty first entry belongs to list, which never reaches
        // this case.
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
    // No bytes processed are set here, so these runs report time only; the reporter reads their
    // CPU time by name.
    for (auto _ : state)
        benchmark::DoNotOptimize(cutMarkers(*page));
}

void plainScan(benchmark::State& state, const Page* page)
{
    // A marker that no page holds, so memmem reads the whole page on every iteration; "sizeof
    // marker - 1" leaves out the terminating null.
    static const char marker[] = "zorvane-absent-marker";
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(page->text.data(), page->text.size(), marker, sizeof marker - 1));
    // The byte count is iterations times page size. For example, 10 000 iterations over a 137 KB
    // page count about 1.4 GB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->text.size()));
}

void scrapePage(benchmark::State& state, const Page* page, ScanGuard guard)
{
    // Holds the last iteration's count, reported as the "entries" counter so that a scrape finding
    // nothing stands out.
    std::size_t entries = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(entries = scrape(*page, guard));
    state.counters["entries"] = static_cast<double>(entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->text.size()));
}

// The same category table as in scrape, here for the served pages.
const char* const detailCategories[] = {"", "dianying", "dianshi", "zongyi"};

// A page as the service sends it: UTF-8 bytes.
struct ServedPage {
    std::string name;
    Scraper scraper;
    std::string bytes;
};

// What the catalogue client does with a page that has arrived: converts it, then scrapes it.
std::size_t convertAndScrape(const ServedPage& page)
{
    // The conversion runs inside every iteration, so the served times include it.
    const std::string text = utf8ToGbk(page.bytes);
    switch (page.scraper) {
    case Scraper::list:
        return parseListPage(text).size();
    case Scraper::search: {
        std::vector<ListItem> results;
        parseSearchPage(text, results);
        return results.size();
    }
    default: {
        TitleDetail detail;
        applyDetailPage(detailCategories[static_cast<int>(page.scraper)], text, detail);
        // Unlike scrape, this counts the episodes of every source.
        std::size_t found = detail.sources.size();
        for (const auto& source : detail.sources)
            found += source.episodes.size();
        return found;
    }
    }
}

std::vector<ServedPage> servedPages(const std::string& folder)
{
    const std::pair<const char*, Scraper> files[] = {{"list", Scraper::list},
                                                     {"detail-film", Scraper::detailFilm},
                                                     {"detail-series", Scraper::detailSeries},
                                                     {"detail-variety", Scraper::detailVariety},
                                                     {"search", Scraper::search}};
    std::vector<ServedPage> pages;
    for (const auto& [file, scraper] : files) {
        // A file that cannot be opened reads as empty, and like an empty file it is skipped with a
        // message.
        std::ifstream in(folder + "/" + file + ".html", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            std::cerr << "no page " << folder << "/" << file << ".html\n";
            continue;
        }
        // The "served " prefix keeps these names apart from those of the generated pages.
        pages.push_back({std::string("served ") + file, scraper, std::move(bytes)});
    }
    return pages;
}

// Hostile pages of 1 MB as the service would send them (UTF-8), for the list, film detail and search
// scrapers: a start marker and no end marker; 100 000 "<" where a pattern waits for its last
// literal; 5000 entries that each stop short of a match, then one whole entry.
std::vector<ServedPage> hostilePages()
{
    constexpr std::size_t megabyte = 1024 * 1024;
    // Appends furniture up to the given size; text already that long or longer is left as it is.
    auto pad = [](std::string text, std::size_t bytes) {
        // Page furniture after the body, up to the size.
        return text.size() < bytes ? text + generated::furniture(bytes - text.size()) : text;
    };
    // Exactly count copies. For example, 100 000 copies of a 9-byte piece give 900 000 bytes.
    auto repeat = [](const std::string& piece, int count) {
        std::string text;
        text.reserve(piece.size() * static_cast<std::size_t>(count));
        for (int n = 0; n < count; ++n)
            text += piece;
        return text;
    };
    // Adds whole copies until the size is reached, so the text may pass it by up to one piece less
    // a byte.
    auto fill = [](const std::string& piece, std::size_t bytes) {
        std::string text;
        while (text.size() < bytes)
            text += piece;
        return text;
    };
    const std::string detailHead = "<div class=\"top-list\"><div>大海报</div><a href=\"http://v.example/play/1.html\">"
                                   "<img src=\"http://p.example/big.jpg\"></a></div>\r\n<h1>影片名称</h1>\r\n"
                                   "<p class=\"item-desc\"><span>简介：</span>简介文字。</p>\r\n";
    const std::string listEntry = "<li class=\"item\"><a href=\"/m/dy0001.html\"><img src=\"http://127.0.0.1:8470/poster/"
                                  "dy0001.png\"><span class=\"s1\">渔村奇缘</span>\r\n</a></li>\r\n";
    const std::string siteLink = "<a data-daochu=\"to=site\" class=\"ea-site\" href=\"http://v.example/p.html\">站点</a>\r\n";
    const std::string searchEntry = "<div class=\"result-figure index-dianying\"><div class=\"m-mainpic g-clear\"><a class="
                                    "\"b-mainpic\" href=\"/m/dy0001.html\"><i class=\"g-playicon js-playicon\"></i><img src="
                                    "\"http://p.example/s.jpg\" alt=\"渔村奇缘\"></a></div></div>\r\n";
    const std::string fallbackEntry = "<li><a href='/m/dy0001.html' data-src='http://p.example/s.jpg' title='渔村奇缘'></a></li>\r\n";
    // An entry cut short: each pattern's last literal is missing.
    const std::string listPart = "<li class=\"item\"><a href=\"/m/dy0001.html\"><img src=\"http://127.0.0.1:8470/poster/"
                                 "dy0001.png\"><span class=\"s1\">渔村奇缘 " + std::string(80, ' ') + "</li>\r\n";
    const std::string sitePart = "<a data-daochu=\"to=site\" class=\"ea-site\" href=\"http://v.example/p.html " +
                                 std::string(130, ' ') + "\r\n";
    const std::string searchPart = "<div class=\"result-figure index-dianying\"><div class=\"m-mainpic g-clear\"><a class="
                                   "\"b-mainpic\" href=\"/m/dy0001.html\"><img src=\"http://p.example/s.jpg\" data-title=\"x\">\r\n";
    // Each piece is 9 bytes ("</span>" and two spaces) holding one "<", so this run is 900 000
    // bytes.
    const std::string lessThans = repeat("</span>  ", 100000);      // 100 000 "<", none followed by "\r"
    // "<i class " is also 9 bytes, 900 000 in all.
    const std::string bareLessThans = repeat("<i class ", 100000); // 100 000 "<", no quote, no ">"

    // The "no end marker" pages are filled past 1 MB with whole entries after the start marker.
    // The rest are padded to 1 MB with furniture after their body.
    std::vector<ServedPage> pages = {
        {"hostile 1MB list no end marker", Scraper::list,
              "<div class=\"b-listtab-main\">\r\n" + fill(listEntry, megabyte)},
        {"hostile 1MB list 100k <", Scraper::list,
              pad("<div class=\"b-listtab-main\">\r\n<li class=\"item\"><a href=\"/m/a.html\"><img src=\"p.png\">"
                  "<span class=\"s1\">" + lessThans + "分页", megabyte)},
        {"hostile 1MB list 5000 partial", Scraper::list,
              pad("<div class=\"b-listtab-main\">\r\n" + repeat(listPart, 5000) + listEntry + "分页", megabyte)},
        {"hostile 1MB detail no end marker", Scraper::detailFilm,
              detailHead + "<div>站点排序</div>\r\n" + fill(siteLink, megabyte)},
        {"hostile 1MB detail 100k <", Scraper::detailFilm,
              pad(detailHead + "<div>站点排序</div>\r\n<a data-daochu=\"to=site\" " + bareLessThans + "p-body-wrap", megabyte)},
        {"hostile 1MB detail 5000 partial", Scraper::detailFilm,
              pad(detailHead + "<div>站点排序</div>\r\n" + repeat(sitePart, 5000) + siteLink + "p-body-wrap", megabyte)},
        {"hostile 1MB search no end marker", Scraper::search,
              "<ul class=\"b-sfigure-list js-sfigure-ul g-clear\">\r\n" + fill(fallbackEntry, megabyte)},
        {"hostile 1MB search 100k <", Scraper::search,
              pad("<div class=\"result-figure index-dianying\"><div class=\"m-mainpic g-clear\"><a class=\"b-mainpic\" "
                  "href=\"/m/a.html\"><i class=\"g-playicon js-playicon\"></i><img src=\"s.jpg\" alt=\"" + bareLessThans,
                  megabyte)},
        {"hostile 1MB search 5000 partial", Scraper::search,
              pad(repeat(searchPart, 5000) + searchEntry, megabyte)},
    };
    for (ServedPage& page : pages)
        page.bytes = gbkToUtf8(page.bytes); // written here in code page 936; the service sends UTF-8
    return pages;
}

void servedScan(benchmark::State& state, const ServedPage* page)
{
    // The same absent marker as plainScan, here over the UTF-8 bytes; it is the baseline for each
    // served page.
    static const char marker[] = "zorvane-absent-marker";
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(page->bytes.data(), page->bytes.size(), marker, sizeof marker - 1));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->bytes.size()));
}

void servedConvertAndScrape(benchmark::State& state, const ServedPage* page)
{
    std::size_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = convertAndScrape(*page));
    // Holds the last iteration's count, reported as the "found" counter.
    state.counters["found"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page->bytes.size()));
}

void servedConvert(benchmark::State& state, const ServedPage* page)
{
    // Times the conversion alone; no count or bytes are set.
    for (auto _ : state)
        benchmark::DoNotOptimize(utf8ToGbk(page->bytes));
}

// The conversion as two halves through UTF-16, as it was made before it became one pass.
void servedConvertThroughUtf16(benchmark::State& state, const ServedPage* page)
{
    // 936 is the target code page given to fromWide; the second table sets this against utf8ToGbk.
    for (auto _ : state)
        benchmark::DoNotOptimize(fromWide(toWide(page->bytes), 936));
}

// Prints the usual table, then each scrape as a ratio to the plain scan of its page.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the default console table. It also records each run's CPU time per iteration, in
    // seconds and by function name, for the ratio tables that Finalize prints.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Only plain iteration runs without error count; aggregates such as the means of
        // repetitions are passed over.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime() / 1e9 * timeUnitFactor(run.time_unit);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::cout << "\nScrape time per page (CPU time) as a multiple of one plain scan (goal: realistic <= 10, hostile <= 20);\n"
                     "textBetween: the marker cuts of that scrape alone, already part of the guarded time\n";
        // Prints one line per generated page, in the order pages() gives them. A page whose scan
        // did not run, as under a filter, is left out.
        for (const Page& page : pages_) {
            auto scan = seconds_.find("scan/" + page.name);
            if (scan == seconds_.end())
                continue;
            std::cout << std::left << std::setw(24) << page.name << " scan " << std::setw(10)
                      << formatMicroseconds(scan->second);
            for (const char* mode : {"guarded", "unguarded", "textBetween"}) {
                auto scraped = seconds_.find(std::string(mode) + "/" + page.name);
                // A mode that did not run is skipped, as with the unguarded run of the 1.7 MB page
                // without --unguarded-all.
                if (scraped == seconds_.end())
                    continue;
                std::cout << "  " << mode << " " << std::setw(12) << formatMicroseconds(scraped->second) << " x"
                          << std::setw(9) << std::fixed << std::setprecision(1) << scraped->second / scan->second;
            }
            std::cout << (page.hostile ? "  (hostile)" : "") << "\n";
        }
        // hostilePages are always added, so this heading always prints.
        if (!served_.empty())
            std::cout << "\nPages as sent (UTF-8): converted and scraped, as a multiple of one plain scan; the conversion\n"
                         "alone, in one pass and through UTF-16\n";
        for (const ServedPage& page : served_) {
            const double scan = seconds("served-scan/" + page.name);
            const double whole = seconds("served/" + page.name);
            const double convert = seconds("served-convert/" + page.name);
            const double halves = seconds("served-through-utf16/" + page.name);
            // seconds gives 0 for a run that did not happen, so a page without its scan or its
            // whole run is skipped rather than divided by zero.
            if (scan <= 0 || whole <= 0)
                continue;
            std::cout << std::left << std::setw(34) << page.name << std::right << std::setw(9) << page.bytes.size()
                      << " B  scan " << std::setw(10) << formatMicroseconds(scan) << "  converted+scraped "
                      << std::setw(10) << formatMicroseconds(whole) << " x" << std::setw(7) << std::fixed
                      << std::setprecision(1) << whole / scan << "  one pass " << std::setw(10)
                      << formatMicroseconds(convert) << "  through UTF-16 " << std::setw(10)
                      << formatMicroseconds(halves) << " (x" << std::setprecision(1) << halves / convert << ")\n";
            // The tab-separated line carries seconds as plain numbers rather than formatted
            // microseconds.
            if (table_)
                table_lines_ << "PAGE\t" << page.name << "\t" << page.bytes.size() << "\t" << scan << "\t" << whole
                             << "\t" << convert << "\t" << halves << "\n";
        }
        // The collected lines go out after the whole table; without --table there are none.
        std::cout << table_lines_.str();
    }

    // Holds references, so both vectors must outlive the reporter, as they do in main.
    RatioReporter(const std::vector<Page>& pages, const std::vector<ServedPage>& served, bool table)
        : pages_(pages), served_(served), table_(table)
    {
    }

private:
    // Factor from the unit to nanoseconds; any other unit is taken as seconds.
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
        // One decimal below a millisecond, none from there on: 0.00025 s prints "250.0 us" and
        // 0.0123 s prints "12300 us".
        text << std::fixed << std::setprecision(seconds < 1e-3 ? 1 : 0) << seconds * 1e6 << " us";
        return text.str();
    }

    double seconds(const std::string& name) const
    {
        auto found = seconds_.find(name);
        // 0 stands for a run that did not happen, which Finalize treats as missing.
        return found == seconds_.end() ? 0 : found->second;
    }

    const std::vector<Page>& pages_;
    const std::vector<ServedPage>& served_;
    bool table_;
    std::ostringstream table_lines_;
    // Keyed by the full benchmark name, for example "guarded/list 137KB".
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv)
{
    bool unguardedAll = false;
    bool table = false;
    std::string servedFolder;
    std::vector<char*> arguments;
    // k starts at 0, so the program name goes on to the benchmark library with the other
    // unrecognised arguments.
    for (int k = 0; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--unguarded-all")
            unguardedAll = true;
        else if (argument == "--table")
            table = true;
        else if (argument == "--served" && k + 1 < argc)
            servedFolder = argv[++k];
        else
            arguments.push_back(argv[k]);
    }
    int count = static_cast<int>(arguments.size());

    // The benchmarks keep pointers to these pages, so this vector is built once and left unchanged
    // while they are registered and run.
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
            // A hostile page gets one unguarded iteration instead of as many as the library would
            // choose.
            if (page.hostile)
                unguarded->Iterations(1);
        }
    }
    // served is complete before any pointer to its elements is taken, since a later push_back
    // could move them.
    std::vector<ServedPage> served = servedFolder.empty() ? std::vector<ServedPage>() : servedPages(servedFolder);
    for (ServedPage& page : hostilePages())
        served.push_back(std::move(page));
    for (const ServedPage& page : served) {
        benchmark::RegisterBenchmark(("served-scan/" + page.name).c_str(), servedScan, &page)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("served/" + page.name).c_str(), servedConvertAndScrape, &page)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("served-convert/" + page.name).c_str(), servedConvert, &page)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("served-through-utf16/" + page.name).c_str(), servedConvertThroughUtf16, &page)
            ->Unit(benchmark::kMicrosecond);
    }
    // Parses the arguments left over, such as a filter, and updates count to match.
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter(allPages, served, table);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
