#pragma once

namespace ui {
class Control;
}

// The search page: suggestions while typing, and up to 24 result tiles.
void buildSearchGrid();
void refreshSuggestions();
void searchKeyPressed(int key);
void chooseSuggestion();
void scrollSuggestions(int notches);
void runSearch();
