#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace inet {

// Breaks off a group of transfers at once: those of one wait on the user-interface thread (when the
// user asks to close the window), or those of one list load's poster workers (when a newer list is
// loaded). A transfer runs under the abandon current on its thread; once abandoned, it ends as a
// failed fetch at once, and a transfer started under it afterwards fails without going out.
class TransferAbandon {
public:
    // Callable from any thread, more than once.
    void abandon();
    bool abandoned() const;

    // `wake` runs (on the thread that abandons) when the group is abandoned, or at once when it
    // already is. The number forgets it again; a transfer hands over how to wake its own loop.
    int onAbandon(std::function<void()> wake);
    void forget(int id);

private:
    mutable std::mutex mutex_;
    bool abandoned_ = false;
    int nextId_ = 1;
    std::map<int, std::function<void()>> wakes_;
};

// The abandon the calling thread's transfers run under, or nullptr.
std::shared_ptr<TransferAbandon> currentAbandon();

// Makes `abandon` the calling thread's for the scope's life (a worker started for a group enters
// its group's), then restores the one before.
class AbandonScope {
public:
    explicit AbandonScope(std::shared_ptr<TransferAbandon> abandon);
    ~AbandonScope();
    AbandonScope(const AbandonScope&) = delete;
    AbandonScope& operator=(const AbandonScope&) = delete;

private:
    std::shared_ptr<TransferAbandon> previous_;
};

// True when the calling thread's group has been abandoned.
bool transfersAbandoned();

} // namespace inet
