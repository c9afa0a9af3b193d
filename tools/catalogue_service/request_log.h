#pragma once

#include <fstream>
#include <mutex>
#include <string>

#include <httplib.h>

// One JSON line per request, written when the request arrives (before any answer, so a stalled
// or broken answer is still on record): time, method, path, query, target and headers.
class RequestLog {
public:
    // Appends to `file`; throws std::runtime_error when it cannot be opened.
    explicit RequestLog(const std::string& file);
    // `fault` names the fault mode applied to the answer, if any.
    void write(const httplib::Request& request, const std::string& fault = {});

private:
    std::mutex mutex_;
    std::ofstream out_;
};
