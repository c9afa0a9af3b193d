/*
 * Runs the main window on the headless toolkit and checks whether every browse tile holds a
 * decoded poster. open raises the window and waits; forgetPosters clears each tile's picture so
 * the next wait needs fresh ones. A wait drains posted work until that check holds or 20000 ms
 * pass.
 */
#include "headless_program.h"

#include <cstdio>

#include "app/main_form.h"
#include "app/shared_state_lifetime.h"
#include "platform/inet/inet_api.h"
#include "views/shared_state.h"

HeadlessProgram::HeadlessProgram()
{
    inet::initInet();
    ui::setToolkit(&toolkit);
    initSharedState();
    window = loadMainWindow();
    setMainWindow(window.get());
}

bool HeadlessProgram::open()
{
    window->raiseCreated();
    if (waitForEveryPoster())
        return true;
    std::fprintf(stderr, "the first list's posters did not arrive: is the catalogue service running?\n");
    return false;
}

bool HeadlessProgram::waitForEveryPoster()
{
    return toolkit.drainUntil([this] { return everyTileHasAPicture(); }, 20000);
}

void HeadlessProgram::forgetPosters()
{
    for (ui::Handle handle : sharedState().browseTiles)
        window->find(handle)->setDecodedPicture(nullptr);
}

bool HeadlessProgram::everyTileHasAPicture() const
{
    // With no browse tiles the loop is skipped and the check holds at once.
    for (ui::Handle handle : sharedState().browseTiles) {
        ui::Control* tile = window->find(handle);
        // A handle the window cannot find counts as not yet shown, so the wait goes on.
        if (tile == nullptr || !tile->properties().decodedPicture)
            return false;
    }
    return true;
}
