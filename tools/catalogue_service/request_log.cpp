/*
 * Appends one JSON object per request to a file opened once in append mode. `write` builds the
 * whole line without holding the lock, then takes the mutex only for the append and flush, so
 * lines from concurrent handlers never interleave. Each line is stamped with the system clock's
 * time in UTC, to the millisecond.
 */
#include "request_log.h"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

// Second-resolution text comes from strftime and the milliseconds from the epoch count modulo
// 1000, so a reading 123 ms past a whole second ends in ".123Z".
std::string utcNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(ms));
    return full;
}

} // namespace

RequestLog::RequestLog(const std::string& file) : out_(file, std::ios::app)
{
    if (!out_)
        throw std::runtime_error("cannot open the request log " + file);
}

void RequestLog::write(const httplib::Request& request, const std::string& fault)
{
    nlohmann::ordered_json line;
    line["time"] = utcNow();
    line["method"] = request.method;
    line["path"] = request.path;
    // The query is everything after the first '?' in the target, and is empty when there is no
    // '?'; "/search?wd=a&p=2" gives "wd=a&p=2".
    const auto question = request.target.find('?');
    line["query"] = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    line["target"] = request.target;
    nlohmann::ordered_json headers = nlohmann::ordered_json::object();
    for (const auto& [name, value] : request.headers) {
        // The server library files the peer's address among the headers; it was not sent as one.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        // A header name that arrives more than once is kept as one string with its values joined
        // by ", " in arrival order, so none is lost in the JSON object.
        if (headers.contains(name))
            headers[name] = headers[name].get<std::string>() + ", " + value;
        else
            headers[name] = value;
    }
    line["headers"] = headers;
    if (!fault.empty())
        line["fault"] = fault;
    // Bytes that are not valid UTF-8 in a path, target or header are replaced rather than making
    // dump throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << text << '\n';
    out_.flush();
}
