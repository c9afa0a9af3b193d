#pragma once

#include <string>
#include <vector>

// What the scrapers take out of the catalogue's pages. Texts are code page 936.
// Arrays are std::vector: appending copies the record, clearing releases every record with its texts.
// Records compare equal when every field does.

struct ListItem {
    std::string category;
    std::string title;
    std::string posterUrl;
    std::string detailUrl;

    bool operator==(const ListItem&) const = default;
};

struct Episode {
    std::string name;
    std::string url;

    bool operator==(const Episode&) const = default;
};

// A new play source holds exactly one new (empty) episode.
struct PlaySource {
    std::string name;
    std::vector<Episode> episodes{Episode{}};

    bool operator==(const PlaySource&) const = default;
};

// A new detail holds four empty texts and exactly one new play source.
struct TitleDetail {
    std::string title;
    std::string playUrl;
    std::string posterUrl;
    std::string synopsis;
    std::vector<PlaySource> sources{PlaySource{}};

    bool operator==(const TitleDetail&) const = default;
};

// Re-creates `array` with `count` records in their construction state.
template <typename Record>
void recreate(std::vector<Record>& array, std::size_t count)
{
    array.clear();
    array.resize(count);
}
