#include "platform/inet/body_reader.h"

#include <vector>

namespace inet {

bool readBody(InetApi& api, Handle request, BodySink& sink, std::size_t chunkSize)
{
    // Sized once when the layer can tell, so the body is not copied as it grows.
    std::size_t available = 0;
    if (api.internetQueryDataAvailable(request, available))
        sink.reserve(available);
    std::vector<std::uint8_t> buffer(chunkSize);
    for (;;) {
        std::size_t bytesRead = 0;
        if (!api.internetReadFile(request, buffer.data(), buffer.size(), bytesRead))
            return false;
        if (bytesRead == 0)
            return true;
        sink.append(buffer.data(), bytesRead);
    }
}

} // namespace inet
