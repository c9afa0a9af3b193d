#pragma once

#include <functional>
#include <string>

namespace ui {

class Window;

struct Point {
    int x = 0;
    int y = 0;
};

// What the program needs of the desktop besides its window: the user-interface thread's queue,
// the message box, the cursor, worker threads and sleep, showing the window and running the loop.
// One implementation draws with GTK; the headless one runs under tests.
class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Runs `task` on the user-interface thread, later, in the order posted. Callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    // Runs `task` on the user-interface thread once `milliseconds` have passed (a notice that goes
    // away by itself). Called on the user-interface thread.
    virtual void postAfter(int milliseconds, std::function<void()> task) = 0;
    // A modal message box with OK and Cancel and an information icon; true for OK. Closing it counts
    // as Cancel.
    virtual bool askOkCancel(const std::string& text, const std::string& title) = 0;
    // The mouse cursor's position in screen coordinates.
    virtual Point cursorPosition() = 0;
    virtual Point screenSize() = 0;
    // Puts the window on screen (the renderer follows the model from then on), centred, and shows it.
    virtual void showCentred(Window& window) = 0;
    // Runs the message loop until the window has been destroyed.
    virtual void runMessageLoop(Window& window) = 0;

    // A detached worker thread running `body` with one integer argument. When the system has no
    // thread to give, the job is dropped.
    virtual void startThread(std::function<void(int)> body, int argument);
    virtual void sleepMilliseconds(int milliseconds);

    // Runs `work`, which blocks (a network transfer), and returns when it is done. Called on the
    // user-interface thread, a toolkit with a screen keeps the window painting meanwhile and holds
    // the user's input until the handler that waits has returned; elsewhere it just runs `work`.
    // A close request (the close box, Esc, the exit mark, the session's end) is not held: it calls
    // `abandon`, which must make `work` return soon, and the request reaches the program as soon
    // as the handler has returned. Every later wait before that is abandoned at once.
    virtual void waitFor(const std::function<void()>& work, const std::function<void()>& abandon = {});
};

// The toolkit of the run; set once at start-up.
Toolkit& toolkit();
void setToolkit(Toolkit* toolkit);

} // namespace ui
