/*
 * Builds the service's catalogue from a data folder's catalogue.json. Hand-written titles of each
 * category come first, then titles named from each head word joined with the category's tail
 * words; a seeded generator fills their synopsis, score and videos. Categories are taken in the
 * fixed order of categories() and the one generator is consumed in that order, so the same file
 * yields the same catalogue. add gives each title its 1-based rank, an id made of category code
 * and rank, and a poster format, and records the title's category and index in byId_, which find
 * resolves. JSON errors are rethrown as std::runtime_error naming the file.
 */
#include "catalogue_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Small deterministic generator, so the same data file always gives the same catalogue.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Each call advances the state by a fixed step, then scrambles the bits with shifts and
    // multiplies, so the whole sequence depends only on the seed.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A number from lo to hi, both included.
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    // from must not be empty, since the index is taken modulo its size; every caller checks this
    // first.
    template <typename T> const T& pick(const std::vector<T>& from) { return from[next() % from.size()]; }
    template <typename T> void shuffle(std::vector<T>& v)
    {
        // Fisher–Yates from the back: each slot is swapped with one at or before it, which draws
        // one number per element past the first.
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[next() % i]);
    }

private:
    std::uint64_t state_;
};

// Keeps a detail page of a hand-written catalogue within reason.
constexpr int maxEpisodes = 999;

// Gives the two-letter prefix of each id; add reads it with at(), which throws for a category not
// listed here.
const std::map<std::string, std::string> categoryCodes{
    {"dianying", "dy"}, {"dianshi", "ds"}, {"dongman", "dm"}, {"zongyi", "zy"}};

// Days since 1970-01-01 and back (proleptic Gregorian calendar).
long daysFromCivil(int y, int m, int d)
{
    // Years are counted from March: January and February belong to the previous year, so a leap
    // day falls at a year's end. For 1970-01-01 this gives 719468 before the final subtraction,
    // and so 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<long>(era) * 146097 + doe - 719468;
}

std::string civilFromDays(long z)
{
    // Inverse of daysFromCivil: shifting day 0 by 719468 and undoing the March-based year gives
    // back 1970-01-01.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp + (mp < 10 ? 3 : -9);
    const long y = yoe + era * 400 + (m <= 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
    return text;
}

std::vector<std::string> words(const json& words, const std::string& key)
{
    // A missing key gives an empty list; a key whose value is not a list of strings throws
    // json::exception, which load rethrows.
    if (!words.contains(key))
        return {};
    return words.at(key).get<std::vector<std::string>>();
}

std::string posterFormatFor(int rank)
{
    static const char* const formats[] = {"png", "jpg", "gif"};
    // Cycles by rank, which must be at least 1: rank 1 is png, 2 jpg, 3 gif, 4 png again.
    return formats[(rank - 1) % 3];
}

std::vector<VarietyEpisode> generatedVarietyEpisodes(Random& random, const json& w)
{
    const auto hosts = words(w, "hosts");
    const auto topics = words(w, "topics");
    // Episodes are listed newest first: with a count of 5, entry 0 is 第5期 on the newest date,
    // entry 1 is 第4期 seven days earlier, and so on.
    const int count = random.between(4, 30);
    // The newest episode lies in the first quarter of 2026; one episode a week before it.
    const long newest = daysFromCivil(2026, 1, 3) + random.between(0, 80);
    std::vector<VarietyEpisode> episodes;
    for (int k = 0; k < count; ++k) {
        std::string name = "第" + std::to_string(count - k) + "期：";
        if (!hosts.empty())
            name += random.pick(hosts);
        if (!topics.empty())
            name += random.pick(topics);
        episodes.push_back({civilFromDays(newest - 7L * k), name});
    }
    return episodes;
}

void fillGenerated(CatalogueTitle& t, Random& random, const json& w)
{
    const auto who = words(w, "who"), where = words(w, "where"), what = words(w, "what"), then = words(w, "then");
    if (!who.empty() && !where.empty() && !what.empty() && !then.empty())
        t.synopsis = random.pick(who) + random.pick(where) + random.pick(what) + "，" + random.pick(then);
    t.score = random.between(60, 97) / 10.0;
    if (t.category == "dianying") {
        auto sites = words(w, "sites");
        random.shuffle(sites);
        if (sites.empty())
            sites.push_back("本站");
        // Keeps 1 to min(4, n) of the shuffled sites; with 6 words that is 1 to 4, and with none
        // it keeps only 本站.
        sites.resize(static_cast<std::size_t>(random.between(1, static_cast<int>(std::min<std::size_t>(4, sites.size())))));
        t.sites = sites;
    } else if (t.category == "zongyi") {
        t.varietyEpisodes = generatedVarietyEpisodes(random, w);
    } else {
        // Animation gets 6 to 60 episodes; series get 12 to 60.
        t.episodeCount = t.category == "dongman" ? random.between(6, 60) : random.between(12, 60);
    }
}

CatalogueTitle explicitTitle(const std::string& category, const json& entry, const std::filesystem::path& dir)
{
    CatalogueTitle t;
    t.category = category;
    t.title = entry.at("title").get<std::string>();
    t.synopsis = entry.value("synopsis", std::string());
    t.score = entry.value("score", 8.0);
    t.posterFormat = entry.value("poster", std::string());
    if (entry.contains("posterFile")) {
        // The file is taken relative to the data folder; an absolute path in the entry replaces
        // the folder entirely, as std::filesystem's operator/ does.
        const std::filesystem::path file = dir / entry.at("posterFile").get<std::string>();
        t.posterFile = file.string();
        // The poster address names the image's own format unless the entry says otherwise.
        std::string extension = file.extension().string();
        // The extension keeps its case, so "a.PNG" gives "PNG", which add then replaces with the
        // rank-based format.
        if (extension == ".jpeg")
            extension = ".jpg";
        if (t.posterFormat.empty() && !extension.empty())
            t.posterFormat = extension.substr(1);
    }
    if (category == "dianying") {
        t.sites = entry.value("sites", std::vector<std::string>{"本站"});
        // Sites become video addresses, so they are held to the same cap as episodes.
        if (t.sites.size() > static_cast<std::size_t>(maxEpisodes))
            t.sites.resize(static_cast<std::size_t>(maxEpisodes));
    } else if (category == "zongyi") {
        for (const auto& e : entry.value("episodes", json::array()))
            if (t.varietyEpisodes.size() < static_cast<std::size_t>(maxEpisodes))
                t.varietyEpisodes.push_back({e.value("date", std::string()), e.value("name", std::string())});
    } else {
        // Defaults to one episode; negative counts become 0 and large ones 999.
        t.episodeCount = std::clamp(entry.value("episodes", 1), 0, maxEpisodes);
    }
    return t;
}

} // namespace

