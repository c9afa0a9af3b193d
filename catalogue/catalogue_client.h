/*
 * Declares a client that reaches the catalogue only through a table of function pointers, each
 * given the client as its first argument; every member function forwards to its table entry. The
 * client holds the table by address, so a table must outlive every client built on it, including
 * copies. The default constructor uses the program's own table, and a tool can pass another table
 * to the explicit constructor.
 */
#pragma once

#include <string>
#include <vector>

#include "catalogue/records.h"

class CatalogueClient;

// The client's fixed table of operations, in this order.
struct CatalogueOperations {
    void (*initialise)(CatalogueClient& self);
    CatalogueClient (*copy)(const CatalogueClient& self);
    int (*searchTitles)(const CatalogueClient& self, const std::string& keyword, std::vector<ListItem>& results);
    void (*loadListPage)(const CatalogueClient& self, const std::string& category, int page,
                         std::vector<ListItem>& items);
    void (*loadDetail)(const CatalogueClient& self, const std::string& category, const std::string& detailUrl,
                       TitleDetail& detail);
};

// The catalogue client: no data of its own, only its table of operations.
class CatalogueClient {
public:
    CatalogueClient();
    explicit CatalogueClient(const CatalogueOperations& operations);

    const CatalogueOperations& operations() const { return *operations_; }

    CatalogueClient copy() const { return operations_->copy(*this); }
    int searchTitles(const std::string& keyword, std::vector<ListItem>& results) const
    {
        return operations_->searchTitles(*this, keyword, results);
    }
    void loadListPage(const std::string& category, int page, std::vector<ListItem>& items) const
    {
        operations_->loadListPage(*this, category, page, items);
    }
    void loadDetail(const std::string& category, const std::string& detailUrl, TitleDetail& detail) const
    {
        operations_->loadDetail(*this, category, detailUrl, detail);
    }

private:
    // Never null: both constructors set it from a reference, so the forwarding calls make no
    // check.
    const CatalogueOperations* operations_;
};

// The table every client of the program uses.
const CatalogueOperations& catalogueOperations();
