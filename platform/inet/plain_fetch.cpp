#include "platform/inet/plain_fetch.h"

#include <mutex>

#include "platform/inet/inet_api.h"

namespace {

const char plainAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr std::size_t readSize = 16 * 1024;

// The one internet handle that every fetch shares. It belongs to the implementation that was in
// use when it was opened; once another one takes its place (a test's stand-in web), a handle of
// the new one is opened. The old one is left alone: its implementation may be gone.
struct SharedInternet {
    std::mutex mutex;
    bool open = false;
    std::uint64_t generation = 0;
    inet::Handle handle = 0;
};

inet::Handle sharedInternet(inet::InetApi& api)
{
    static SharedInternet shared;
    std::lock_guard lock(shared.mutex);
    std::uint64_t generation = inet::inetApiGeneration();
    if (!shared.open || shared.generation != generation || shared.handle == 0) {
        shared.handle = api.internetOpen(plainAgent, inet::INTERNET_OPEN_TYPE_DIRECT, "", "");
        shared.generation = generation;
        shared.open = true;
    }
    return shared.handle;
}

} // namespace

Bytes fetchUrlBytes(const std::string& url)
{
    const std::string address = url.substr(0, url.find('#'));
    inet::InetApi& api = inet::inetApi();
    inet::Handle internet = sharedInternet(api);
    if (internet == 0)
        return {};
    // Nothing is read from or written to a cache.
    inet::Handle request = api.internetOpenUrl(internet, address, "Accept: */*",
                                               inet::INTERNET_FLAG_RELOAD | inet::INTERNET_FLAG_NO_CACHE_WRITE);
    if (request == 0)
        return {};
    Bytes body;
    std::uint8_t buffer[readSize];
    for (;;) {
        std::size_t bytesRead = 0;
        if (!api.internetReadFile(request, buffer, readSize, bytesRead) || bytesRead == 0)
            break;
        body.insert(body.end(), buffer, buffer + bytesRead);
    }
    api.internetCloseHandle(request);
    return body;
}
