#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace inet {

// The program-wide cookie store, in memory only. Cookies travel as libcurl's Netscape-format
// lines: each transfer gets a snapshot for its own cookie engine (which does the matching of
// domain, path, expiry and secure) and hands back what it ended with. A cookie is known by its
// domain, path and name.
class CookieJar {
public:
    std::vector<std::string> snapshot() const;
    // Folds in the outcome of one transfer: cookies that are new or changed between `given` and
    // `ended` are stored; cookies that the transfer dropped (deleted or expired) are removed,
    // unless another transfer has changed them in the meantime.
    void update(const std::vector<std::string>& given, const std::vector<std::string>& ended);
    void clear();

private:
    static std::string keyOf(const std::string& line);

    mutable std::mutex mutex_;
    std::map<std::string, std::string> cookies_;
};

CookieJar& programCookieJar();

} // namespace inet
