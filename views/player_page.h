#pragma once

namespace ui {
class Control;
}

// The player page: opens a title from a browse tile and plays a source or an episode.
void openTitle(ui::Control& tile);
void selectSource();
void playSelectedEpisode();
