#include "platform/inet/transfer_abandon.h"

#include <utility>

namespace inet {
namespace {

thread_local std::shared_ptr<TransferAbandon> threadAbandon;

} // namespace

void TransferAbandon::abandon()
{
    // Under the lock: once forget() has returned, its wake is never called, so a transfer may free
    // what its wake touches. A wake only nudges a loop; it never calls back in here.
    std::lock_guard lock(mutex_);
    if (abandoned_)
        return;
    abandoned_ = true;
    for (auto& [id, wake] : wakes_)
        wake();
}

bool TransferAbandon::abandoned() const
{
    std::lock_guard lock(mutex_);
    return abandoned_;
}

int TransferAbandon::onAbandon(std::function<void()> wake)
{
    std::unique_lock lock(mutex_);
    if (abandoned_) {
        lock.unlock();
        wake();
        return 0;
    }
    const int id = nextId_++;
    wakes_.emplace(id, std::move(wake));
    return id;
}

void TransferAbandon::forget(int id)
{
    std::lock_guard lock(mutex_);
    wakes_.erase(id);
}

std::shared_ptr<TransferAbandon> currentAbandon() { return threadAbandon; }

AbandonScope::AbandonScope(std::shared_ptr<TransferAbandon> abandon) : previous_(std::move(threadAbandon))
{
    threadAbandon = std::move(abandon);
}

AbandonScope::~AbandonScope() { threadAbandon = std::move(previous_); }

bool transfersAbandoned()
{
    const std::shared_ptr<TransferAbandon>& abandon = threadAbandon;
    return abandon != nullptr && abandon->abandoned();
}

} // namespace inet
