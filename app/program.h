#pragma once

namespace ui {
class Toolkit;
}

// The program's start-up, message loop and end on an initialised toolkit; returns the exit code.
int runProgram(ui::Toolkit& toolkit);