int CatalogueTitle::videoCount() const
{
    if (category == "dianying")
        return static_cast<int>(sites.size());
    if (category == "zongyi")
        return static_cast<int>(varietyEpisodes.size());
    return episodeCount;
}

const std::vector<std::string>& Catalogue::categories()
{
    static const std::vector<std::string> all{"dianying", "dianshi", "dongman", "zongyi"};
    return all;
}

bool Catalogue::isCategory(const std::string& category) { return categoryCodes.count(category) != 0; }

void Catalogue::add(CatalogueTitle title)
{
    auto& list = byCategory_[title.category];
    // The rank is the list's size before the push, so the first title is 1. For the third
    // animation title the id is "dm0003".
    title.rank = static_cast<int>(list.size()) + 1;
    char id[32];
    std::snprintf(id, sizeof id, "%s%04d", categoryCodes.at(title.category).c_str(), title.rank);
    title.id = id;
    // Any format other than the three served ones, including an empty one, is replaced by the
    // rank's format.
    if (title.posterFormat != "png" && title.posterFormat != "jpg" && title.posterFormat != "gif")
        title.posterFormat = posterFormatFor(title.rank);
    // An index is stored rather than a pointer, because later pushes may move the vector's
    // elements.
    byId_[title.id] = {title.category, list.size()};
    list.push_back(std::move(title));
}

Catalogue Catalogue::load(const std::string& dataDir)
{
    const std::filesystem::path dir(dataDir);
    const auto file = dir / "catalogue.json";
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    json data;
    try {
        data = json::parse(in);
    } catch (const json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }

    Catalogue catalogue;
    try {
        Random random(data.value("seed", 1ULL));
        const json w = data.value("words", json::object());
        const json explicitTitles = data.value("titles", json::object());
        const json generate = data.value("generate", json::object());
        std::set<std::string> used;
        for (const auto& category : categories()) {
            // Creates the category's list even when it gets no titles, so titles() returns it as
            // empty rather than as unknown.
            catalogue.byCategory_[category];
            for (const auto& entry : explicitTitles.value(category, json::array())) {
                auto t = explicitTitle(category, entry, dir);
                // A set shared across categories, so no generated title repeats a hand-written one
                // or another generated one anywhere in the catalogue; hand-written duplicates are
                // still added.
                used.insert(t.title);
                catalogue.add(std::move(t));
            }
            // Generated titles: every head with every tail of the category, in a shuffled order.
            const int wanted = std::clamp(generate.value(category, 0), 0, 720);
            std::vector<std::string> names;
            const json tails = w.value("tails", json::object());
            for (const auto& head : words(w, "heads"))
                for (const auto& tail : tails.value(category, std::vector<std::string>{}))
                    names.push_back(head + tail);
            // Shuffled even when nothing is wanted, so the generator's position and every later
            // category stay the same whatever each category's count is.
            random.shuffle(names);
            int made = 0;
            for (const auto& name : names) {
                if (made == wanted)
                    break;
                if (!used.insert(name).second)
                    continue;
                CatalogueTitle t;
                t.category = category;
                t.title = name;
                fillGenerated(t, random, w);
                catalogue.add(std::move(t));
                ++made;
            }
        }
    } catch (const json::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    return catalogue;
}

const std::vector<CatalogueTitle>& Catalogue::titles(const std::string& category) const
{
    // An unknown category yields this shared empty list instead of throwing.
    static const std::vector<CatalogueTitle> none;
    const auto it = byCategory_.find(category);
    return it == byCategory_.end() ? none : it->second;
}

const CatalogueTitle* Catalogue::find(const std::string& id) const
{
    const auto it = byId_.find(id);
    if (it == byId_.end())
        return nullptr;
    // The pointer stays valid only while this catalogue lives unchanged; load is the only code
    // that adds titles.
    return &byCategory_.at(it->second.first)[it->second.second];
}

std::vector<const CatalogueTitle*> Catalogue::all() const
{
    std::vector<const CatalogueTitle*> result;
    // Ordered by category as in categories(), then by rank.
    for (const auto& category : categories())
        for (const auto& t : titles(category))
            result.push_back(&t);
    return result;
}
