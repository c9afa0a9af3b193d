/*
 * Measures resident memory from /proc/self: residentMemory reads the current size (VmRSS) and
 * high-water mark (VmHWM), and restartPeak resets that mark. peakGrowthInChild runs work in a
 * forked child that resets the mark, samples before and after the work, and sends the difference
 * to the parent through a pipe. Any failure along the way becomes std::nullopt rather than a
 * number.
 */
#include "peak_memory.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Returns the number after key when line starts with key, else -1; stoll skips the padding and
// stops at the unit, so "VmRSS:    1234 kB" gives 1234.
std::int64_t kibibytesAfter(const std::string& line, const char* key)
{
    return line.rfind(key, 0) == 0 ? std::stoll(line.substr(std::strlen(key))) : -1;
}

} // namespace

std::optional<ResidentMemory> residentMemory()
{
    std::ifstream status("/proc/self/status");
    // Starting at -1 lets a missing line, or an unreadable file, be told apart from a real value.
    ResidentMemory memory{-1, -1};
    for (std::string line; std::getline(status, line);) {
        if (const std::int64_t kib = kibibytesAfter(line, "VmRSS:"); kib >= 0)
            memory.current = kib * 1024;
        if (const std::int64_t kib = kibibytesAfter(line, "VmHWM:"); kib >= 0)
            memory.peak = kib * 1024;
    }
    if (memory.current < 0 || memory.peak < 0)
        return std::nullopt;
    return memory;
}

bool restartPeak()
{
    // Freed heap is handed back before the reset, so the new mark starts from the smaller resident
    // size.
    malloc_trim(0);
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr)
        return false;
    // "5" resets the peak resident size to the present one.
    const bool written = std::fputs("5", clear) >= 0;
    // A buffered write may only reach the kernel when the stream is closed, so fclose must succeed
    // as well.
    return std::fclose(clear) == 0 && written;
}

std::optional<std::int64_t> peakGrowthInChild(const std::function<void()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        std::int64_t growth = -1;
        if (restartPeak()) {
            const std::optional<ResidentMemory> before = residentMemory();
            work();
            const std::optional<ResidentMemory> after = residentMemory();
            if (before && after)
                growth = after->peak - before->current;
        }
        const bool sent = write(pipeEnds[1], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent.
        _exit(sent ? 0 : 1);
    }
    // Closing the write end here makes read see end of file if the child dies without writing,
    // instead of waiting forever.
    close(pipeEnds[1]);
    std::int64_t growth = -1;
    const bool received = read(pipeEnds[0], &growth, sizeof growth) == static_cast<ssize_t>(sizeof growth);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || growth < 0)
        return std::nullopt;
    return growth;
}
