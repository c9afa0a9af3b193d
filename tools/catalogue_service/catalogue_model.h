#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The catalogue the service answers from: titles per category in rank order. All texts are UTF-8.

struct VarietyEpisode {
    std::string date; // "2026-03-14", shown as the episode's hint
    std::string name; // "第12期：厨艺比拼"
};

struct CatalogueTitle {
    std::string id;       // "dy0001": category code and rank, also the detail page's name
    std::string category; // "dianying", "dianshi", "dongman" or "zongyi"
    int rank = 0;         // 1-based position in its category's ranked list
    std::string title;
    std::string synopsis;
    std::string posterFormat; // "png", "jpg" or "gif"
    std::string posterFile;   // an image of the user's own (absolute path), served as it is
    double score = 0.0;
    std::vector<std::string> sites;         // films: the play sites, 1 to 4
    int episodeCount = 0;                   // series and animation
    std::vector<VarietyEpisode> varietyEpisodes; // variety shows, newest first

    // Number of video addresses the title has: one per site, episode or variety episode.
    int videoCount() const;
};

class Catalogue {
public:
    static const std::vector<std::string>& categories();
    static bool isCategory(const std::string& category);

    // Reads DIR/catalogue.json; throws std::runtime_error with a readable message when it cannot.
    static Catalogue load(const std::string& dataDir);

    const std::vector<CatalogueTitle>& titles(const std::string& category) const;
    const CatalogueTitle* find(const std::string& id) const;
    std::vector<const CatalogueTitle*> all() const;

private:
    void add(CatalogueTitle title);

    std::map<std::string, std::vector<CatalogueTitle>> byCategory_;
    std::map<std::string, std::pair<std::string, std::size_t>> byId_;
};
