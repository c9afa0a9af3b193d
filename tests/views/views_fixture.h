#pragma once

// The main window loaded headless, with a stand-in catalogue client and a stand-in web for
// posters and suggestions, for driving the three pages as a user would.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_client.h"
#include "catalogue/load_outcome.h"
#include "platform/ui/headless_toolkit.h"
#include "platform/picture/picture.h"
#include "platform/ui/window.h"
#include "support/fake_web.h"

namespace views_test {

// Runs poster workers on real threads and counts them, so a test can wait until every one has
// ended; worker spacing is recorded instead of slept.
class WorkerToolkit : public ui::HeadlessToolkit {
public:
    void startThread(std::function<void(int)> body, int argument) override;
    void sleepMilliseconds(int milliseconds) override;
    // Waits until no worker runs any more, then applies what they posted.
    void finishWorkers();

    // The tiles that workers were started for, in order.
    std::vector<int> startedTiles() const;
    std::vector<int> sleeps() const;
    // How many of the sleeps ran on the given thread.
    int sleepsOn(std::thread::id thread) const;
    void forgetStarts();

private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    int running_ = 0;
    std::vector<int> started_;
    std::vector<int> sleeps_;
    std::vector<std::thread::id> sleepers_;
};

// The catalogue as records: a list, detail or search answer that is not registered is a failed
// fetch, which leaves the caller's records exactly as they were and reports `failure` as the load's
// outcome.
struct StandInCatalogue {
    LoadOutcome failure{LoadFailure::NoAnswer, 0};
    std::map<std::pair<std::string, int>, std::vector<ListItem>> lists;
    std::map<std::string, TitleDetail> details; // by detail address
    std::map<std::string, std::vector<ListItem>> searches;

    std::vector<std::pair<std::string, int>> listRequests;
    std::vector<std::string> detailRequests;
    std::vector<std::string> searchRequests;

    static const CatalogueOperations& operations();
};

// Entries of a list page whose posters are registered with the stand-in web: entry n of page p of
// category c has the poster address posterAddress(c, p, n), a picture n pixels wide and p + 1
// high, and the title titleOf(c, p, n).
std::vector<ListItem> listOf(const std::string& category, int page, int count);
std::string posterAddress(const std::string& category, int page, int n);
std::string titleOf(const std::string& category, int page, int n);
// A BMP of the given size: the tile that shows it can be told by its picture's size.
std::string posterBytes(int width, int height);

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Raises the window's created event: grids, prefix, first category.
    void open();
    // Serves one page of films, opens the window on it and lets its posters arrive.
    void openOnFilms();
    // Serves list pages 1 to `pages` of a category, `count` entries each, with their posters.
    void serveCategory(const std::string& category, int pages, int count = 30);
    void servePosters(const std::vector<ListItem>& items, int page);

    ui::Control& control(const std::string& name) { return window->control(name); }
    ui::Control& browseTile(int n);
    ui::Control& browseLabel(int n);
    ui::Control& searchTile(int j);
    ui::Control& searchLabel(int j);
    void press(const std::string& name) { control(name).userPressLeft(1, 1, 0); }
    std::string pageLabel() { return control("透明标签26").properties().caption; }
    int currentTab() { return control("高级选择夹1").properties().currentPage; }
    // The failure notice's text while it shows, else "".
    std::string notice()
    {
        const ui::ControlProperties& p = control("透明标签_提示").properties();
        return p.visible ? p.caption : std::string();
    }
    // Every address the browser was sent to, in order (a repeat counts again).
    std::vector<std::string> navigations() const { return navigations_->addresses; }
    // How often the failure notice came on screen; a screen reader announces it each time.
    int noticeShowings() const { return navigations_->noticeShowings; }

    FakeWeb web;
    WorkerToolkit toolkit;
    StandInCatalogue catalogue;
    std::unique_ptr<ui::Window> window;

private:
    struct NavigationLog : ui::WindowObserver {
        void controlAdded(ui::Control&) override {}
        void controlChanged(ui::Control& control, ui::Property property) override;
        void windowChanged(ui::WindowProperty) override {}
        void windowDestroyed() override {}
        std::vector<std::string> addresses;
        int noticeShowings = 0;
    };
    std::unique_ptr<NavigationLog> navigations_ = std::make_unique<NavigationLog>();
};

} // namespace views_test
