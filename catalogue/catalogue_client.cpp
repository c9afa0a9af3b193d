/*
 * Builds the single table of operations behind every default client: each search, list and detail
 * entry forwards to that page's free function and ignores the client it is handed. Initialising
 * does nothing, and copying yields a new client over the same table. Constructing a client stores
 * the table's address first, then runs the table's initialise entry on the new client.
 */
#include "catalogue/catalogue_client.h"

#include "catalogue/detail_page.h"
#include "catalogue/list_page.h"
#include "catalogue/search_page.h"

namespace {

void initialiseClient(CatalogueClient&) {}

// The copy goes through the table-taking constructor, so the table's initialise entry runs again
// for it.
CatalogueClient copyClient(const CatalogueClient& self) { return CatalogueClient(self.operations()); }

int searchTitlesOperation(const CatalogueClient&, const std::string& keyword, std::vector<ListItem>& results)
{
    return searchTitles(keyword, results);
}

void loadListPageOperation(const CatalogueClient&, const std::string& category, int page,
                           std::vector<ListItem>& items)
{
    loadListPage(category, page, items);
}

void loadDetailOperation(const CatalogueClient&, const std::string& category, const std::string& detailUrl,
                         TitleDetail& detail)
{
    loadDetail(category, detailUrl, detail);
}

const CatalogueOperations operationTable{
    initialiseClient, copyClient, searchTitlesOperation, loadListPageOperation, loadDetailOperation,
};

} // namespace

const CatalogueOperations& catalogueOperations() { return operationTable; }

CatalogueClient::CatalogueClient() : CatalogueClient(catalogueOperations()) {}

// The pointer is set before initialise is called, so that initialise can already call through the
// client's table.
CatalogueClient::CatalogueClient(const CatalogueOperations& operations) : operations_(&operations)
{
    operations_->initialise(*this);
}
