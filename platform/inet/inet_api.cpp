#include "platform/inet/inet_api.h"

#include <atomic>

#include "platform/inet/curl_inet.h"

namespace inet {
namespace {

std::atomic<InetApi*> replacement{nullptr};
std::atomic<std::uint64_t> generation{0};

} // namespace

InetApi& inetApi()
{
    InetApi* api = replacement.load();
    return api != nullptr ? *api : curlInetApi();
}

void setInetApi(InetApi* api)
{
    replacement.store(api);
    generation.fetch_add(1);
}

std::uint64_t inetApiGeneration() { return generation.load(); }

} // namespace inet
