#include "app/main_window_created.h"

#include "endpoints.h"
#include "platform/ui/window.h"
#include "views/browse_page.h"
#include "views/form_names.h"
#include "views/search_page.h"
#include "views/shared_state.h"

namespace {

// The exit area lies over the close mark of the background picture, in the top right corner.
void pinExitArea(ui::Window& window)
{
    ui::Control& exitArea = window.control(form::exitMark);
    exitArea.setTop(0);
    exitArea.setLeft(window.clientWidth() - exitArea.properties().width);
}

} // namespace

void onMainWindowCreated()
{
    ui::Window& window = mainWindow();
    SharedState& state = sharedState();
    pinExitArea(window);
    buildBrowseGrid();
    buildSearchGrid();
    state.parsePrefix = parseServiceUrl;
    state.currentCategory = "dianying";
    selectCategory("dianying");
    window.control(form::browsePanel).setTop(0);
    window.control(form::searchPanel).setTop(0);
}
