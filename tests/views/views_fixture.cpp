#include "views/views_fixture.h"

#include <algorithm>
#include <thread> // also std::chrono durations, without <chrono>

#include "app/main_form.h"
#include "app/shared_state_lifetime.h"
#include "picture/picture_builders.h"
#include "views/shared_state.h"

namespace views_test {

namespace {

StandInCatalogue* current = nullptr;

void noInitialise(CatalogueClient&) {}
CatalogueClient copyClient(const CatalogueClient& self) { return self; }

// A miss still records the keyword, sets the failure outcome and returns -1 with results
// untouched; a hit returns the count, so three registered items give 3.
int searchTitles(const CatalogueClient&, const std::string& keyword, std::vector<ListItem>& results)
{
    current->searchRequests.push_back(keyword);
    auto found = current->searches.find(keyword);
    if (found == current->searches.end()) {
        setLastLoadOutcome(current->failure);
        return -1;
    }
    setLastLoadOutcome({});
    results = found->second;
    return static_cast<int>(results.size());
}

void loadListPage(const CatalogueClient&, const std::string& category, int page, std::vector<ListItem>& items)
{
    current->listRequests.emplace_back(category, page);
    auto found = current->lists.find({category, page});
    // The outcome is set on a hit and on a miss alike, so a failure left by an earlier call never
    // carries over into a successful one.
    setLastLoadOutcome(found != current->lists.end() ? LoadOutcome{} : current->failure);
    if (found != current->lists.end())
        items = found->second;
}

void loadDetail(const CatalogueClient&, const std::string&, const std::string& detailUrl, TitleDetail& detail)
{
    current->detailRequests.push_back(detailUrl);
    auto found = current->details.find(detailUrl);
    setLastLoadOutcome(found != current->details.end() ? LoadOutcome{} : current->failure);
    if (found != current->details.end())
        detail = found->second;
}

} // namespace

const CatalogueOperations& StandInCatalogue::operations()
{
    static const CatalogueOperations table{noInitialise, copyClient, searchTitles, views_test::loadListPage,
                                           views_test::loadDetail};
    return table;
}

void WorkerToolkit::startThread(std::function<void(int)> body, int argument)
{
    {
        std::lock_guard lock(mutex_);
        // Counted before the thread starts, so a finishWorkers called right afterwards cannot see
        // zero while this worker has yet to begin.
        ++running_;
        if (argument > 0) // the thread that starts a load's workers takes no tile
            started_.push_back(argument);
    }
    ui::HeadlessToolkit::startThread(
        [this, body = std::move(body)](int n) {
            body(n);
            std::lock_guard lock(mutex_);
            // Decremented only after the body returns, under the lock the waiter checks its
            // condition with.
            --running_;
            ended_.notify_all();
        },
        argument);
}

void WorkerToolkit::sleepMilliseconds(int milliseconds)
{
    // Nothing sleeps: the duration and the calling thread are recorded, so tests can check the
    // spacing and which worker it ran on.
    std::lock_guard lock(mutex_);
    sleeps_.push_back(milliseconds);
    sleepers_.push_back(std::this_thread::get_id());
}

int WorkerToolkit::sleepsOn(std::thread::id thread) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(sleepers_.begin(), sleepers_.end(), thread));
}

void WorkerToolkit::finishWorkers()
{
    {
        std::unique_lock lock(mutex_);
        // Posts made by the workers are applied only after the count reaches zero, by drain on the
        // calling thread.
        ended_.wait(lock, [&] { return running_ == 0; });
    }
    drain();
}

std::vector<int> WorkerToolkit::startedTiles() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<int> WorkerToolkit::sleeps() const
{
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void WorkerToolkit::forgetStarts()
{
    std::lock_guard lock(mutex_);
    // The running count is left alone, so workers still in flight are still waited for.
    started_.clear();
    sleeps_.clear();
    sleepers_.clear();
}

std::string posterAddress(const std::string& category, int page, int n)
{
    return "http://posters.example/" + category + "/" + std::to_string(page) + "/" + std::to_string(n) + ".bmp";
}

std::string titleOf(const std::string& category, int page, int n)
{
    return category + " 第" + std::to_string(page) + "页 " + std::to_string(n);
}

std::string posterBytes(int width, int height)
{
    const Bytes bytes = bmpOf(solidFrame(width, height, {0, 0, 255, 255}), 24);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<ListItem> listOf(const std::string& category, int page, int count)
{
    std::vector<ListItem> items;
    for (int n = 1; n <= count; ++n)
        items.push_back({category, titleOf(category, page, n), posterAddress(category, page, n),
                         "http://site.example/" + category + "/" + std::to_string(page) + "/" + std::to_string(n) + ".html"});
    return items;
}

void ViewsTest::SetUp()
{
    current = &catalogue;
    ui::setToolkit(&toolkit);
    initSharedState();
    sharedState().catalogue = CatalogueClient(StandInCatalogue::operations());
    window = loadMainWindow();
    window->setObserver(navigations_.get());
    setMainWindow(window.get());
}

void ViewsTest::TearDown()
{
    // Workers use the stand-in web: none may outlive it.
    toolkit.finishWorkers();
    setMainWindow(nullptr);
    window.reset();
    releaseSharedState();
    ui::setToolkit(nullptr);
    current = nullptr;
}

void ViewsTest::open() { window->raiseCreated(); }

void ViewsTest::openOnFilms()
{
    serveCategory("dianying", 1);
    open();
    toolkit.finishWorkers();
}

void ViewsTest::servePosters(const std::vector<ListItem>& items, int page)
{
    // Entry i, counted from 0, gets a picture i + 1 wide and page + 1 high; for example the third
    // entry of page 2 is 3 by 3.
    for (std::size_t i = 0; i < items.size(); ++i)
        web.serve(items[i].posterUrl, posterBytes(static_cast<int>(i + 1), page + 1));
}

void ViewsTest::serveCategory(const std::string& category, int pages, int count)
{
    for (int page = 1; page <= pages; ++page) {
        catalogue.lists[{category, page}] = listOf(category, page, count);
        // Posters are served from the stored list, so their addresses match the ones the window
        // will request.
        servePosters(catalogue.lists[{category, page}], page);
    }
}

// n is 1-based; at() throws when n lies past the tiles the window created.
ui::Control& ViewsTest::browseTile(int n) { return *window->find(sharedState().browseTiles.at(n - 1)); }
ui::Control& ViewsTest::browseLabel(int n) { return *window->find(sharedState().browseLabels.at(n - 1)); }
ui::Control& ViewsTest::searchTile(int j) { return *window->find(sharedState().searchTiles.at(j - 1)); }
ui::Control& ViewsTest::searchLabel(int j) { return *window->find(sharedState().searchLabels.at(j - 1)); }

void ViewsTest::NavigationLog::controlChanged(ui::Control& control, ui::Property property)
{
    if (property == ui::Property::Address)
        addresses.push_back(control.properties().address);
    // Counts each Visible change that leaves the notice showing, so showing it twice counts 2 even
    // when its text is unchanged.
    if (property == ui::Property::Visible && control.name() == "透明标签_提示" && control.properties().visible)
        ++noticeShowings;
}

} // namespace views_test
