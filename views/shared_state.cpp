/*
 * Keeps the program-wide state and the main window as pointers set from outside, and hands them to
 * handlers by reference; reaching either while unset throws std::logic_error instead of
 * dereferencing null.
 */
#include "views/shared_state.h"

#include <stdexcept>

#include "platform/ui/window.h"

namespace {
SharedState* installedState = nullptr;
ui::Window* installedWindow = nullptr;
} // namespace

SharedState& sharedState()
{
    if (installedState == nullptr)
        throw std::logic_error("the program-wide state does not exist");
    return *installedState;
}

bool hasSharedState() { return installedState != nullptr; }

void installSharedState(SharedState* state) { installedState = state; }

ui::Window& mainWindow()
{
    if (installedWindow == nullptr)
        throw std::logic_error("the main window does not exist");
    return *installedWindow;
}

void setMainWindow(ui::Window* window) { installedWindow = window; }

// Unlike mainWindow, this is also false once the window reports itself destroyed.
bool hasMainWindow() { return installedWindow != nullptr && !installedWindow->destroyed(); }

ui::Control& formControl(const char* name) { return mainWindow().control(name); }

ui::Control* cloneOf(ui::Handle handle) { return mainWindow().find(handle); }
