#include "app/program.h"

#include "app/end_routine.h"
#include "app/main_form.h"
#include "app/shared_state_lifetime.h"
#include "platform/ui/toolkit.h"
#include "views/shared_state.h"

int runProgram(ui::Toolkit& toolkit)
{
    ui::setToolkit(&toolkit);
    initSharedState();
    EndRoutine endRoutine(releaseSharedState);
    std::unique_ptr<ui::Window> window = loadMainWindow();
    setMainWindow(window.get());
    window->raiseCreated();
    window->raiseMoved();
    window->raiseSizeChanged();
    toolkit.showCentred(*window);
    toolkit.runMessageLoop(*window);
    setMainWindow(nullptr);
    window.reset();
    return 0;
}
