#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace inet {

// One HTTP exchange as the curl layer runs it.
struct Transfer {
    std::string url;
    std::string verb;
    bool http10 = false;
    std::uint32_t flags = 0;  // INTERNET_FLAG_* values
    std::string agent;
    std::string proxy;        // host:port, empty for a direct connection
    std::string headers;      // lines separated by CR LF
    Bytes body;
};

struct Response {
    bool answered = false;    // a status line or body bytes arrived
    Bytes body;               // what arrived, also when the transfer broke off
    std::string rawHeaders;   // the final response's header block, lines ending in CR LF
};

// Runs the exchange to its end with libcurl. Never throws.
Response perform(const Transfer& transfer);

// Percent-encodes the bytes that cannot stand in a URL as they are: controls, space, bytes from
// 0x7F up and, in a request path, "#" (which would otherwise end the path).
std::string escapeForUrl(const std::string& text, bool escapeHash);

} // namespace inet
