#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/bytes.h"
#include "platform/inet/fetch_budget.h"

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
    FetchBudget budget;       // a field left 0 takes the layer's default
};

// A received body, kept in blocks so that it grows without copying what it already holds. Its
// bytes are handed out once, in order, after the transfer has ended, and each block is released as
// soon as it has been read: while a caller copies the body out, the two together never hold much
// more than one body.
class ReceivedBody {
public:
    void append(const char* data, std::size_t length);
    // Moves up to `size` bytes into `buffer`; 0 once everything has been read.
    std::size_t read(std::uint8_t* buffer, std::size_t size);
    std::size_t size() const { return size_; }
    std::size_t unread() const { return size_ - consumed_; }

private:
    std::deque<Bytes> blocks_;
    std::size_t size_ = 0;
    std::size_t consumed_ = 0;
    std::size_t frontPosition_ = 0;  // read position inside the first block
};

struct Response {
    bool answered = false;    // a status line or body bytes arrived
    bool complete = false;    // the exchange ended as the server meant it to
    int status = 0;           // the final response's status code; 0 when none arrived
    ReceivedBody body;        // what arrived, also when the transfer broke off
    std::string rawHeaders;   // the final response's header block, lines ending in CR LF
};

// Runs the exchange to its end with libcurl. Never throws.
Response perform(const Transfer& transfer);

// Percent-encodes the bytes that cannot stand in a URL as they are: controls, space, bytes from
// 0x7F up and, in a request path, "#" (which would otherwise end the path).
std::string escapeForUrl(const std::string& text, bool escapeHash);

// True when `text` begins with `lowerPrefix` (given in lower case) in any letter case.
bool startsWithNoCase(const std::string& text, const std::string& lowerPrefix);

} // namespace inet
