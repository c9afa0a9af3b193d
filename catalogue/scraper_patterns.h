#pragma once

#include "catalogue/regex_scan.h"

// The scrapers' patterns, each with the literal chain that guards its searches. Texts are
// code page 936 like the pages they are searched in; "\r" is one carriage-return byte.

const ScanPattern& listEntryPattern();     // list page entries
const ScanPattern& searchMainPattern();    // search page, main layout (whole page)
const ScanPattern& searchFallbackPattern(); // search page, fallback layout (marked stretch)
const ScanPattern& detailHeadPattern();    // detail page head (whole page)
const ScanPattern& detailFilmPattern();    // film play sources
const ScanPattern& detailSeriesPattern();  // series (and every other category) episodes
const ScanPattern& detailVarietyPattern(); // variety show episodes
const ScanPattern& suggestionPattern();    // quoted strings of the suggestion service; unguarded
