#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exchange_recorder.h"
#include "inspect_options.h"

// Runs one inspector command (arguments in UTF-8, command name first) through the system's own
// catalogue client and returns the result with every text converted back to UTF-8. Each load that
// failed is reported with its reason; "ok" is false when one did. Every fetch goes through
// `recorder`, which tells why a load failed and holds the run within its budget. The arguments are
// checked before anything is fetched; a bad one throws UsageError.
nlohmann::ordered_json runInspectCommand(const std::vector<std::string>& args, const InspectOptions& options,
                                         ExchangeRecorder& recorder);
