#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "platform/inet/transfer_abandon.h"

// The browse page: a grid of 30 poster tiles for one list page of one category, with paging.
void buildBrowseGrid();
void selectCategory(const std::string& slug);
void loadBrowseList(const std::string& category, int page, std::vector<ListItem>& items);
void showNextPage();
void showPreviousPage();
void jumpToPage();

// What a poster worker takes along when it starts: its own copies of the entry's poster address
// and title, the number of the list load it belongs to, and that load's group of transfers, which
// the next load abandons.
struct PosterJob {
    std::uint64_t load = 0;
    std::string posterUrl;
    std::string title;
    std::shared_ptr<inet::TransferAbandon> transfers;
};

// The most poster transfers that run at once, however fast the user pages.
inline constexpr int posterTransferLimit = 60;

// The body of the worker thread for tile n (1-based): waits for one of the poster transfer slots,
// fetches and decodes the poster, then hands picture and title to the user-interface thread, which
// drops them if a newer list has been loaded since. A worker whose load a newer one has replaced
// gives up its wait or its transfer at once.
void posterWorker(int n, const PosterJob& job);

// "共有：" + the page count + "页/当前：第" + pageText + "页".
std::string pageLabelText(const std::string& pageText);
