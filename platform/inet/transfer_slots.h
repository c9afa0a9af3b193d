#pragma once

#include <condition_variable>
#include <mutex>

namespace inet {

// At most a number of transfers of one kind at once, however many threads want one: a thread waits
// for a slot, and gives up waiting when its group of transfers is abandoned (transfer_abandon.h).
class TransferSlots {
public:
    explicit TransferSlots(int count) : free_(count) {}

    // True once a slot is the caller's; false when the calling thread's group was abandoned first.
    bool acquire();
    void release();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
};

// Holds a slot for its scope, when one could be had.
class TransferSlot {
public:
    explicit TransferSlot(TransferSlots& slots) : slots_(slots), held_(slots.acquire()) {}
    ~TransferSlot()
    {
        if (held_)
            slots_.release();
    }
    TransferSlot(const TransferSlot&) = delete;
    TransferSlot& operator=(const TransferSlot&) = delete;

    bool held() const { return held_; }

private:
    TransferSlots& slots_;
    bool held_;
};

} // namespace inet
