#include <cstdio>
#include <cstdlib>

#include "app/program.h"
#include "platform/gtk/gtk_toolkit.h"
#include "platform/gtk/web_engine.h"
#include "platform/inet/inet_api.h"

int main()
{
    // What the web engine's libraries read from the environment, before any thread could read it.
    ui::gtkview::prepareWebEngineEnvironment();
    // The HTTP layer's global set-up must run before any thread starts.
    inet::initInet();
    ui::GtkToolkit toolkit;
    // One window a session: a second start shows the running window and ends successfully.
    if (toolkit.handedToRunningInstance()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // A handler that waits for the network keeps the window painting meanwhile.
    // A close request breaks the transfer off.
    inet::setTransferWait([&toolkit](const std::function<void()>& transfer, const std::function<void()>& abandon) {
        toolkit.waitFor(transfer, abandon);
    });
    const int code = runProgram(toolkit);
    // Poster workers may still be downloading, and nothing waits for them: end the process here,
    // before static objects that they may still use are destroyed under them.
    std::fflush(nullptr);
    std::_Exit(code);
}
