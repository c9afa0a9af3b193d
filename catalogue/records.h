#pragma once

#include <string>
#include <vector>

// What the scrapers take out of the catalogue's pages. Texts are code page 936.
// Arrays are std::vector: appending copies the record, clearing releases every record with its texts.

struct ListItem {
    std::string category;
    std::string title;
    std::string posterUrl;
    std::string detailUrl;
};

struct Episode {
    std::string name;
    std::string url;
};

// A new play source holds exactly one new (empty) episode.
struct PlaySource {
    std::string name;
    std::vector<Episode> episodes{Episode{}};
};

// A new detail holds four empty texts and exactly one new play source.
struct TitleDetail {
    std::string title;
    std::string playUrl;
    std::string posterUrl;
    std::string synopsis;
    std::vector<PlaySource> sources{PlaySource{}};
};

// Re-creates `array` with `count` records in their construction state.
template <typename Record>
void recreate(std::vector<Record>& array, std::size_t count)
{
    array.clear();
    array.resize(count);
}
