#include "platform/inet/transfer_slots.h"

#include <thread> // std::chrono durations too; <chrono> itself does not compile for GBK

#include "platform/inet/transfer_abandon.h"

namespace inet {

namespace {

// How often a waiting thread looks whether its group was abandoned: an abandon does not reach into
// the slots' lock, so that neither lock is ever taken under the other.
constexpr std::chrono::milliseconds abandonLook{50};

} // namespace

bool TransferSlots::acquire()
{
    std::unique_lock lock(mutex_);
    while (free_ == 0) {
        if (transfersAbandoned())
            return false;
        freed_.wait_for(lock, abandonLook);
    }
    if (transfersAbandoned())
        return false;
    --free_;
    return true;
}

void TransferSlots::release()
{
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_one();
}

} // namespace inet
