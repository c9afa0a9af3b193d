/*
 * Checks that a copied CatalogueClient reaches the real scrapers through its table. FakeWeb serves
 * one detail page and records each request. The list, search and detail calls must make three
 * requests, in that order, with the expected paths.
 */
#include <gtest/gtest.h>

#include "catalogue/catalogue_client.h"
#include "catalogue_fixtures.h"
#include "endpoints.h"
#include "support/fake_web.h"

namespace {

// The operations of the table reach the scraper that their place names.
TEST(CatalogueClient, OperationsReachTheirScrapers)
{
    FakeWeb web;
    web.serve(std::string(catalogueBaseUrl) + "/d.html", fixtures::detailPage(fixtures::detailHead(), ""));
    const CatalogueClient catalogue;
    const CatalogueClient copy = catalogue.copy();

    std::vector<ListItem> items;
    copy.loadListPage("zongyi", 3, items);
    // With no search page served, the search gives -1 and leaves the caller's single item in
    // place.
    std::vector<ListItem> results{ListItem{}};
    EXPECT_EQ(copy.searchTitles("k", results), -1);
    EXPECT_EQ(results.size(), 1u);
    TitleDetail detail;
    copy.loadDetail("dianying", std::string(catalogueBaseUrl) + "/d.html", detail);
    EXPECT_EQ(detail.title, "霸王别姬");

    const std::vector<FakeWeb::Request> requests = web.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The category and page number 3 go into the list path.
    EXPECT_EQ(requests[0].path, "/zongyi/list?rank=rankhot&cat=all&area=all&act=all&year=all&pageno=3");
    // The keyword k is sent percent-encoded as %6B.
    EXPECT_EQ(requests[1].path, "/index.php?kw=%6B");
    EXPECT_EQ(requests[2].path, "/d.html");
}

} // namespace
