/*
 * Keeps the program's cookies as Netscape-format lines, keyed by domain, path and name, under one
 * mutex. A transfer starts from snapshot and passes its starting and ending lines to update, which
 * applies only what that transfer changed.
 */
#include "platform/inet/cookie_jar.h"

namespace inet {

std::string CookieJar::keyOf(const std::string& line)
{
    // domain TAB subdomains TAB path TAB secure TAB expiry TAB name TAB value; the HttpOnly marker
    // in front of the domain does not make another cookie.
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        std::size_t tab = line.find('\t', begin);
        fields.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
        if (tab == std::string::npos)
            break;
        begin = tab + 1;
    }
    // Shorter lines, such as comments or blanks, are their own key.
    if (fields.size() < 7)
        return line;
    std::string domain = fields[0];
    const std::string httpOnly = "#HttpOnly_";
    if (domain.compare(0, httpOnly.size(), httpOnly) == 0)
        domain.erase(0, httpOnly.size());
    // For example, "#HttpOnly_a.com\tFALSE\t/\tTRUE\t0\tsid\tx" gives "a.com\t/\tsid".
    return domain + '\t' + fields[2] + '\t' + fields[5];
}

std::vector<std::string> CookieJar::snapshot() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.reserve(cookies_.size());
    for (const auto& entry : cookies_)
        lines.push_back(entry.second);
    return lines;
}

void CookieJar::update(const std::vector<std::string>& given, const std::vector<std::string>& ended)
{
    std::map<std::string, std::string> before;
    for (const std::string& line : given)
        before[keyOf(line)] = line;
    std::map<std::string, std::string> after;
    for (const std::string& line : ended)
        after[keyOf(line)] = line;

    std::lock_guard lock(mutex_);
    // Unchanged cookies are skipped, so a stale copy never overwrites a newer value another
    // transfer stored.
    for (const auto& [key, line] : after) {
        auto old = before.find(key);
        if (old == before.end() || old->second != line)
            cookies_[key] = line;
    }
    for (const auto& [key, line] : before) {
        if (after.contains(key))
            continue;
        auto held = cookies_.find(key);
        // The cookie is erased only while the jar still holds the line this transfer was given.
        if (held != cookies_.end() && held->second == line)
            cookies_.erase(held);
    }
}

void CookieJar::clear()
{
    std::lock_guard lock(mutex_);
    cookies_.clear();
}

CookieJar& programCookieJar()
{
    static CookieJar jar;
    return jar;
}

} // namespace inet
