#include "platform/inet/fetch_budget.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr long defaultConnectMilliseconds = 10000;
constexpr long defaultStallMilliseconds = 15000;
constexpr long defaultTotalMilliseconds = 30000;
constexpr long waitedPosterMilliseconds = 5000;
constexpr std::size_t posterCap = mebibytes(16);

std::atomic<long> connectMilliseconds{defaultConnectMilliseconds};
std::atomic<long> stallMilliseconds{defaultStallMilliseconds};
std::atomic<long> totalMilliseconds{defaultTotalMilliseconds};

} // namespace

FetchBudget interactiveBudget(std::size_t bodyCap)
{
    return FetchBudget{connectMilliseconds.load(), stallMilliseconds.load(), totalMilliseconds.load(), bodyCap};
}

FetchBudget posterBudget() { return interactiveBudget(posterCap); }

FetchBudget waitedPosterBudget()
{
    // Shortened times of a test shorten this budget too.
    const auto atMost = [](long milliseconds) { return std::min(milliseconds, waitedPosterMilliseconds); };
    return FetchBudget{atMost(connectMilliseconds.load()), atMost(stallMilliseconds.load()),
                       atMost(totalMilliseconds.load()), posterCap};
}

void setFetchTimesForTesting(long connect, long stall, long total)
{
    connectMilliseconds.store(connect > 0 ? connect : defaultConnectMilliseconds);
    stallMilliseconds.store(stall > 0 ? stall : defaultStallMilliseconds);
    totalMilliseconds.store(total > 0 ? total : defaultTotalMilliseconds);
}
