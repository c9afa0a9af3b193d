#include <gtest/gtest.h>

#include <functional>

#include "catalogue/detail_page.h"
#include "catalogue/list_page.h"
#include "catalogue/load_outcome.h"
#include "catalogue/search_page.h"
#include "catalogue/suggestions.h"
#include "catalogue_fixtures.h"
#include "endpoints.h"
#include "support/fake_web.h"

// A fetch that fails (an error status, or a transfer that breaks off) is no page: the list, the
// search results and the detail record stay exactly as they were, a search answers -1, and the
// suggestions stay empty. Each operation runs the same table of ways to fail.

namespace {

using fixtures::utf8;

const std::string listUrl =
    std::string(catalogueBaseUrl) + "/dianying/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=2";
const std::string searchUrl = std::string(catalogueSearchUrl) + "%E9%9C%B8";
const std::string detailUrl = std::string(catalogueBaseUrl) + "/m/ds0001.html";
const std::string suggestionUrl = std::string(suggestionServiceUrl) + "ab";

std::vector<ListItem> earlierItems() { return {ListItem{"", "旧的", "http://old/p.jpg", "http://old/d.html"}}; }

TitleDetail earlierDetail()
{
    TitleDetail detail;
    detail.title = "旧片";
    detail.playUrl = "http://old/play.html";
    detail.sources = {PlaySource{"优酷视频", {Episode{"", "http://old/1.html"}}}};
    return detail;
}

// One catalogue operation: the address it fetches, a page that (whole) changes what the caller
// holds, where that page may break off, and a run that tells whether the caller's state is
// still exactly as a failed fetch must leave it.
struct Operation {
    const char* name;
    std::string url;
    std::string page;
    std::size_t cutAt;
    std::size_t cap;
    std::function<bool()> leftAsFailed;
};

std::vector<Operation> operations()
{
    const std::string seriesPage = fixtures::detailPage(fixtures::detailHead(), fixtures::seriesEpisodes());
    const std::string suggestions = utf8(u8R"(["中文","ab"])");
    return {
        {"loadListPage", listUrl, fixtures::listPage(), fixtures::listPage().size() / 2, mebibytes(8),
         [] {
             std::vector<ListItem> items = earlierItems();
             loadListPage("dianying", 2, items);
             return items == earlierItems();
         }},
        {"searchTitles", searchUrl, fixtures::searchMainPage(), fixtures::searchMainPage().size() / 2, mebibytes(8),
         [] {
             std::vector<ListItem> results = earlierItems();
             return searchTitles("霸", results) == -1 && results == earlierItems();
         }},
        // Cut inside the episode list: the head is whole, the list is not.
        {"loadDetail", detailUrl, seriesPage, seriesPage.find("e2.html"), mebibytes(8),
         [] {
             TitleDetail detail = earlierDetail();
             loadDetail("dianshi", detailUrl, detail);
             return detail == earlierDetail();
         }},
        {"fetchSuggestions", suggestionUrl, suggestions, suggestions.find(',') + 1, mebibytes(1),
         [] {
             std::vector<std::string> found{"old"};
             fetchSuggestions("ab", found);
             return found.empty();
         }},
    };
}

TEST(FailedFetch, WholePagesChangeWhatTheCallerHolds)
{
    for (const Operation& operation : operations()) {
        FakeWeb web;
        web.serve(operation.url, operation.page);
        EXPECT_FALSE(operation.leftAsFailed()) << operation.name;
    }
}

TEST(FailedFetch, ErrorStatusesAndBrokenTransfersLeaveEverythingAsItWas)
{
    struct Failure {
        const char* name;
        std::function<void(FakeWeb&, const Operation&)> serve;
    } failures[] = {
        {"the page itself, with status 500",
         [](FakeWeb& web, const Operation& op) { web.serveStatus(op.url, 500, op.page); }},
        {"an error page, status 404",
         [](FakeWeb& web, const Operation& op) { web.serveStatus(op.url, 404, "<html>404 Not Found</html>"); }},
        {"an error page naming its charset, status 503",
         [](FakeWeb& web, const Operation& op) {
             web.serveStatus(op.url, 503, "<html><meta charset=\"utf-8\"><h1>503</h1></html>");
         }},
        {"status 400", [](FakeWeb& web, const Operation& op) { web.serveStatus(op.url, 400, op.page); }},
        {"a transfer broken off part-way",
         [](FakeWeb& web, const Operation& op) { web.serveCut(op.url, op.page.substr(0, op.cutAt)); }},
        {"a transfer broken off after the last byte of the page",
         [](FakeWeb& web, const Operation& op) { web.serveCut(op.url, op.page); }},
        {"a page larger than its kind may be",
         [](FakeWeb& web, const Operation& op) { web.serve(op.url, op.page + std::string(op.cap, ' ')); }},
        {"nothing listens", [](FakeWeb& web, const Operation&) { web.setUnreachable(true); }},
    };
    for (const Operation& operation : operations()) {
        for (const Failure& failure : failures) {
            FakeWeb web;
            failure.serve(web, operation);
            EXPECT_TRUE(operation.leftAsFailed()) << operation.name << ": " << failure.name;
        }
    }
}

// The list, search and detail loads tell the handler that called them why they failed, so that
// it can say so; a whole page clears what an earlier failure told.
TEST(FailedFetch, TheLoadsTellWhyTheyFailed)
{
    struct Case {
        const char* name;
        std::function<void(FakeWeb&, const Operation&)> serve;
        LoadOutcome expected;
    } cases[] = {
        {"a whole page", [](FakeWeb& web, const Operation& op) { web.serve(op.url, op.page); },
         {LoadFailure::None, 200}},
        {"status 503", [](FakeWeb& web, const Operation& op) { web.serveStatus(op.url, 503, op.page); },
         {LoadFailure::ErrorStatus, 503}},
        {"status 404", [](FakeWeb& web, const Operation& op) { web.serveStatus(op.url, 404, "<html>404</html>"); },
         {LoadFailure::ErrorStatus, 404}},
        {"a transfer broken off part-way",
         [](FakeWeb& web, const Operation& op) { web.serveCut(op.url, op.page.substr(0, op.cutAt)); },
         {LoadFailure::BrokenOff, 200}},
        {"a page larger than its kind may be",
         [](FakeWeb& web, const Operation& op) { web.serve(op.url, op.page + std::string(op.cap, ' ')); },
         {LoadFailure::BrokenOff, 200}},
        {"an empty page", [](FakeWeb& web, const Operation& op) { web.serve(op.url, ""); },
         {LoadFailure::Unreadable, 200}},
        {"nothing listens", [](FakeWeb& web, const Operation&) { web.setUnreachable(true); },
         {LoadFailure::NoAnswer, 0}},
    };
    for (const Operation& operation : operations()) {
        if (std::string(operation.name) == "fetchSuggestions")
            continue; // suggestions are no load of the catalogue's pages
        for (const Case& c : cases) {
            FakeWeb web;
            c.serve(web, operation);
            setLastLoadOutcome({LoadFailure::Unreadable, 999}); // what an earlier load might have left
            operation.leftAsFailed();
            const LoadOutcome got = lastLoadOutcome();
            EXPECT_EQ(got.failure, c.expected.failure) << operation.name << ": " << c.name;
            EXPECT_EQ(got.status, c.expected.status) << operation.name << ": " << c.name;
        }
    }
}

TEST(FailedFetch, EveryOperationFetchesWithinTheInteractiveBudgetAndItsCap)
{
    for (const Operation& operation : operations()) {
        FakeWeb web;
        web.serve(operation.url, operation.page);
        operation.leftAsFailed();
        const std::vector<FakeWeb::Request> requests = web.requests();
        ASSERT_EQ(requests.size(), 1u) << operation.name;
        const std::map<int, std::uint64_t> expected{
            {inet::INTERNET_OPTION_CONNECT_TIMEOUT, 10000},
            {inet::INTERNET_OPTION_RECEIVE_TIMEOUT, 15000},
            {inet::INTERNET_OPTION_TOTAL_TIMEOUT, 30000},
            {inet::INTERNET_OPTION_MAX_BODY_SIZE, operation.cap},
        };
        EXPECT_EQ(requests[0].options, expected) << operation.name;
    }
}

} // namespace
