#pragma once

#include <cstddef>

// How long a fetch may take and how much it may bring. A fetch that runs out of time or goes past
// its cap is broken off and keeps the bytes it received so far, like any broken transfer.
struct FetchBudget {
    long connectMilliseconds = 0;  // to make the connection
    long stallMilliseconds = 0;    // without a byte arriving, once connected
    long totalMilliseconds = 0;    // for the whole exchange, redirects included
    std::size_t bodyCap = 0;       // the largest body taken
};

// What a fetch tells beside its body: the body alone cannot tell an error page or half a page
// from a whole page.
struct FetchOutcome {
    int status = 0;         // the final response's status code; 0 when none arrived
    bool complete = false;  // the body arrived whole: no reset, stall, time-out or cap broke it off

    // An error status or a transfer that did not end as the server meant it to.
    bool failed() const { return !complete || status >= 400; }
};

// A fetch the user-interface thread waits for: 10 s to connect, 15 s without progress, 30 s in all.
FetchBudget interactiveBudget(std::size_t bodyCap);
// A poster fetch of the browse page's workers: the same times, 16 MiB.
FetchBudget posterBudget();
// A poster that the user-interface thread waits for (the search page's and the player's). A poster
// is decoration: it holds the window 5 s at most, however its host misbehaves. 16 MiB.
FetchBudget waitedPosterBudget();

inline constexpr std::size_t mebibytes(std::size_t count) { return count << 20; }
