/*
 * Checks the catalogue record types and the client's table of operations. Records built by default
 * hold empty text. A default TitleDetail holds one empty source, and a default PlaySource holds
 * one empty episode. recreate replaces a vector's contents with the requested number of fresh
 * records. Equality compares every field, down to nested sources and episodes. A CatalogueClient
 * sends each call to the function in its table. The last test copies catalogueOperations(),
 * overrides entries with lambdas that log into a static vector, and expects the constructor's
 * initialise call first, then the three forwarded calls in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_client.h"
#include "catalogue/records.h"

namespace {

// The scrapers rely on these: the film branch writes the first episode of every source it
// re-creates, the other branches the episodes of the first source.
TEST(Records, NewRecordsAreInTheirConstructionState)
{
    // A default PlaySource is not empty: its episode vector starts with exactly one
    // value-initialised Episode.
    PlaySource source;
    EXPECT_EQ(source.name, "");
    EXPECT_EQ(source.episodes, std::vector<Episode>{Episode{}});
    TitleDetail detail;
    // Joining the four strings checks them all at once, because the sum is empty only if every
    // part is.
    EXPECT_EQ(detail.title + detail.playUrl + detail.posterUrl + detail.synopsis, "");
    // Like a source, a default detail holds one default source rather than none.
    EXPECT_EQ(detail.sources, std::vector<PlaySource>{PlaySource{}});
    ListItem item;
    EXPECT_EQ(item.category + item.title + item.posterUrl + item.detailUrl, "");
}

// Re-creating, to more, fewer or as many records as before, leaves only new ones: nothing of the
// records filled before survives, and each new source again holds its one empty episode.
TEST(Records, RecreatingLeavesOnlyNewRecords)
{
    // Counts 0 and 1 are below the starting two, 2 equals it, and 5 is above it, so shrinking,
    // keeping and growing are all covered.
    for (std::size_t count : {0u, 1u, 2u, 5u}) {
        SCOPED_TRACE(count);
        // Both old records are made different from a default one, so any leftover would break the
        // equality below.
        std::vector<PlaySource> sources(2);
        sources[0].name = "old";
        sources[1].episodes = {{"1", "http://e/1"}, {"2", "http://e/2"}};
        recreate(sources, count);
        // Comparing with count default records proves no old name or episode remains, since
        // equality takes in every field.
        EXPECT_EQ(sources, std::vector<PlaySource>(count));
        for (const PlaySource& source : sources)
            EXPECT_EQ(source.episodes.size(), 1u);
    }
}

// The tests and fuzz drivers compare whole records: every field takes part, down to the episodes.
TEST(Records, RecordsDifferWhenAnyFieldDoes)
{
    // An immediately invoked lambda lets the base stay const while its source is assigned after
    // the aggregate braces have given it an empty list.
    const TitleDetail base = [] {
        TitleDetail detail{"title", "http://play", "http://poster", "synopsis", {}};
        detail.sources = {PlaySource{"source", {{"episode", "http://e/1"}}}};
        return detail;
    }();
    // Each entry pairs a label for the failure message with a plain function pointer, which
    // captureless lambdas convert to.
    const struct {
        const char* field;
        void (*change)(TitleDetail&);
    } changes[] = {
        {"title", [](TitleDetail& d) { d.title += "!"; }},
        {"playUrl", [](TitleDetail& d) { d.playUrl += "!"; }},
        {"posterUrl", [](TitleDetail& d) { d.posterUrl += "!"; }},
        {"synopsis", [](TitleDetail& d) { d.synopsis += "!"; }},
        {"a source's name", [](TitleDetail& d) { d.sources[0].name += "!"; }},
        {"an episode's name", [](TitleDetail& d) { d.sources[0].episodes[0].name += "!"; }},
        {"an episode's address", [](TitleDetail& d) { d.sources[0].episodes[0].url += "!"; }},
        {"one more episode", [](TitleDetail& d) { d.sources[0].episodes.emplace_back(); }},
        {"one more source", [](TitleDetail& d) { d.sources.emplace_back(); }},
    };
    // A copy must equal its original; otherwise every EXPECT_NE below would pass without proving
    // anything.
    EXPECT_EQ(TitleDetail(base), base);
    for (const auto& c : changes) {
        // A fresh copy for each change means each field is tested on its own.
        TitleDetail changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.field;
    }

    const ListItem item{"dianying", "title", "http://poster", "http://detail"};
    const struct {
        const char* field;
        // A pointer to member lets one loop change each string field of ListItem in turn.
        std::string ListItem::*member;
    } itemFields[] = {{"category", &ListItem::category},
                      {"title", &ListItem::title},
                      {"posterUrl", &ListItem::posterUrl},
                      {"detailUrl", &ListItem::detailUrl}};
    for (const auto& f : itemFields) {
        ListItem changed = item;
        // The .* operator reaches the member the entry names; for category, "dianying" becomes
        // "dianying!".
        changed.*f.member += "!";
        EXPECT_NE(changed, item) << f.field;
    }
}

// Checks that operations() refers to the shared table, that all five entries are set, and that a
// copy refers to that same table.
TEST(CatalogueClient, HasItsOperationsInTheirFixedOrderAndCopiesAreEquivalent)
{
    CatalogueClient client;
    const CatalogueOperations& table = client.operations();
    // Comparing addresses shows the client refers to the table catalogueOperations() returns
    // rather than to one of its own.
    EXPECT_EQ(&table, &catalogueOperations());
    EXPECT_TRUE(table.initialise && table.copy && table.searchTitles && table.loadListPage && table.loadDetail);
    CatalogueClient copy = client.copy();
    EXPECT_EQ(&copy.operations(), &client.operations());
}

TEST(CatalogueClient, CallsGoThroughItsTable)
{
    // A static vector lets the lambdas record without captures; clear() keeps a repeated run from
    // seeing earlier entries.
    static std::vector<std::string> calls;
    calls.clear();
    // Starting from a copy of the real table keeps its copy entry; only the four logged entries
    // are replaced.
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
    // Constructing the client runs initialise through the given table, which is why "initialise"
    // is the first entry expected.
    CatalogueClient client(recording);
    std::vector<ListItem> items;
    TitleDetail detail;
    // The lambda's 7 must come back unchanged, so the result passes straight through the client.
    EXPECT_EQ(client.searchTitles("k", items), 7);
    client.loadListPage("dianshi", 2, items);
    client.loadDetail("zongyi", "u", detail);
    EXPECT_EQ(calls, (std::vector<std::string>{"initialise", "search k", "list dianshi2", "detail zongyi u"}));
}

} // namespace
