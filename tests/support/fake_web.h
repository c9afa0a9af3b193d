#pragma once

#include <condition_variable>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "platform/inet/inet_api.h"

// A stand-in web for tests: while a FakeWeb lives it replaces the HTTP layer, so httpRequest,
// httpGetText and fetchUrlBytes are answered from pages registered by URL. Every request is
// recorded. Safe to use from several threads.
class FakeWeb : public inet::InetApi {
public:
    struct Request {
        std::string verb;
        std::string host;
        int port = 0;
        std::string path;
        std::string version;
        std::uint32_t flags = 0;
        std::string headers;
        std::string agent;
        int accessType = 0;   // of the internet handle the request went through
        std::string proxy;
        Bytes body;
        bool viaOpenUrl = false;
        std::map<int, std::uint64_t> options;  // internetSetOption values in force when it was sent
    };

    FakeWeb();
    ~FakeWeb() override;
    FakeWeb(const FakeWeb&) = delete;
    FakeWeb& operator=(const FakeWeb&) = delete;

    // Registers the body (and raw header block) served for a URL; the URL's host is matched
    // without regard to case, its path exactly. An unregistered URL answers with an empty body.
    void serve(const std::string& url, const std::string& body, const std::string& rawHeaders = "HTTP/1.1 200 OK\r\n\r\n");
    // Serves `body` with the given status code (and its usual reason phrase).
    void serveStatus(const std::string& url, int status, const std::string& body);
    // Serves `bodySoFar` as a transfer that broke off after it (a reset, a stall): the reads hand
    // out those bytes, then the next read fails instead of ending the body.
    void serveCut(const std::string& url, const std::string& bodySoFar, int status = 200);
    // Makes every request fail at the connection (as when nothing listens).
    void setUnreachable(bool unreachable);

    // Requests for a held URL wait until it is released, as a stalled server would keep them: a
    // plain fetch before it is recorded, a sent request after.
    void hold(const std::string& url);
    void release(const std::string& url);
    // Makes every plain fetch wait until `count` of them wait together, or `milliseconds` have
    // passed; peakInFlight() then tells how many ever waited at once.
    void gatherPlainFetches(int count, int milliseconds);
    int peakInFlight() const;

    std::vector<Request> requests() const;
    // The URLs requested, rebuilt as "host:port path".
    std::vector<std::string> requestedKeys() const;
    static std::string keyOf(const std::string& url);

    inet::Handle internetOpen(const std::string& agent, int accessType, const std::string& proxy,
                              const std::string& proxyBypass) override;
    inet::Handle internetConnect(inet::Handle internet, const std::string& host, int port, int service) override;
    inet::Handle httpOpenRequest(inet::Handle connection, const std::string& verb, const std::string& path,
                                 const std::string& version, std::uint32_t flags) override;
    bool httpSendRequest(inet::Handle request, const std::string& headers, const Bytes& body) override;
    inet::Handle internetOpenUrl(inet::Handle internet, const std::string& url, const std::string& headers,
                                 std::uint32_t flags) override;
    bool internetReadFile(inet::Handle request, std::uint8_t* buffer, std::size_t size,
                          std::size_t& bytesRead) override;
    bool httpQueryRawHeaders(inet::Handle request, char* buffer, std::size_t& length) override;
    void internetCloseHandle(inet::Handle handle) override;
    bool internetQueryDataAvailable(inet::Handle request, std::size_t& bytes) override;
    // Options are kept on the handle and passed on to the handles opened through it. A request
    // whose INTERNET_OPTION_MAX_BODY_SIZE is smaller than its page gets that many bytes, broken off.
    bool internetSetOption(inet::Handle handle, int option, std::uint64_t value) override;

private:
    struct Page {
        std::string body;
        std::string rawHeaders;
        bool cut = false;
    };
    struct OpenHandle {
        std::string agent;     // internet handles
        int accessType = 0;
        std::string proxy;
        std::string host;      // connections
        int port = 0;
        Request request;       // requests
        std::string body;
        std::size_t readPosition = 0;
        std::string rawHeaders;
        bool sent = false;
        bool cut = false;
        std::map<int, std::uint64_t> options;
    };

    inet::Handle newHandle(OpenHandle handle);
    void waitAtGates(const std::string& key);
    void answer(OpenHandle& handle, const std::string& key);

    mutable std::mutex mutex_;
    std::map<std::string, Page> pages_;
    std::map<inet::Handle, OpenHandle> handles_;
    inet::Handle nextHandle_ = 1;
    std::vector<Request> requests_;
    bool unreachable_ = false;
    std::condition_variable gateChanged_;
    std::set<std::string> held_;
    int gatherCount_ = 0;
    int gatherMilliseconds_ = 0;
    int inFlight_ = 0;
    int peakInFlight_ = 0;
};
