/*
 * Turns the command-line words into ServiceOptions, checking each value as it is read, so the
 * first bad word stops parsing with an invalid_argument whose message is meant for the user.
 * Numbers are range-checked, folders must exist, and each --fault is split into a mode and a
 * compiled regular expression, with rules kept in the order given. serviceUsage supplies the help
 * text, and faultModeName maps a mode back to the word that --fault accepts.
 */
#include "service_options.h"

#include <filesystem>
#include <stdexcept>

namespace {

// Accepts only text that stoi consumes to its end and whose value lies in [lo, hi]: "80x" stops
// after 2 of its 3 characters and is refused, as is "0" for --port.
int number(const std::string& option, const std::string& text, int lo, int hi)
{
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // Zeroing `used` makes the size check fail for any non-empty text, so a non-number or an
        // out_of_range overflow gets the same message as a value outside the range.
        used = 0;
    }
    if (used != text.size() || text.empty() || value < lo || value > hi)
        throw std::invalid_argument(option + " wants a number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ", not \"" + text + "\"");
    return value;
}

std::string folder(const std::string& option, const std::string& path)
{
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into a plain false instead of a
    // filesystem_error, so it gets the same "wants a folder" message.
    if (!std::filesystem::is_directory(path, error))
        throw std::invalid_argument(option + " wants a folder, not \"" + path + "\"");
    return path;
}

FaultRule fault(const std::string& text)
{
    // Text without a colon becomes the mode with an empty pattern. The mode is checked first, so
    // "bogus" reports an unknown mode while "stall" alone reports the missing pattern.
    const auto colon = text.find(':');
    const std::string mode = text.substr(0, colon);
    const std::string pattern = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    // The reset mode here is only an initial value: every accepted mode word overwrites it, and
    // any other word throws.
    FaultRule rule{FaultMode::reset, pattern, std::regex()};
    if (mode == "reset")
        rule.mode = FaultMode::reset;
    else if (mode == "stall")
        rule.mode = FaultMode::stall;
    else if (mode == "trickle")
        rule.mode = FaultMode::trickle;
    else if (mode == "slow")
        rule.mode = FaultMode::slow;
    else if (mode == "garbage")
        rule.mode = FaultMode::garbage;
    else if (mode == "status500")
        rule.mode = FaultMode::status500;
    else if (mode == "status503")
        rule.mode = FaultMode::status503;
    else if (mode == "huge")
        rule.mode = FaultMode::huge;
    else if (mode == "empty")
        rule.mode = FaultMode::empty;
    else
        throw std::invalid_argument("--fault wants MODE:PATTERN with MODE one of reset, stall, trickle, "
                                    "slow, garbage, status500, status503, huge, empty; not \"" + text + "\"");
    if (pattern.empty())
        throw std::invalid_argument("--fault " + mode + " needs a path pattern after the colon, e.g. " + mode +
                                    ":/list");
    // std::regex defaults to ECMAScript syntax. A malformed pattern's regex_error is rethrown as
    // invalid_argument, so callers need to catch only one exception type.
    try {
        rule.regex = std::regex(pattern);
    } catch (const std::regex_error& e) {
        throw std::invalid_argument("--fault pattern \"" + pattern + "\" is not a regular expression: " + e.what());
    }
    return rule;
}

} // namespace

ServiceOptions parseServiceOptions(const std::vector<std::string>& args)
{
    ServiceOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // value() takes the next word by advancing the loop index itself, so the loop's own ++i
        // then skips past it; an option given as the last word throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        // --help only sets a flag and parsing goes on, so a bad word after it still throws.
        // Repeating an option overwrites its earlier value, except --fault, whose rules
        // accumulate.
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--port")
            options.port = number(arg, value(), 1, 65535);
        else if (arg == "--data")
            options.dataDir = value();
        else if (arg == "--delay-ms")
            options.delayMs = number(arg, value(), 0, 600000);
        else if (arg == "--log")
            options.logFile = value();
        else if (arg == "--fault")
            options.faults.push_back(fault(value()));
        else if (arg == "--parse-dir")
            options.parseDir = folder(arg, value());
        else
            throw std::invalid_argument("unknown argument \"" + arg + "\" (see --help)");
    }
    return options;
}

std::string serviceUsage()
{
    return R"(Usage: zorvane-catalogue [OPTIONS]

A local catalogue site for Zorvane on 127.0.0.1: list, detail and search pages, search suggestions,
posters, and a parse page that plays a sample video.

Options:
  --port N              listen on 127.0.0.1:N (default 8470, the address compiled into Zorvane)
  --data DIR            serve the catalogue in DIR/catalogue.json instead of the bundled demo
  --delay-ms N          wait N milliseconds before every answer
  --log FILE            append one JSON line per request to FILE (time, method, path, query,
                        target, headers, and the fault mode applied if any)
  --fault MODE:PATTERN  misbehave on requests whose path with query matches the regular expression
                        PATTERN (searched, ECMAScript syntax); may be given more than once, the first
                        matching rule wins. MODE is one of:
                          reset      send half of the answer, then close the connection
                          stall      send half of the answer, then send nothing for 120 s and close
                          trickle    send the head at once, then the body one byte a second
                          slow       answer as usual, but 3 s late
                          garbage    answer 200 with random bytes
                          status500  answer 500 with an error page
                          status503  answer 503 with an error page
                          huge       answer 200 with an 80 MiB body (the page, then filler)
                          empty      answer 200 with an empty body
  --parse-dir DIR       serve the parse page from DIR instead of the built-in one: /webcloud/?v=ADDRESS
                        answers DIR/index.html (the page finds the address in its query),
                        /webcloud/NAME the file DIR/NAME (range requests answered), and
                        /webcloud/report answers 204 with nothing, so that a page can report
                        what happens through the request log
  --help                show this text

Stops cleanly on SIGTERM or SIGINT.
)";
}

// The switch names every enumerator; the empty string after it is reached only by a value outside
// the enum.
const char* faultModeName(FaultMode mode)
{
    switch (mode) {
    case FaultMode::reset: return "reset";
    case FaultMode::stall: return "stall";
    case FaultMode::trickle: return "trickle";
    case FaultMode::slow: return "slow";
    case FaultMode::garbage: return "garbage";
    case FaultMode::status500: return "status500";
    case FaultMode::status503: return "status503";
    case FaultMode::huge: return "huge";
    case FaultMode::empty: return "empty";
    }
    return "";
}
