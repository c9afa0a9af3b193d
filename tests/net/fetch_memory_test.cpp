/*
 * Replaces the global operator new and delete with versions that keep a running count of live heap
 * bytes and a high-water mark. It then fetches one 6 MiB page from a local server through four
 * entry points and checks that each fetch raises the peak by no more than twice the body plus a
 * fixed allowance. The peak is reset to the current live count before each fetch, so each
 * measurement covers only that fetch's own growth. Both counters are atomics because the local
 * server's handler may allocate while the fetch runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>

#include "inet/local_servers.h"
#include "net/http_request.h"
#include "platform/inet/plain_fetch.h"

// A fetch's peak memory against the size of what it received. Every allocation of this test
// program goes through the counting operator new below; libcurl's own buffers (malloc) are small
// and fixed, so they fall into the constant.

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

// Adds the block's usable size, which can exceed the size asked for, then raises the peak only
// while the new live total is above it; a failed compare_exchange_weak reloads the peak, so the
// loop also ends once another thread has stored a larger value.
void counted(void* pointer)
{
    const long long live = liveBytes += static_cast<long long>(malloc_usable_size(pointer));
    long long peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

void* allocate(std::size_t size)
{
    // A zero-byte request asks malloc for one byte, so a null pointer can only mean exhaustion,
    // and that becomes std::bad_alloc as operator new requires.
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (pointer == nullptr)
        throw std::bad_alloc();
    counted(pointer);
    return pointer;
}

void release(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    // Subtracts the same malloc_usable_size measure that counted added, so each allocate/release
    // pair nets to zero whatever size was requested.
    liveBytes -= static_cast<long long>(malloc_usable_size(pointer));
    std::free(pointer);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
// The sized forms ignore the size and measure the block themselves, keeping them consistent with
// the unsized ones.
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

namespace {

using Server = LocalServer;

// 6 << 20 is 6,291,456 bytes.
constexpr std::size_t pageSize = std::size_t{6} << 20;
constexpr long long allowance = 1 << 20;

TEST(FetchMemory, PeakIsAtMostTwiceTheBodyAndAConstant)
{
    // The answer is made before counting starts; sending it allocates nothing.
    const auto answer = std::make_shared<const std::string>(
        "HTTP/1.0 200 OK\r\n\r\n" + std::string(pageSize, 'x'));
    Server server([answer](Server&, int socket, const std::string&) { Server::sendAll(socket, *answer); });
    const FetchBudget budget{5000, 5000, 20000, std::size_t{16} << 20};

    struct Fetch {
        const char* name;
        std::function<std::size_t()> run;
    } fetches[] = {
        {"fetchUrlBytes", [&] { FetchOutcome outcome; return fetchUrlBytes(server.url("/b"), budget, outcome).size(); }},
        {"httpGetText", [&] { FetchOutcome outcome; return httpGetText(server.url("/t"), budget, outcome).size(); }},
        {"httpGetText, no budget", [&] { return httpGetText(server.url("/t")).size(); }},
        {"httpRequest", [&] { return httpRequest(server.url("/r")).size(); }},
    };
    for (Fetch& fetch : fetches) {
        const long long before = liveBytes.load();
        // Setting the peak to the live count at the start means allocations from earlier fetches
        // cannot count against this one.
        peakBytes = before;
        const std::size_t received = fetch.run();
        const long long peak = peakBytes.load() - before;
        EXPECT_EQ(received, pageSize) << fetch.name;
        // For the 6,291,456 bytes received, the limit is 12,582,912 + 1,048,576 = 13,631,488 bytes
        // of growth.
        EXPECT_LE(peak, 2 * static_cast<long long>(received) + allowance)
            << fetch.name << ": peak " << peak << " bytes for " << received << " received";
    }
}

} // namespace
