#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/inet/inet_api.h"

// What one exchange with the site did, as seen through the WinINet-shaped layer: enough to tell
// why a load failed, which the catalogue client itself does not say.
struct Exchange {
    std::string url;
    std::string host;
    int port = 0;
    FetchBudget budget;          // as the fetch ran, after the run's deadline shortened it
    bool shortenedByRun = false; // the run's remaining time was less than the fetch's own total
    bool started = false;        // false: the run's budget was spent before it could begin
    bool answered = false;       // a status line or body bytes arrived
    int status = 0;
    bool complete = false;       // the body arrived whole
    std::size_t bytes = 0;       // body bytes read
    long elapsedMilliseconds = 0;
};

// Sits between the system's request routines and the libcurl layer, passing every call on. It
// records each exchange, and holds every fetch within the run's deadline: a fetch's own times are
// shortened to what is left of the run, and once nothing is left no fetch starts.
class ExchangeRecorder : public inet::InetApi {
public:
    ExchangeRecorder(inet::InetApi& next, long runMilliseconds);

    long remainingMilliseconds() const;
    std::size_t count() const;
    std::vector<Exchange> since(std::size_t mark) const;

    inet::Handle internetOpen(const std::string& agent, int accessType, const std::string& proxy,
                              const std::string& proxyBypass) override;
    inet::Handle internetConnect(inet::Handle internet, const std::string& host, int port, int service) override;
    inet::Handle httpOpenRequest(inet::Handle connection, const std::string& verb, const std::string& path,
                                 const std::string& version, std::uint32_t flags) override;
    bool httpSendRequest(inet::Handle request, const std::string& headers, const Bytes& body) override;
    inet::Handle internetOpenUrl(inet::Handle internet, const std::string& url, const std::string& headers,
                                 std::uint32_t flags) override;
    bool internetReadFile(inet::Handle request, std::uint8_t* buffer, std::size_t size, std::size_t& bytesRead) override;
    bool internetQueryDataAvailable(inet::Handle request, std::size_t& bytes) override;
    bool httpQueryRawHeaders(inet::Handle request, char* buffer, std::size_t& length) override;
    bool httpQueryStatusCode(inet::Handle request, int& status) override;
    bool internetSetOption(inet::Handle handle, int option, std::uint64_t value) override;
    void internetCloseHandle(inet::Handle handle) override;

private:
    // What the recorder knows of a handle: its budget (inherited as the layer below inherits it),
    // and for a request its address and its exchange.
    struct HandleInfo {
        std::string agent;
        std::string host;
        int port = 0;
        std::string url;
        FetchBudget budget;
        int exchange = -1;
    };

    // Starts an exchange for `url` within the run; false when the run has no time left.
    bool begin(HandleInfo& info, const std::string& url, const std::string& host, int port, FetchBudget& budget);
    void finish(int exchange, bool answered, long long startedAt, inet::Handle request);

    inet::InetApi& next_;
    long long deadline_;
    mutable std::mutex mutex_;
    std::map<inet::Handle, HandleInfo> handles_;
    std::vector<Exchange> exchanges_;
};
