/*
 * Gives the fixed budgets: interactive fetches take the caller's cap with 10 s, 15 s and 30 s
 * limits, posters use those times with 16 MiB, and waited posters allow 5 s for every limit.
 */
#include "platform/inet/fetch_budget.h"

namespace {

constexpr long connectMilliseconds = 10000;
constexpr long stallMilliseconds = 15000;
constexpr long totalMilliseconds = 30000;
constexpr long waitedPosterMilliseconds = 5000;
constexpr std::size_t posterCap = mebibytes(16);

} // namespace

FetchBudget interactiveBudget(std::size_t bodyCap)
{
    return FetchBudget{connectMilliseconds, stallMilliseconds, totalMilliseconds, bodyCap};
}

FetchBudget posterBudget() { return interactiveBudget(posterCap); }

FetchBudget waitedPosterBudget()
{
    return FetchBudget{waitedPosterMilliseconds, waitedPosterMilliseconds, waitedPosterMilliseconds, posterCap};
}
