#pragma once

#include <optional>
#include <string>

#include "exchange_recorder.h"

// Why a load failed, in a word the report's reader can act on ("connection refused", "time-out",
// "HTTP status 503", "cut off", "size cap", "no match", "not run", "host not found"), and a
// sentence with the figures.
struct FailureReason {
    std::string reason;
    std::string detail;
    std::string url; // the address whose exchange failed, when one did
};

// What a plain connection to the host finds: used when an exchange got no answer at once.
enum class ConnectProbe { connected, refused, unresolved, timedOut };
ConnectProbe probeConnection(const std::string& host, int port);

// The reason an exchange failed, or nothing when it brought its whole body with a good status.
// `probe` is asked only for an exchange that ended quickly without an answer.
std::optional<FailureReason> exchangeFailure(const Exchange& exchange,
                                             ConnectProbe (*probe)(const std::string&, int) = probeConnection);
