/*
 * Turns a recorded Exchange into a one-word reason and a sentence with its figures. The checks run
 * in a fixed order: not started, error status, whole body, then time limits, a connection probe,
 * the size cap, and finally "cut off". A limit counts as reached when the elapsed time comes
 * within slackMilliseconds of it. probeConnection makes one non-blocking TCP connect to the first
 * resolved address and waits at most 2 s, to tell a refused or unresolved host from one that
 * accepts connections.
 */
#include "failure_reason.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The layer below notices a time-out on a poll of its own: an exchange ending this close to a limit
// ran into it.
constexpr long slackMilliseconds = 300;

// Rounds to the nearest tenth and drops a ".0": 1549 gives 15 tenths and "1.5 s", 30000 gives "30
// s", 49 gives "0 s".
std::string seconds(long milliseconds)
{
    const long tenths = (milliseconds + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += '.' + std::to_string(tenths % 10);
    return text + " s";
}

// Whole mebibytes read as MiB, so 67108864 gives "64 MiB"; any other size, such as 1000, stays in
// bytes.
std::string sizeText(std::size_t bytes)
{
    if (bytes >= mebibytes(1) && bytes % mebibytes(1) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// With a 30000 ms limit, 29750 elapsed counts as reached and 29600 does not; a limit of 0 or less
// is never reached.
bool reached(long elapsed, long limit) { return limit > 0 && elapsed + slackMilliseconds >= limit; }

} // namespace

ConnectProbe probeConnection(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return ConnectProbe::unresolved;
    // The time-out result covers a socket that cannot be made, any other connect error, and a poll
    // that is not ready within 2000 ms.
    ConnectProbe result = ConnectProbe::timedOut;
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
            result = ConnectProbe::connected;
        } else if (errno == ECONNREFUSED) {
            result = ConnectProbe::refused;
        } else if (errno == EINPROGRESS) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, 2000) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                result = error == 0 ? ConnectProbe::connected
                                    : error == ECONNREFUSED ? ConnectProbe::refused : ConnectProbe::timedOut;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return result;
}

std::optional<FailureReason> exchangeFailure(const Exchange& e, ConnectProbe (*probe)(const std::string&, int))
{
    const FetchBudget& budget = e.budget;
    if (!e.started)
        return FailureReason{"not run", "the run's budget was spent before this load", ""};
    // The status is checked before completeness, so a whole error page still counts as a failure.
    if (e.status >= 400)
        return FailureReason{"HTTP status " + std::to_string(e.status), "the site answered with an error status", ""};
    if (e.complete)
        return std::nullopt;
    // The run's deadline is tried first, only when it shortened the fetch, then the fetch's total,
    // then the stall limit: a shortened 5000 ms total with 4800 ms elapsed reports "the run's
    // budget ran out after 4.8 s".
    const auto timeOut = [&](long elapsed) -> std::optional<FailureReason> {
        if (e.shortenedByRun && reached(elapsed, budget.totalMilliseconds))
            return FailureReason{"time-out", "the run's budget ran out after " + seconds(elapsed) + " of this load", ""};
        if (reached(elapsed, budget.totalMilliseconds))
            return FailureReason{"time-out", "not whole within " + seconds(budget.totalMilliseconds), ""};
        if (reached(elapsed, budget.stallMilliseconds))
            return FailureReason{"time-out", "nothing arrived for " + seconds(budget.stallMilliseconds), ""};
        return std::nullopt;
    };
    if (!e.answered) {
        if (auto late = timeOut(e.elapsedMilliseconds))
            return late;
        // The connect limit is considered only when nothing was answered, and the time limits have
        // already been checked.
        if (reached(e.elapsedMilliseconds, budget.connectMilliseconds))
            return FailureReason{"time-out", "no connection within " + seconds(budget.connectMilliseconds), ""};
        // The probe runs only when no limit explains the failure; a host that does accept a
        // connection means the connection closed before an answer.
        switch (probe(e.host, e.port)) {
        case ConnectProbe::refused:
            return FailureReason{"connection refused", "nothing listens on " + e.host + ":" + std::to_string(e.port), ""};
        case ConnectProbe::unresolved:
            return FailureReason{"host not found", "the name " + e.host + " does not resolve", ""};
        case ConnectProbe::timedOut:
            return FailureReason{"time-out", "no connection to " + e.host + ":" + std::to_string(e.port), ""};
        case ConnectProbe::connected:
            break;
        }
        return FailureReason{"cut off", "the connection closed before an answer", ""};
    }
    // A body that reached its cap exactly also counts as over it.
    if (e.bytes >= budget.bodyCap)
        return FailureReason{"size cap", "the body went past its cap of " + sizeText(budget.bodyCap), ""};
    if (auto late = timeOut(e.elapsedMilliseconds))
        return late;
    return FailureReason{"cut off", "the answer ended after " + std::to_string(e.bytes) + " bytes of its body", ""};
}
