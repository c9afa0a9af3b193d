// What a user waits for on the browse and search pages, against a catalogue service that answers
// every request after a fixed delay, each figure set against its baseline measured in the same run:
//
// - one search with 24 results: the time until the search page is shown, against fetching the same
//   24 posters one after another;
// - one category choice: the time until the 30th poster is shown, against one list round trip plus
//   the workers' 300 ms of start spacing plus one poster round trip.
//
// Runs the real pages on the headless toolkit, over the real HTTP layer. bench/pages_bench.sh starts
// the service with --delay-ms 100 in a network namespace of its own and runs this.

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread> // also std::chrono clocks, without <chrono>
#include <vector>

#include "endpoints.h"
#include "headless_program.h"
#include "net/http_request.h"
#include "platform/inet/plain_fetch.h"
#include "platform/picture/picture.h"
#include "platform/ui/window.h"
#include "views/shared_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename Action>
double timed(Action action)
{
    const Clock::time_point start = Clock::now();
    action();
    return millisecondsSince(start);
}

// The middle of five timings, after one to warm the connection up.
template <typename Action>
double medianOfFive(Action action)
{
    action();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i)
        times.push_back(timed(action));
    std::sort(times.begin(), times.end());
    return times[2];
}

void printRow(const char* figure, double measured, double baseline, const char* target, bool met)
{
    std::printf("| %-52s | %8.0f ms | %8.0f ms | %6.2fx | %-6s | %-4s |\n", figure, measured, baseline,
                baseline > 0 ? measured / baseline : 0.0, target, met ? "met" : "MISS");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string keyword = argc > 1 ? argv[1] : "夜"; // the demo catalogue has more than 24 titles with it
    HeadlessProgram program;
    if (!program.open())
        return 2;
    ui::Window& window = *program.window;

    const std::string listUrl = std::string(catalogueBaseUrl) +
                                "/dianshi/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=1";
    const double listTrip = medianOfFive([&] { httpGetText(listUrl); });
    const std::string posterUrl = sharedState().listItems.front().posterUrl;
    const double posterTrip = medianOfFive([&] { fetchUrlBytes(posterUrl); });

    // A category choice, until its 30th poster is shown. Each action runs once before it is timed:
    // the service draws a poster when it is first asked for, and that is not the program's time.
    double browseShown = 0;
    for (int run = 0; run < 2; ++run) {
        program.forgetPosters();
        const Clock::time_point chosen = Clock::now();
        window.control("超级链接框_电视剧").userPressLeft(1, 1, 0);
        program.waitForEveryPoster();
        browseShown = millisecondsSince(chosen);
    }
    const std::size_t listed = sharedState().listItems.size();

    // A search, until its page is shown.
    ui::Control& searchBox = window.control("编辑框_搜索");
    searchBox.setText(keyword); // asks for suggestions, which are not timed
    double searchShown = 0;
    for (int run = 0; run < 2; ++run)
        searchShown = timed([&] { window.control("超级按钮_搜索").userClick(); });
    std::vector<std::string> posters;
    for (const ListItem& result : sharedState().searchResults)
        posters.push_back(result.posterUrl);
    posters.resize(std::min<std::size_t>(posters.size(), searchTileCount));
    const double oneAfterAnother = timed([&] {
        for (const std::string& url : posters)
            fetchUrlBytes(url);
    });

    std::printf("round trips: list page %.0f ms, poster %.0f ms; %zu entries listed, %zu search posters\n\n",
                listTrip, posterTrip, listed, posters.size());
    std::printf("| %-52s | %11s | %11s | %7s | %-6s | %-4s |\n", "figure", "measured", "baseline", "ratio",
                "target", "");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(13, '-').c_str(),
                std::string(13, '-').c_str(), std::string(9, '-').c_str(), std::string(8, '-').c_str(),
                std::string(6, '-').c_str());
    const double searchGain = oneAfterAnother / searchShown;
    std::printf("| %-52s | %8.0f ms | %8.0f ms | %6.2fx | %-6s | %-4s |\n",
                "search page shown (baseline: posters one by one)", searchShown, oneAfterAnother, searchGain,
                ">= 10x", searchGain >= 10 ? "met" : "MISS");
    const double browseBaseline = listTrip + 300 + posterTrip;
    printRow("30th browse poster shown (list + 300 ms + poster)", browseShown, browseBaseline, "<= 1.1x",
             browseShown <= 1.1 * browseBaseline);

    std::fflush(nullptr);
    std::_Exit(0); // no poster worker is waited for
}
