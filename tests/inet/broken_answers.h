#pragma once

// Answers of a server on 127.0.0.1 that a fetch must tell apart from a whole page: what the body
// is, which status the fetch reports and whether the transfer counts as complete. The tests of
// fetchUrlBytes and of httpGetText run the same table.

#include <string>
#include <vector>

#include "inet/local_servers.h"

struct BrokenAnswerCase {
    const char* name;
    LocalServer::Answer answer;
    std::string body;  // what the fetch returns
    int status;        // what it reports (0: no status line arrived)
    bool complete;
};

// The cap the table's fetches run with.
inline constexpr std::size_t brokenAnswerCap = 4096;

inline std::vector<BrokenAnswerCase> brokenAnswerCases()
{
    using Server = LocalServer;
    auto send = [](std::string bytes) {
        return [bytes](Server&, int socket, const std::string&) { Server::sendAll(socket, bytes); };
    };
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
    return {
        {"a whole page", send(Server::response("200 OK", "page")), "page", 200, true},
        {"an error page", send(Server::response("500 Internal Server Error", "oops")), "oops", 500, true},
        {"not found", send(Server::response("404 Not Found", "gone")), "gone", 404, true},
        {"unavailable", send(Server::response("503 Service Unavailable", "\"utf-8\"")), "\"utf-8\"", 503, true},
        {"a client error", send(Server::response("400 Bad Request", "no")), "no", 400, true},
        {"a redirect to a whole page",
         [](Server&, int socket, const std::string& request) {
             if (Server::targetOf(request) == "/answer")
                 Server::sendAll(socket, Server::response("302 Found", "moved", "Location: /there\r\n"));
             else
                 Server::sendAll(socket, Server::response("200 OK", "there"));
         },
         "there", 200, true},
        {"a body that ends with the connection", send("HTTP/1.0 200 OK\r\n\r\nuntil close"), "until close", 200, true},
        {"a reset half-way",
         [head](Server&, int socket, const std::string&) {
             Server::sendAll(socket, head + std::string(50, 'h'));
             Server::resetOnClose(socket);
         },
         std::string(50, 'h'), 200, false},
        {"a close before the announced length", send(head + std::string(50, 'c')), std::string(50, 'c'), 200, false},
        {"a chunked body without its last chunk",
         send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n"), "hello", 200,
         false},
        {"an error page cut short",
         [](Server&, int socket, const std::string&) {
             Server::sendAll(socket, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 100\r\n\r\nerr");
             Server::resetOnClose(socket);
         },
         "err", 500, false},
        {"a body of exactly the cap", send("HTTP/1.0 200 OK\r\n\r\n" + std::string(brokenAnswerCap, 'e')),
         std::string(brokenAnswerCap, 'e'), 200, true},
        {"a body past the cap", send("HTTP/1.0 200 OK\r\n\r\n" + std::string(3 * brokenAnswerCap, 'p')),
         std::string(brokenAnswerCap, 'p'), 200, false},
        {"a body past the cap, its length announced",
         send(Server::response("200 OK", std::string(brokenAnswerCap + 1, 'a'))), std::string(brokenAnswerCap, 'a'), 200,
         false},
        {"nothing at all", [](Server&, int, const std::string&) {}, "", 0, false},
    };
}

// Milliseconds on a clock that only goes forward.
inline long long monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
