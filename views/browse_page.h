#pragma once

#include <string>
#include <vector>

#include "catalogue/records.h"

namespace ui {
class Control;
}

// The browse page: a grid of 30 poster tiles for one list page of one category, with paging.
void buildBrowseGrid();
void selectCategory(const std::string& slug);
void loadBrowseList(const std::string& category, int page, std::vector<ListItem>& items);
void posterWorker(int n);
void showNextPage();
void showPreviousPage();
void jumpToPage();
