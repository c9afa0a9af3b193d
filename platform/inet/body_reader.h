#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"
#include "platform/inet/inet_api.h"

namespace inet {

// Where a response body goes as it is read.
class BodySink {
public:
    virtual ~BodySink() = default;
    virtual void reserve(std::size_t size) = 0;
    virtual void append(const std::uint8_t* data, std::size_t size) = 0;
};

// The body as bytes.
class BytesSink : public BodySink {
public:
    explicit BytesSink(Bytes& bytes) : bytes_(bytes) {}
    void reserve(std::size_t size) override { bytes_.reserve(size); }
    void append(const std::uint8_t* data, std::size_t size) override { bytes_.insert(bytes_.end(), data, data + size); }

private:
    Bytes& bytes_;
};

// Reads the body of a sent request into `sink`, `chunkSize` bytes at a time, sized once beforehand
// when the layer can tell. True when the body came whole: a failed read ends it like an empty one,
// and only the empty read means the server ended it.
bool readBody(InetApi& api, Handle request, BodySink& sink, std::size_t chunkSize);

} // namespace inet
