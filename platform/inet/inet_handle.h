#pragma once

#include <utility>

#include "platform/inet/inet_api.h"

namespace inet {

// Owns one handle of the layer and closes it when it goes, on every way out of a scope. Handles
// opened through another (a request through its connection) are declared after it, so that they
// close first.
class OwnedHandle {
public:
    OwnedHandle(InetApi& api, Handle handle) : api_(&api), handle_(handle) {}
    ~OwnedHandle()
    {
        if (handle_ != 0)
            api_->internetCloseHandle(handle_);
    }
    OwnedHandle(OwnedHandle&& other) noexcept : api_(other.api_), handle_(std::exchange(other.handle_, 0)) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    OwnedHandle& operator=(OwnedHandle&&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != 0; }

private:
    InetApi* api_;
    Handle handle_;
};

} // namespace inet
