#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/bytes.h"
#include "platform/inet/fetch_budget.h"

// A WinINet-shaped HTTP client interface. Handles are opaque numbers; 0 means the call failed.
// The request routine of net/ is written against this interface only, so tests can put a
// recording stand-in under it; the default implementation is libcurl (curl_inet.cpp).
namespace inet {

using Handle = std::uintptr_t;

inline constexpr int INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr int INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr int INTERNET_SERVICE_HTTP = 3;

inline constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr std::uint32_t INTERNET_FLAG_NEED_FILE = 0x00000010;
inline constexpr std::uint32_t INTERNET_FLAG_NO_COOKIES = 0x00080000;
inline constexpr std::uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;
inline constexpr std::uint32_t INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;

// InternetSetOptionA options. The two time-outs carry WinINet's numbers (milliseconds); WinINet has
// no option for the whole exchange's time or for the largest body, so those two take numbers of
// their own, away from WinINet's.
inline constexpr int INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr int INTERNET_OPTION_RECEIVE_TIMEOUT = 6;  // longest wait for the next bytes
inline constexpr int INTERNET_OPTION_TOTAL_TIMEOUT = 0x5A01;
inline constexpr int INTERNET_OPTION_MAX_BODY_SIZE = 0x5A02;
// Set on handle 0 with no value: ends the browser session, so the cookies kept so far are
// forgotten. The program keeps no cookies on disk, so every cookie it holds belongs to the session.
inline constexpr int INTERNET_OPTION_END_BROWSER_SESSION = 42;

class InetApi {
public:
    virtual ~InetApi() = default;

    // InternetOpenA: an internet handle carrying the user agent (and proxy for access type 3).
    virtual Handle internetOpen(const std::string& agent, int accessType, const std::string& proxy,
                                const std::string& proxyBypass) = 0;
    // InternetConnectA for the HTTP service.
    virtual Handle internetConnect(Handle internet, const std::string& host, int port, int service) = 0;
    // HttpOpenRequestA: verb, path (query included), version, request flags.
    virtual Handle httpOpenRequest(Handle connection, const std::string& verb, const std::string& path,
                                   const std::string& version, std::uint32_t flags) = 0;
    // HttpSendRequestA: header block (CR LF separated, no trailing CR LF) and body.
    virtual bool httpSendRequest(Handle request, const std::string& headers, const Bytes& body) = 0;
    // InternetOpenUrlA: a GET of a whole URL through an internet handle, with extra headers and flags.
    virtual Handle internetOpenUrl(Handle internet, const std::string& url, const std::string& headers,
                                   std::uint32_t flags) = 0;
    // InternetReadFile: up to `size` bytes; bytesRead 0 at the end of the body. As in WinINet, a
    // transfer that broke off (a reset, a time-out, the body-size option) hands out the bytes it
    // received and then fails the read that would have ended the body.
    virtual bool internetReadFile(Handle request, std::uint8_t* buffer, std::size_t size,
                                  std::size_t& bytesRead) = 0;
    // InternetQueryDataAvailable: how many bytes the next reads can deliver without waiting; false
    // when the implementation cannot tell. Readers use it to size their buffer once.
    virtual bool internetQueryDataAvailable(Handle request, std::size_t& bytes);
    // HttpQueryInfoA(HTTP_QUERY_RAW_HEADERS_CRLF): false when the block does not fit into
    // `length` bytes (length then tells the size needed); on success length is the size written.
    virtual bool httpQueryRawHeaders(Handle request, char* buffer, std::size_t& length) = 0;
    // HttpQueryInfoA(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER): the final response's status
    // code; false when no status line arrived. By default it is read from the raw header block.
    virtual bool httpQueryStatusCode(Handle request, int& status);
    // InternetSetOptionA with a number: on an internet or connection handle it applies to the
    // requests opened through it afterwards, on a request handle to that request (before it is
    // sent). On handle 0 it applies to the whole program (INTERNET_OPTION_END_BROWSER_SESSION).
    // False for an option the implementation does not know; by default none is known.
    virtual bool internetSetOption(Handle handle, int option, std::uint64_t value);
    // InternetCloseHandle.
    virtual void internetCloseHandle(Handle handle) = 0;

    // An internet handle of this implementation that its callers share: the one kept under `key`,
    // opened by `open` on first use (and again while `open` gives 0). Safe from many threads; `open`
    // runs under a lock, so two callers never open one key twice. The handles are never closed:
    // they live as long as the implementation and are forgotten with it, so a caller never gets a
    // handle of an implementation that another one has replaced.
    Handle sharedInternet(const std::string& key, const std::function<Handle()>& open);

private:
    std::mutex sharedMutex_;
    std::map<std::string, Handle> sharedHandles_;
};

// Sets the four options of `budget` on a handle (fields left 0 are not set).
void setBudgetOptions(InetApi& api, Handle handle, const FetchBudget& budget);

// The implementation in use: the libcurl one unless a test has put another in its place.
InetApi& inetApi();
// Replaces the implementation (nullptr restores the libcurl one). Tests call it while no request
// runs; a request already under way keeps the implementation it started with. Shared handles
// (sharedInternet) stay with the implementation that opened them.
void setInetApi(InetApi* api);

// How a caller waits while a request goes over the network (the send of a request, a whole-URL
// open). The program installs one at start: on the user-interface thread its toolkit keeps the
// window painting meanwhile, and calls `abandon` when the user asks to close the window, which
// breaks the transfer off as a failed fetch. Without one, or set back to nullptr, the transfer
// just runs.
using TransferWait =
    std::function<void(const std::function<void()>& transfer, const std::function<void()>& abandon)>;
void setTransferWait(TransferWait wait);
// Runs `transfer` through the installed wait; safe from any thread. The transfer runs under the
// calling thread's abandon (transfer_abandon.h), or under one of its own.
void waitForTransfer(const std::function<void()>& transfer);

// Prepares the libcurl layer (curl_global_init). The program calls it once at start-up, before it
// starts any thread; the libcurl implementation also calls it on first use.
void initInet();

} // namespace inet
