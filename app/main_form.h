#pragma once

#include <memory>

#include "platform/ui/window.h"

// Loads the main window from its form: the window and every control with its properties, the
// hidden ones hidden, every event bound to its handler. The window is not shown.
std::unique_ptr<ui::Window> loadMainWindow();
