#pragma once

#include <memory>
#include <thread>

#include "platform/ui/toolkit.h"

namespace ui {

namespace gtkview {
class WindowRenderer;
}

// The toolkit that shows windows with GTK 3 and WebKitGTK. Constructing it initialises GTK (the
// display must be reachable) and makes it the toolkit of the run.
class GtkToolkit : public Toolkit {
public:
    GtkToolkit();
    ~GtkToolkit() override;
    GtkToolkit(const GtkToolkit&) = delete;
    GtkToolkit& operator=(const GtkToolkit&) = delete;

    void post(std::function<void()> task) override;
    void postAfter(int milliseconds, std::function<void()> task) override;
    bool askOkCancel(const std::string& text, const std::string& title) override;
    Point cursorPosition() override;
    Point screenSize() override;
    void showCentred(Window& window) override;
    void runMessageLoop(Window& window) override;
    // Keeps the windows painting while the user-interface thread waits for `work` (busy_wait.h);
    // work asked for on another thread just runs.
    void waitFor(const std::function<void()>& work, const std::function<void()>& abandon = {}) override;

    // True when the program already runs in this desktop session: that run was asked to bring its
    // window to the front, and this one has nothing to show.
    bool handedToRunningInstance() const;

    // The renderer showing `window`, or nullptr before showCentred (tests look at the widgets).
    gtkview::WindowRenderer* rendererOf(const Window& window) const;
    // Runs the main loop until nothing is pending (tests use it to let GTK catch up).
    void processPendingEvents();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::thread::id uiThread_ = std::this_thread::get_id(); // the thread that made the toolkit
};

} // namespace ui
