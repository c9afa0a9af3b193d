#include "views/browse_page.h"

// FIXME: the browse page (tile grid, category choice, paging, poster workers) is not built yet.
// The form binds these handlers already; until the page lands they leave everything as it is.

void buildBrowseGrid() {}

void selectCategory(const std::string&) {}

void loadBrowseList(const std::string&, int, std::vector<ListItem>&) {}

void posterWorker(int) {}

void showNextPage() {}

void showPreviousPage() {}

void jumpToPage() {}
