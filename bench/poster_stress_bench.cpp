// The browse page's poster workers against hostile poster hosts, on the headless toolkit over the
// real HTTP layer; bench/poster_stress.sh starts the catalogue service with the fault each phase
// needs, in a network namespace of its own.
//
//   paging: every poster hangs; the next-page link is pressed 40 times, 50 ms apart. A sampler
//           reads the process's thread count every 2 ms: the peak, and the count and resident
//           memory before the first press and 3 s after the last.
//           Prints: PAGING <threads before> <peak threads> <threads after> <rss before> <rss after>
//   huge:   every poster is 80 MiB, broken off at the 16 MiB cap, so all 30 fail. Resident memory
//           before the list loads and once the 30 have failed.
//           Prints: HUGE <rss before> <rss after> <failed posters>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "headless_program.h"
#include "views/shared_state.h"

namespace {

long statusField(const char* name)
{
    long value = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(name);
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::strncmp(line, name, length) == 0)
                value = std::atol(line + length);
        std::fclose(status);
    }
    return value;
}

long threads() { return statusField("Threads:"); }
long residentBytes() { return statusField("VmRSS:") * 1024; }

int paging(HeadlessProgram& program)
{
    program.window->raiseCreated();
    program.toolkit.drainUntil([] { return false; }, 500);
    const long threadsBefore = threads();
    const long before = residentBytes();
    std::atomic<bool> sampling{true};
    std::atomic<long> peak{threadsBefore};
    std::thread sampler([&] {
        while (sampling) {
            const long now = threads();
            if (now > peak)
                peak = now;
            usleep(2000);
        }
    });
    for (int press = 0; press < 40; ++press) {
        program.window->control("超级链接框2").userPressLeft(1, 1, 0);
        program.toolkit.drainUntil([] { return false; }, 50);
    }
    program.toolkit.drainUntil([] { return false; }, 3000);
    sampling = false;
    sampler.join();
    const long threadsAfter = threads();
    const long after = residentBytes();
    // The sampler itself is one of the threads counted.
    std::printf("paging 40 times past hanging posters: %ld threads before, peak %ld, %ld after; resident %.1f MB "
                "before, %.1f MB after\n",
                threadsBefore, peak.load() - 1, threadsAfter, before / 1048576.0, after / 1048576.0);
    std::printf("PAGING\t%ld\t%ld\t%ld\t%ld\t%ld\n", threadsBefore, peak.load() - 1, threadsAfter, before, after);
    return 0;
}

int huge(HeadlessProgram& program)
{
    const long before = residentBytes();
    program.window->raiseCreated();
    const bool all = program.waitForEveryPoster();
    // The workers have posted; let them end.
    program.toolkit.drainUntil([] { return false; }, 1000);
    const long after = residentBytes();
    std::printf("30 posters broken off at 16 MiB: resident %.1f MB before, %.1f MB after (%+.1f MB)%s\n",
                before / 1048576.0, after / 1048576.0, (after - before) / 1048576.0,
                all ? "" : "; not every poster was tried");
    std::printf("HUGE\t%ld\t%ld\t%d\n", before, after, all ? 30 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string phase = argc > 1 ? argv[1] : "";
    HeadlessProgram program;
    int code = 2;
    if (phase == "paging")
        code = paging(program);
    else if (phase == "huge")
        code = huge(program);
    else
        std::fprintf(stderr, "usage: zorvane_poster_stress_bench paging|huge\n");
    std::fflush(nullptr);
    std::_Exit(code); // hanging workers are not waited for
}
