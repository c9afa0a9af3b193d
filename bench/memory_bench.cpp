// Memory after 50 page changes on the browse page against memory after the first, on the headless
// toolkit over the real HTTP layer, against the catalogue service (bench/measure.sh starts it in a
// network namespace of its own). A page change is a press of the next-page link, and every tenth a
// press of another category's link; each is waited for until every tile shows its poster.
//
// Prints the resident set size after the first change and after the 50th, then one tab-separated
// line for bench/measure.sh: MEMORY <after first, bytes> <after 50th, bytes> <changes>.

#include <cstdio>
#include <string>
#include <unistd.h>

#include "headless_program.h"
#include "platform/ui/window.h"

#include "platform/ui/window.h"

namespace {

long residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

int main()
{
    constexpr int changes = 50;
    const char* const categories[] = {"超级链接框_电视剧", "超级链接框_动漫", "超级链接框_综艺", "超级链接框_电影"};
    HeadlessProgram program;
    if (!program.open())
        return 2;
    long afterFirst = 0;
    int shown = 0;
    for (int change = 1; change <= changes; ++change) {
        // The tiles still show the last page's posters: wait for the new page's own.
        program.forgetPosters();
        if (change % 10 == 0)
            program.window->control(categories[(change / 10 - 1) % 4]).userPressLeft(1, 1, 0);
        else
            program.window->control("超级链接框2").userPressLeft(1, 1, 0);
        if (program.waitForEveryPoster())
            ++shown;
        if (change == 1)
            afterFirst = residentBytes();
    }
    const long afterLast = residentBytes();
    std::printf("resident after the first page change %.1f MB, after the %dth %.1f MB (%+.1f MB); %d of %d changes "
                "showed every poster\n",
                afterFirst / 1048576.0, changes, afterLast / 1048576.0, (afterLast - afterFirst) / 1048576.0, shown,
                changes);
    std::printf("MEMORY\t%ld\t%ld\t%d\t%d\n", afterFirst, afterLast, changes, shown);
    std::fflush(nullptr);
    std::_Exit(0); // no poster worker is waited for
}
