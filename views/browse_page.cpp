#include "views/browse_page.h"

#include <algorithm>
#include <atomic>

#include "catalogue/load_outcome.h"
#include "net/text.h"
#include "platform/inet/transfer_slots.h"
#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "views/failure_notice.h"
#include "views/form_names.h"
#include "views/poster_pictures.h"
#include "views/shared_state.h"
#include "views/tile_grid.h"

namespace {

constexpr int browseRows = 3;
constexpr int browseColumns = 10;
constexpr int columnGap = 30;     // between two columns, added to the template's width
constexpr int rowGap = 10;
constexpr int captionGap = 10;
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
    mainWindow().control(form::pageLabel).setCaption(pageLabelText(pageText));
}

// Runs on the user-interface thread with what the worker of tile n found.
void applyPoster(int n, std::uint64_t load, const PosterPicture& picture, const std::string& title)
{
    if (!hasSharedState() || !hasMainWindow() || load != newestLoad)
        return;
    if (n < 1 || n > static_cast<int>(browseTileCount))
        return;
    SharedState& state = sharedState();
    if (ui::Control* tile = cloneOf(state.browseTiles[n - 1]))
        tile->setDecodedPicture(picture);
    if (ui::Control* label = cloneOf(state.browseLabels[n - 1]))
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

std::string categoryCaption(const std::string& slug)
{
    if (slug == "dianshi")
        return "电视剧";
    if (slug == "dongman")
        return "动漫";
    if (slug == "zongyi")
        return "综艺";
    return "电影";
}

// Loads a list page. When it arrives it becomes the page shown: the category and page number, and
// the label with `pageText`. When it fails, the page shown stays the page shown, label and number
// included, so that the label never names a page whose tiles did not come and the same action
// tries that page again; the notice says which page failed and why. True when it arrived.
bool loadPageShown(const std::string& category, int page, const std::string& pageText, const std::string& what)
{
    SharedState& state = sharedState();
    setLastLoadOutcome({});
    loadBrowseList(category, page, state.listItems);
    const LoadOutcome outcome = lastLoadOutcome();
    if (outcome.failed()) {
        // Before any list has come (the first one at start failed) no page is shown: the category
        // is taken all the same, with page 0, so that next loads its page 1.
        if (state.currentCategory.empty())
            state.currentCategory = category;
        showFailureNotice(what, "载入", outcome);
        return false;
    }
    state.currentCategory = category;
    state.currentPage = page;
    showPageLabel(pageText);
    clearFailureNotice();
    return true;
}

std::string pageWords(int page) { return "第" + intToText(page) + "页"; }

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
    cloneTileGrid(window.control(form::tile), window.control(form::tileTitle), shape,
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
    sharedState().totalPagesText = intToText(form::lastPage).insert(0, 1, ' ');
    // A category that did not come leaves the page shown where it was, on whichever tab.
    if (loadPageShown(slug, 1, "1", categoryCaption(slug) + pageWords(1)))
        mainWindow().control(form::pages).setCurrentPage(form::libraryPage);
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
    const SharedState& state = sharedState();
    if (state.currentPage >= form::lastPage)
        return;
    const int page = state.currentPage + 1;
    loadPageShown(state.currentCategory, page, intToText(page), pageWords(page));
}

void showPreviousPage()
{
    const SharedState& state = sharedState();
    if (state.currentPage <= 1)
        return;
    const int page = state.currentPage - 1;
    loadPageShown(state.currentCategory, page, intToText(page), pageWords(page));
}

void jumpToPage()
{
    const SharedState& state = sharedState();
    const std::string pageText = mainWindow().control(form::jumpBox).properties().text;
    const int page = textToInt(pageText);
    // The label shows the box's text as typed, not the number it was read as.
    loadPageShown(state.currentCategory, page, pageText, pageWords(page));
}
