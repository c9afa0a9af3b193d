// Thirty hostile 7000 x 7000 posters decoding at once for browse tiles, as the browse page's poster
// workers do: how far the process's peak resident memory rises above where it stood before the
// posters arrived, against the 300 MB they may take. Each poster's bytes are a copy of their own, as
// a fetch leaves them, and each decoded picture is kept until all are done, as the tiles keep them.
// Each format runs in a child process of its own, so that no format finds the heap that an earlier
// one freed but the allocator kept. Prints one line a format and the worst ratio; exits 1 when a
// ratio passes 1.

#include "picture/peak_memory.h"
#include "picture/picture_builders.h"

#include "platform/picture/picture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPosters = 30;
constexpr int kSide = 7000;
constexpr DecodeLimit kBrowseTile{95, 128};
constexpr double kBudgetBytes = 300e6;
constexpr double kMegabyte = 1e6;

struct Hostile {
    std::string name;
    std::function<Bytes()> build;
};

ColourAt quadrants(int side)
{
    return [side](int x, int y) { return quadrantColour(x, y, side, side); };
}

ColourAt twoColours(int side)
{
    return [side](int x, int y) { return kPatternColours[static_cast<std::size_t>(((x >= side / 2) + (y >= side / 2)) % 2)]; };
}

struct Outcome {
    double growth = 0;      // peak above idle, bytes
    double decoding = 0;    // peak above the moment the bytes had arrived
    int decoded = 0;        // posters that gave a picture
    bool withinTwice = true;
};

Outcome decodeTogetherHere(const std::vector<Bytes>& kinds)
{
    Outcome outcome;
    restartPeak();
    const double idle = static_cast<double>(residentMemory().value_or(ResidentMemory{}).current);
    {
        std::vector<Bytes> posters;
        for (int i = 0; i < kPosters; ++i)
            posters.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()]);
        const double arrived = static_cast<double>(residentMemory().value_or(ResidentMemory{}).current);
        std::vector<Picture> pictures(kPosters);
        std::vector<std::thread> workers;
        for (int i = 0; i < kPosters; ++i)
            workers.emplace_back([&, i] { pictures[static_cast<std::size_t>(i)] = decodePicture(posters[static_cast<std::size_t>(i)], kBrowseTile); });
        for (std::thread& worker : workers)
            worker.join();
        const double peak = static_cast<double>(residentMemory().value_or(ResidentMemory{}).peak);
        outcome.growth = peak - idle;
        outcome.decoding = peak - arrived;
        for (const Picture& picture : pictures) {
            if (picture.empty())
                continue;
            ++outcome.decoded;
            outcome.withinTwice = outcome.withinTwice && picture.width() <= 2 * kBrowseTile.maxWidth &&
                                  picture.height() <= 2 * kBrowseTile.maxHeight;
        }
    }
    return outcome;
}

// The same in a child process; a growth of -1 when the child did not report.
Outcome decodeTogether(const std::vector<Bytes>& kinds)
{
    Outcome outcome;
    outcome.growth = -1;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return outcome;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const Outcome measured = decodeTogetherHere(kinds);
        const bool sent = write(pipeEnds[1], &measured, sizeof measured) == static_cast<ssize_t>(sizeof measured);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (child > 0 && read(pipeEnds[0], &outcome, sizeof outcome) != static_cast<ssize_t>(sizeof outcome))
        outcome.growth = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return outcome;
}

} // namespace

int main()
{
    if (!restartPeak() || !residentMemory()) {
        std::printf("peak resident memory cannot be measured here (/proc/self/clear_refs)\n");
        return 2;
    }
    const std::vector<Hostile> hostiles = {
        {"png", [] { return pngRowsOf(kSide, kSide, quadrants(kSide)); }},
        {"png interlaced", [] { return pngRowsOf(kSide, kSide, quadrants(kSide), true); }},
        {"jpeg", [] { return jpegRowsOf(kSide, kSide, quadrants(kSide), JpegStorage::colour); }},
        {"jpeg progressive", [] { return jpegRowsOf(kSide, kSide, quadrants(kSide), JpegStorage::colour, true); }},
        {"gif", [] { return gifRowsOf(kSide, kSide, quadrants(kSide)); }},
        {"bmp 1-bit", [] { return bmpRowsOf(kSide, kSide, twoColours(kSide), 1); }},
        {"bmp rle8", [] { return runLengthBmpRowsOf(kSide, kSide, quadrants(kSide), 8); }},
        {"pcx 24-bit", [] { return pcxRowsOf(kSide, kSide, quadrants(kSide), true); }},
        {"icon (png)", [] { return icoOf({{256, 256, 32, pngRowsOf(kSide, kSide, quadrants(kSide))}}); }},
        // Not 7000 x 7000, but the costliest JPEG a limit still decodes: progressive, its coefficients
        // just under kMaxLimitedJpegCoefficientBytes.
        {"jpeg progressive 1440 (at the cap)", [] { return jpegRowsOf(1440, 1440, quadrants(1440), JpegStorage::colour, true); }},
    };

    std::printf("%d posters at once for a %d x %d tile; budget %.0f MB above idle\n", kPosters, kBrowseTile.maxWidth,
                kBrowseTile.maxHeight, kBudgetBytes / kMegabyte);
    std::printf("%-36s %10s %12s %12s %8s %8s\n", "poster", "bytes MB", "peak+ MB", "decoding MB", "ratio", "decoded");
    double worst = 0;
    std::vector<Bytes> mixed;
    auto report = [&](const std::string& name, const std::vector<Bytes>& kinds) {
        double encoded = 0;
        for (int i = 0; i < kPosters; ++i)
            encoded += static_cast<double>(kinds[static_cast<std::size_t>(i) % kinds.size()].size());
        const Outcome outcome = decodeTogether(kinds);
        if (outcome.growth < 0) {
            std::printf("%-36s not measured\n", name.c_str());
            worst = 2;
            return;
        }
        const double ratio = outcome.growth / kBudgetBytes;
        worst = std::max(worst, ratio);
        std::printf("%-36s %10.1f %12.1f %12.1f %8.3f %5d/%d%s\n", name.c_str(), encoded / kMegabyte, outcome.growth / kMegabyte,
                    outcome.decoding / kMegabyte, ratio, outcome.decoded, kPosters, outcome.withinTwice ? "" : " (too large!)");
        std::fflush(stdout);
    };
    for (const Hostile& hostile : hostiles) {
        const Bytes bytes = hostile.build();
        if (hostile.name.find("1440") == std::string::npos)
            mixed.push_back(bytes);
        report(hostile.name + (hostile.name.find("1440") == std::string::npos ? " 7000x7000" : ""), {bytes});
    }
    report("mixed, every format above", mixed);

    // For comparison: one of these posters decoded at full size, as before the limit.
    mixed.resize(1);
    restartPeak();
    const double before = static_cast<double>(residentMemory()->current);
    const Picture full = decodePicture(mixed.front());
    const double fullGrowth = static_cast<double>(residentMemory()->peak) - before;
    std::printf("one png 7000x7000 at full size, no limit: peak+ %.1f MB (%d x %d)\n", fullGrowth / kMegabyte, full.width(),
                full.height());
    std::printf("worst ratio of peak growth to the %.0f MB budget: %.3f\n", kBudgetBytes / kMegabyte, worst);
    return worst <= 1.0 ? 0 : 1;
}
