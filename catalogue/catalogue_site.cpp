/*
 * Keeps one site for the process, built from the built-in addresses on first use; useCatalogueSite
 * overwrites it in place.
 */
#include "catalogue/catalogue_site.h"

#include "endpoints.h"

namespace {
CatalogueSite& chosenSite()
{
    static CatalogueSite site = builtInCatalogueSite();
    return site;
}
} // namespace

CatalogueSite builtInCatalogueSite() { return {catalogueBaseUrl, catalogueSearchUrl, suggestionServiceUrl}; }

const CatalogueSite& catalogueSite() { return chosenSite(); }

void useCatalogueSite(const CatalogueSite& site) { chosenSite() = site; }
