#pragma once

#include <string>

namespace ui {
class Control;
}

// The player page: opens a title from a browse tile and plays a source or an episode.
void openTitle(ui::Control& tile);
void selectSource();
void playSelectedEpisode();

// The parse service's address for a video page: the prefix, then the address as it is.
std::string playAddress(const std::string& address);
