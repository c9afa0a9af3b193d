#pragma once

#include <memory>

#include "platform/ui/headless_toolkit.h"
#include "platform/ui/window.h"

// Zorvane's main window on the headless toolkit, over the real HTTP layer, against the catalogue
// service: the pages as the program runs them, without a screen.
class HeadlessProgram {
public:
    HeadlessProgram();

    // Opens the window as the program starts, then waits for the first list's posters. False, with
    // a message, when they never come (no catalogue service).
    bool open();
    // Applies what workers posted until every browse tile shows a poster, or 20 s have passed.
    bool waitForEveryPoster();
    // Takes every browse tile's poster away, so waitForEveryPoster waits for a new list's.
    void forgetPosters();

    ui::HeadlessToolkit toolkit;
    std::unique_ptr<ui::Window> window;

private:
    bool everyTileHasAPicture() const;
};
