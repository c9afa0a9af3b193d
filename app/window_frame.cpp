#include "app/window_frame.h"

// FIXME: the frame behaviour (dragging, exit question, page buttons, compact player) is not built
// yet. The form binds these handlers already; until then they leave everything as it is, and a
// close request gets no answer, so the window closes as any window would.

void beginWindowDrag(int, int) {}

void followWindowDrag() {}

void endWindowDrag() {}

void confirmExit() {}

std::optional<bool> confirmClose() { return std::nullopt; }

void showLibraryPage() {}

void showPlayerPage() {}

void showSearchPage() {}

void enterCompactPlayer() {}

void setCompactPlayer(bool) {}

void onWindowMoved() {}

void onWindowResized() {}
