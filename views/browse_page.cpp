#include "views/browse_page.h"

#include <algorithm>
#include <atomic>

#include "net/text.h"
#include "platform/inet/transfer_slots.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "views/poster_pictures.h"
#include "views/shared_state.h"
#include "views/tile_grid.h"

namespace {

constexpr int browseRows = 3;
constexpr int browseColumns = 10;
constexpr int columnGap = 30;     // between two columns, added to the template's width
constexpr int rowGap = 10;
constexpr int captionGap = 10;
constexpr int lastPage = 24;      // the paging limit; not read from the page count shown
constexpr int workerSpacingMs = 10;

// The number of the newest list load. Written on the user-interface thread; a poster result
// carries the number of its load, and one from an older load is dropped. The thread that starts
// a load's workers reads it too, and stops starting them once a newer list is loaded.
std::atomic<std::uint64_t> newestLoad{0};
// The transfers of the newest load's workers (user-interface thread only): abandoned by the next.
std::shared_ptr<inet::TransferAbandon> newestTransfers;

inet::TransferSlots& posterSlots()
{
    // Never destroyed: detached workers may still release a slot while the program ends.
    static auto* slots = new inet::TransferSlots(posterTransferLimit);
    return *slots;
}

void showPageLabel(const std::string& pageText)
{
    mainWindow().control("透明标签26").setCaption(pageLabelText(pageText));
}

ui::Control* controlOf(ui::Handle handle) { return mainWindow().find(handle); }

// Runs on the user-interface thread with what the worker of tile n found.
void applyPoster(int n, std::uint64_t load, const PosterPicture& picture, const std::string& title)
{
    if (!hasSharedState() || !hasMainWindow() || load != newestLoad)
        return;
    if (n < 1 || n > static_cast<int>(browseTileCount))
        return;
    SharedState& state = sharedState();
    if (ui::Control* tile = controlOf(state.browseTiles[n - 1]))
        tile->setDecodedPicture(picture);
    if (ui::Control* label = controlOf(state.browseLabels[n - 1]))
        label->setCaption(title);
}

// Starts the workers of one load in tile order, 10 ms apart. The spacing runs on a thread of its
// own, so the window answers (and, at start, is shown) as soon as the list has arrived.
void startPosterWorkers(const std::vector<PosterJob>& jobs)
{
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].load != newestLoad)
            return; // a newer list has been loaded: these posters would be dropped anyway
        const PosterJob& job = jobs[i];
        ui::toolkit().startThread([job](int tile) { posterWorker(tile, job); }, static_cast<int>(i + 1));
        ui::toolkit().sleepMilliseconds(workerSpacingMs);
    }
}

void loadShownPage()
{
    SharedState& state = sharedState();
    loadBrowseList(state.currentCategory, state.currentPage, state.listItems);
}

} // namespace

std::string pageLabelText(const std::string& pageText)
{
    return "共有：" + sharedState().totalPagesText + "页/当前：第" + pageText + "页";
}

void buildBrowseGrid()
{
    ui::Window& window = mainWindow();
    SharedState& state = sharedState();
    const TileGridShape shape{browseRows, browseColumns, columnGap, rowGap, captionGap};
    cloneTileGrid(window.control("画板"), window.control("标签_剧名"), shape,
                  [&state](int n, ui::Control& tile, ui::Control& label) {
                      tile.setVisible(true);
                      // A press on a tile finds its entry by this number.
                      tile.setTag(intToText(n));
                      label.setVisible(true);
                      state.browseTiles[n - 1] = tile.handle();
                      state.browseLabels[n - 1] = label.handle();
                  });
}

void selectCategory(const std::string& slug)
{
    SharedState& state = sharedState();
    state.currentCategory = slug;
    state.currentPage = 1;
    state.totalPagesText = " 24";
    showPageLabel("1");
    loadShownPage();
    mainWindow().control("高级选择夹1").setCurrentPage(0);
}

void loadBrowseList(const std::string& category, int page, std::vector<ListItem>& items)
{
    sharedState().catalogue.loadListPage(category, page, items);
    const std::uint64_t load = ++newestLoad;
    // The older loads' posters would be dropped on arrival: their transfers end now.
    if (newestTransfers)
        newestTransfers->abandon();
    newestTransfers = std::make_shared<inet::TransferAbandon>();
    // Entries past the 30th have no tile, so they get no worker.
    const std::size_t count = std::min(items.size(), browseTileCount);
    std::vector<PosterJob> jobs;
    for (std::size_t i = 0; i < count; ++i)
        jobs.push_back(PosterJob{load, items[i].posterUrl, items[i].title, newestTransfers});
    if (!jobs.empty())
        ui::toolkit().startThread([jobs = std::move(jobs)](int) { startPosterWorkers(jobs); }, 0);
}

void posterWorker(int n, const PosterJob& job)
{
    inet::AbandonScope scope(job.transfers);
    PosterPicture picture;
    {
        inet::TransferSlot slot(posterSlots());
        if (!slot.held())
            return; // a newer list was loaded while this worker waited
        picture = fetchPoster(job.posterUrl, browsePosterSize, posterBudget());
    }
    if (inet::transfersAbandoned())
        return; // dropped on arrival anyway
    ui::toolkit().post([n, load = job.load, picture = std::move(picture), title = job.title] {
        applyPoster(n, load, picture, title);
    });
}

void showNextPage()
{
    SharedState& state = sharedState();
    if (state.currentPage >= lastPage)
        return;
    ++state.currentPage;
    showPageLabel(intToText(state.currentPage));
    loadShownPage();
}

void showPreviousPage()
{
    SharedState& state = sharedState();
    if (state.currentPage <= 1)
        return;
    --state.currentPage;
    showPageLabel(intToText(state.currentPage));
    loadShownPage();
}

void jumpToPage()
{
    SharedState& state = sharedState();
    const std::string pageText = mainWindow().control("编辑框_跳页").properties().text;
    state.currentPage = textToInt(pageText);
    loadShownPage();
    // The label shows the box's text as typed, not the number it was read as.
    showPageLabel(pageText);
}
