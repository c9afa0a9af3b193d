#include "views/search_page.h"

// FIXME: the search page (suggestion list, result grid) is not built yet. The form binds these
// handlers already; until the page lands they leave everything as it is.

void buildSearchGrid() {}

void refreshSuggestions() {}

void searchKeyPressed(int) {}

void chooseSuggestion() {}

void scrollSuggestions(int) {}

void runSearch() {}
