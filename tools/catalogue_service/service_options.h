#pragma once

#include <regex>
#include <string>
#include <vector>

enum class FaultMode { reset, stall, trickle, slow, garbage, status500, status503, huge, empty };

struct FaultRule {
    FaultMode mode;
    std::string pattern; // as given, for messages
    std::regex regex;    // searched in the request's path with its query
};

struct ServiceOptions {
    int port = 8470;
    std::string dataDir;  // empty: the bundled demo catalogue
    int delayMs = 0;
    std::string logFile;  // empty: no request log
    std::string parseDir; // empty: the built-in parse page
    std::vector<FaultRule> faults;
    bool help = false;
};

// Parses the command line; throws std::invalid_argument with a message for the user.
ServiceOptions parseServiceOptions(const std::vector<std::string>& args);
std::string serviceUsage();
const char* faultModeName(FaultMode mode);
