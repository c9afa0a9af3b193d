/*
 * Runs the program on a given toolkit: shared state, window, message loop, then the window's
 * destruction, with the shared state released afterwards when endRoutine leaves scope.
 */
#include "app/program.h"

#include "app/end_routine.h"
#include "app/main_form.h"
#include "app/shared_state_lifetime.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "views/shared_state.h"

void openMainWindow(ui::Window& window, ui::Toolkit& toolkit)
{
    // The window already stands where it will be shown, so showing it moves nothing.
    ui::Point screen = toolkit.screenSize();
    // For example, on a 1920 by 1080 screen the 1359 by 685 window is placed at 280, 197.
    window.placeQuietly((screen.x - window.properties().width) / 2, (screen.y - window.properties().height) / 2);
    window.raiseCreated();
    window.raiseMoved();
    window.raiseSizeChanged();
    toolkit.showCentred(window);
}

int runProgram(ui::Toolkit& toolkit)
{
    ui::setToolkit(&toolkit);
    initSharedState();
    EndRoutine endRoutine(releaseSharedState);
    std::unique_ptr<ui::Window> window = loadMainWindow();
    setMainWindow(window.get());
    openMainWindow(*window, toolkit);
    toolkit.runMessageLoop(*window);
    // Cleared before the reset, so mainWindow() never points at a destroyed window.
    setMainWindow(nullptr);
    window.reset();
    return 0;
}
