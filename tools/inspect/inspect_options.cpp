/*
 * Takes the inspector's options off the front of the argument list and turns them into the site
 * addresses and time budget for one run, and writes the usage text. inspectOptions starts from the
 * built-in catalogue site, the built-in parse prefix and a 60-second budget. It reads option and
 * value pairs until the first argument that does not start with "--". It then re-roots each
 * built-in prefix on --base, and only after that applies --search, --suggest and --parse, so a
 * prefix given on its own overrides the one --base derived.
 */
#include "inspect_options.h"

#include <cmath>
#include <cstdlib>

#include "endpoints.h"

namespace {

// A built-in prefix on another site: its path kept, its site replaced. A built-in prefix that does
// not lie on the built-in site falls back to the path the demo service uses.
std::string onSite(const std::string& base, const std::string& builtIn, const std::string& builtInBase,
                   const std::string& fallbackPath)
{
    // The rfind test at 0 is a prefix check. A built-in prefix of builtInBase + "/x?q=" becomes
    // base + "/x?q=". An empty builtInBase never takes this branch, so the fallback path is used.
    if (!builtInBase.empty() && builtIn.rfind(builtInBase, 0) == 0)
        return base + builtIn.substr(builtInBase.size());
    return base + fallbackPath;
}

long budgetArgument(const std::string& value)
{
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    // *end must be the terminator, so trailing text such as "5s" is refused. The empty check comes
    // first because strtod on "" leaves end on the terminator. isfinite refuses inf and nan.
    if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        throw UsageError("--budget wants a number of seconds above 0 and at most 86400, not \"" + value + "\"");
    // Seconds become rounded milliseconds: "1.5" gives 1500, and "0.25" gives 250.
    return static_cast<long>(std::lround(seconds * 1000));
}

} // namespace

InspectOptions inspectOptions(std::vector<std::string>& args)
{
    const CatalogueSite builtIn = builtInCatalogueSite();
    InspectOptions options{builtIn, parseServiceUrl, 60000};
    std::string base, search, suggest, parse;
    const std::pair<const char*, std::string*> addresses[] = {
        {"--base", &base}, {"--search", &search}, {"--suggest", &suggest}, {"--parse", &parse}};
    // The first argument not starting with "--" is the command name, and the loop stops there.
    // Each pass consumes exactly two arguments.
    while (!args.empty() && args[0].rfind("--", 0) == 0) {
        // A missing or empty value is refused. A value that itself starts with "--" is taken as
        // the value.
        if (args.size() < 2 || args[1].empty())
            throw UsageError(args[0] + " needs a value\n" + inspectUsage());
        bool known = false;
        // When an option is repeated, the later value overwrites the earlier one.
        for (const auto& [name, field] : addresses) {
            if (args[0] == name) {
                *field = args[1];
                known = true;
            }
        }
        if (args[0] == "--budget") {
            options.budgetMilliseconds = budgetArgument(args[1]);
            known = true;
        }
        if (!known)
            throw UsageError("unknown option \"" + args[0] + "\"\n" + inspectUsage());
        args.erase(args.begin(), args.begin() + 2);
    }
    // The site's address is joined to paths that begin with "/".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // Nothing moves unless --base was given and is not empty after trailing slashes are stripped.
    if (!base.empty()) {
        options.site.baseUrl = base;
        options.site.searchUrl = onSite(base, builtIn.searchUrl, builtIn.baseUrl, "/index.php?kw=");
        options.site.suggestionUrl = onSite(base, builtIn.suggestionUrl, builtIn.baseUrl, "/su?wd=");
        // The parse prefix is re-rooted too, with the built-in site's base as the prefix it must
        // match.
        options.parseUrl = onSite(base, parseServiceUrl, builtIn.baseUrl, "/webcloud/?v=");
    }
    // These run after --base, so an endpoint given on its own wins.
    if (!search.empty())
        options.site.searchUrl = search;
    if (!suggest.empty())
        options.site.suggestionUrl = suggest;
    if (!parse.empty())
        options.parseUrl = parse;
    return options;
}

std::string inspectUsage()
{
    // The defaults are read on each call, so the text shows the addresses the program was built
    // with.
    const CatalogueSite builtIn = builtInCatalogueSite();
    return "usage: zorvane-inspect [OPTIONS] list CATEGORY PAGE [CATEGORY PAGE ...]\n"
           "       zorvane-inspect [OPTIONS] detail CATEGORY DETAILURL [CATEGORY DETAILURL ...]\n"
           "       zorvane-inspect [OPTIONS] search KEYWORD [KEYWORD ...]\n"
           "       zorvane-inspect [OPTIONS] suggest KEYWORD\n"
           "       zorvane-inspect [OPTIONS] check\n"
           "Runs Zorvane's catalogue client against a catalogue site and prints one JSON object.\n"
           "CATEGORY is one of dianying, dianshi, dongman, zongyi.\n"
           "Several loads of list or detail, or several searches, are applied in order to one list or one\n"
           "detail record; a search prints the last search's result. check reads every category's list\n"
           "page 1, its first entry's detail page, a search for that entry's first two characters, the\n"
           "suggestions for its first character and the parse page of its first episode.\n"
           "Each load that failed is reported with its reason: connection refused, host not found,\n"
           "time-out, HTTP status N, cut off, size cap, no match, or not run (the budget was spent).\n"
           "Exit status: 2 on a usage error; check exits 1 when a load failed or did not run; otherwise 0.\n"
           "Options (the defaults are the addresses Zorvane was built with):\n"
           "  --base URL      the site's address, scheme and host (default " + builtIn.baseUrl + ");\n"
           "                  the other endpoints move with it unless given on their own\n"
           "  --search URL    the search page's prefix (default " + builtIn.searchUrl + ")\n"
           "  --suggest URL   the suggestion service's prefix (default " + builtIn.suggestionUrl + ")\n"
           "  --parse URL     the parse service's prefix (default " + std::string(parseServiceUrl) + ")\n"
           "  --budget SECONDS  the longest the whole run may take (default 60); what is left when it\n"
           "                  runs out is reported as not run\n";
}
