#include <gtest/gtest.h>

#include "catalogue/catalogue_client.h"
#include "catalogue/records.h"

namespace {

TEST(Records, NewRecordsAreInTheirConstructionState)
{
    PlaySource source;
    EXPECT_EQ(source.name, "");
    ASSERT_EQ(source.episodes.size(), 1u);
    EXPECT_EQ(source.episodes[0].name + source.episodes[0].url, "");
    TitleDetail detail;
    ASSERT_EQ(detail.sources.size(), 1u);
    EXPECT_EQ(detail.sources[0].episodes.size(), 1u);
    ListItem item;
    EXPECT_EQ(item.category + item.title + item.posterUrl + item.detailUrl, "");
}

TEST(Records, AppendingCopiesSoTheWorkingRecordCanChangeAfterwards)
{
    std::vector<ListItem> items;
    ListItem working{"", "标题", "http://p/1.png", "http://d/1"};
    items.push_back(working);
    working.title = "changed";
    working.detailUrl.clear();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "标题");
    EXPECT_EQ(items[0].detailUrl, "http://d/1");
}

TEST(Records, RecreatingReleasesTheOldElementsAndMakesNewOnes)
{
    std::vector<PlaySource> sources(2);
    sources[0].name = "old";
    sources[0].episodes.resize(5);
    recreate(sources, 3);
    ASSERT_EQ(sources.size(), 3u);
    for (const PlaySource& source : sources) {
        EXPECT_EQ(source.name, "");
        EXPECT_EQ(source.episodes.size(), 1u);
    }
    recreate(sources, 0);
    EXPECT_TRUE(sources.empty());
}

TEST(CatalogueClient, HasItsOperationsInTheirFixedOrderAndCopiesAreEquivalent)
{
    CatalogueClient client;
    const CatalogueOperations& table = client.operations();
    EXPECT_EQ(&table, &catalogueOperations());
    EXPECT_TRUE(table.initialise && table.copy && table.searchTitles && table.loadListPage && table.loadDetail);
    CatalogueClient copy = client.copy();
    EXPECT_EQ(&copy.operations(), &client.operations());
}

TEST(CatalogueClient, CallsGoThroughItsTable)
{
    static std::vector<std::string> calls;
    calls.clear();
    CatalogueOperations recording = catalogueOperations();
    recording.initialise = [](CatalogueClient&) { calls.push_back("initialise"); };
    recording.searchTitles = [](const CatalogueClient&, const std::string& keyword, std::vector<ListItem>&) {
        calls.push_back("search " + keyword);
        return 7;
    };
    recording.loadListPage = [](const CatalogueClient&, const std::string& category, int page,
                                std::vector<ListItem>&) { calls.push_back("list " + category + std::to_string(page)); };
    recording.loadDetail = [](const CatalogueClient&, const std::string& category, const std::string& url,
                              TitleDetail&) { calls.push_back("detail " + category + " " + url); };
    CatalogueClient client(recording);
    std::vector<ListItem> items;
    TitleDetail detail;
    EXPECT_EQ(client.searchTitles("k", items), 7);
    client.loadListPage("dianshi", 2, items);
    client.loadDetail("zongyi", "u", detail);
    EXPECT_EQ(calls, (std::vector<std::string>{"initialise", "search k", "list dianshi2", "detail zongyi u"}));
}

} // namespace
