#pragma once

#include "platform/inet/fetch_budget.h"

// Why a list, search or detail load left the caller's records as they were. The records alone
// cannot tell: a failed load and a load that brought the same entries look alike.
enum class LoadFailure {
    None,        // the page arrived whole and was read
    NoAnswer,    // nothing came back: no connection, or no answer before the time ran out
    BrokenOff,   // the answer began but was cut short (a reset, a stall, the time or size limit)
    ErrorStatus, // the server answered with an error page (status 400 and above)
    Unreadable,  // the page arrived but held nothing that could be read as such a page
};

struct LoadOutcome {
    LoadFailure failure = LoadFailure::None;
    int status = 0; // the HTTP status when one arrived, else 0

    bool failed() const { return failure != LoadFailure::None; }
};

// What a fetch's outcome means for the load that made it.
LoadOutcome loadOutcomeOf(const FetchOutcome& fetch);

// What the last catalogue load on the calling thread came to. Each load of the catalogue client
// (and any stand-in for it) sets it, so the handler that called the load can say why it failed.
LoadOutcome lastLoadOutcome();
void setLastLoadOutcome(const LoadOutcome& outcome);
