#pragma once

namespace ui {
class Toolkit;
class Window;
}

// The program's start-up, message loop and end on an initialised toolkit; returns the exit code.
int runProgram(ui::Toolkit& toolkit);

// Start-up steps once the form is loaded: the created event's set-up, one moved and one
// size-changed event, then the window shown centred.
void openMainWindow(ui::Window& window, ui::Toolkit& toolkit);
