#include "views/player_page.h"

// FIXME: the player page (detail, sources, episodes, browser) is not built yet. The form binds
// these handlers already; until the page lands they leave everything as it is.

void openTitle(ui::Control&) {}

void selectSource() {}

void playSelectedEpisode() {}
