#include "catalogue/load_outcome.h"

namespace {
// Per thread: the inspector and the tests may load on several threads at once.
thread_local LoadOutcome lastOutcome;
} // namespace

LoadOutcome loadOutcomeOf(const FetchOutcome& fetch)
{
    if (fetch.status >= 400)
        return {LoadFailure::ErrorStatus, fetch.status};
    if (fetch.complete)
        return {LoadFailure::None, fetch.status};
    // No status: not even the head of an answer arrived.
    if (fetch.status == 0)
        return {LoadFailure::NoAnswer, 0};
    return {LoadFailure::BrokenOff, fetch.status};
}

LoadOutcome lastLoadOutcome() { return lastOutcome; }

void setLastLoadOutcome(const LoadOutcome& outcome) { lastOutcome = outcome; }
