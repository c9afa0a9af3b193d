/*
 * Implements the headless toolkit around one mutex: posted tasks wait in a queue that drain,
 * drainUntil and the message loop empty, and timed tasks wait in a list that only elapse releases.
 * Message boxes pop scripted answers. Each task runs with the mutex released, so it can post or
 * time further tasks without deadlock.
 */
#include "platform/ui/headless_toolkit.h"

#include <algorithm>
#include <thread>  // std::chrono durations and clocks without <chrono>

#include "platform/ui/window.h"

namespace ui {

void HeadlessToolkit::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    // Notifying after the lock is released wakes runMessageLoop or drainUntil if either is waiting
    // for a post.
    posted_.notify_all();
}

void HeadlessToolkit::postAfter(int milliseconds, std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    // A negative delay counts as 0, so the task is due at the current clock and runs at the next
    // elapse, even elapse(0).
    timed_.push_back({clock_ + std::max(milliseconds, 0), std::move(task)});
}

int HeadlessToolkit::elapse(int milliseconds)
{
    int ran = 0;
    long long until = 0;
    {
        std::lock_guard lock(mutex_);
        clock_ += std::max(milliseconds, 0);
        // `until` is fixed here, so a task run below that sets a delay of 0 is still run in this
        // call. A longer delay waits for a later elapse.
        until = clock_;
    }
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            // The earliest due task first; among equals, the one set first.
            auto next = std::min_element(timed_.begin(), timed_.end(),
                                         [](const TimedTask& a, const TimedTask& b) { return a.due < b.due; });
            if (next == timed_.end() || next->due > until)
                return ran;
            task = std::move(next->task);
            timed_.erase(next);
        }
        task();
        ++ran;
    }
}

bool HeadlessToolkit::askOkCancel(const std::string& text, const std::string& title)
{
    std::lock_guard lock(mutex_);
    questions_.push_back({text, title});
    // The question is recorded even when no answer is scripted, and it then counts as Cancel.
    if (answers_.empty())
        return false;
    bool answer = answers_.front();
    answers_.pop_front();
    return answer;
}

Point HeadlessToolkit::cursorPosition()
{
    std::lock_guard lock(mutex_);
    return cursor_;
}

void HeadlessToolkit::showCentred(Window& window)
{
    Point screen = screenSize();
    const WindowProperties& p = window.properties();
    // Example: an 800 by 600 window is moved to (560, 240) on the 1920 by 1080 screen.
    window.userMovedTo((screen.x - p.width) / 2, (screen.y - p.height) / 2);
    window.show();
}

void HeadlessToolkit::runMessageLoop(Window& window)
{
    // The window is checked only between tasks, so the loop ends right after the task that
    // destroys it.
    while (!window.destroyed()) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [&] { return !queue_.empty(); });
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

int HeadlessToolkit::drain()
{
    int ran = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return ran;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
        ++ran;
    }
}

bool HeadlessToolkit::drainUntil(const std::function<bool()>& done, int milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        drain();
        if (done())
            return true;
        std::unique_lock lock(mutex_);
        // Waits on the real steady clock, not the one elapse moves. A post before the deadline
        // goes round again to be drained.
        if (posted_.wait_until(lock, deadline, [&] { return !queue_.empty(); }))
            continue;
        lock.unlock();
        // A task posted after the wait gave up still runs before `done` is checked for the last
        // time.
        drain();
        return done();
    }
}

void HeadlessToolkit::scriptAnswers(const std::vector<bool>& answers)
{
    std::lock_guard lock(mutex_);
    answers_.assign(answers.begin(), answers.end());
}

std::vector<HeadlessToolkit::Question> HeadlessToolkit::questions() const
{
    std::lock_guard lock(mutex_);
    return questions_;
}

void HeadlessToolkit::setCursorPosition(Point position)
{
    std::lock_guard lock(mutex_);
    cursor_ = position;
}

} // namespace ui
