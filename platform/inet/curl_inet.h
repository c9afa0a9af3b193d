#pragma once

#include <cstddef>

#include "platform/inet/inet_api.h"

// The libcurl implementation of the WinINet-shaped interface.
//
// Every transfer gets its own easy handle and runs to its end inside httpSendRequest or
// internetOpenUrl; the body is kept and handed out by internetReadFile. Only http and https are
// fetched, also after a redirect; at most 10 redirects are followed; a connection must be made
// within 60 s, and a transfer moving less than 1 byte a second for 30 s is broken off; a body is
// cut at 64 MiB. A transfer that breaks off keeps the bytes it received.
namespace inet {

InetApi& curlInetApi();

// Test-only knobs: a shorter low-speed window and a smaller body cap, so tests need not wait
// 30 s or send 64 MiB. Values of 0 restore the defaults.
void setLowSpeedTimeForTesting(long seconds);
void setBodyCapForTesting(std::size_t bytes);
// Empties the program-wide cookie store.
void clearCookiesForTesting();

} // namespace inet
