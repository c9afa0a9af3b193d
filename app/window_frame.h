#pragma once

#include <optional>

// What a frame would give the borderless main window: dragging, the exit question, the page
// buttons and the compact player mode.
void beginWindowDrag(int x, int y);
void followWindowDrag();
void endWindowDrag();
void confirmExit();
// No answer lets the window close.
std::optional<bool> confirmClose();
void showLibraryPage();
void showPlayerPage();
void showSearchPage();
void enterCompactPlayer();
void setCompactPlayer(bool on);
void onWindowMoved();
void onWindowResized();
