#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

namespace ui {

// The toolkit without a screen, for tests: posted tasks wait until drained, message boxes take
// their answers from a script, the cursor is where the test puts it.
class HeadlessToolkit : public Toolkit {
public:
    struct Question {
        std::string text;
        std::string title;
    };

    void post(std::function<void()> task) override;
    // Timed tasks wait for the test's clock: they run only when `elapse` passes their time.
    void postAfter(int milliseconds, std::function<void()> task) override;
    bool askOkCancel(const std::string& text, const std::string& title) override;
    Point cursorPosition() override;
    Point screenSize() override { return {1920, 1080}; }
    void showCentred(Window& window) override;
    // Drains the queue, waiting for posts, until the window is destroyed.
    void runMessageLoop(Window& window) override;

    // Runs every task posted so far (and those they post); returns how many ran.
    int drain();
    // Waits up to `milliseconds` for `done` to hold, draining the queue meanwhile.
    bool drainUntil(const std::function<bool()>& done, int milliseconds = 5000);

    // Moves the test's clock on by `milliseconds` and runs, in time order, the timed tasks that fall
    // due; returns how many ran.
    int elapse(int milliseconds);

    // Answers for the coming message boxes, in order; with none scripted a box answers Cancel.
    void scriptAnswers(const std::vector<bool>& answers);
    std::vector<Question> questions() const;
    void setCursorPosition(Point position);

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
    struct TimedTask {
        long long due = 0;
        std::function<void()> task;
    };
    std::vector<TimedTask> timed_;
    long long clock_ = 0; // milliseconds the test has let pass
    std::deque<bool> answers_;
    std::vector<Question> questions_;
    Point cursor_;
};

} // namespace ui
