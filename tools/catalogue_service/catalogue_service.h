#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>

#include "catalogue_model.h"
#include "http_server.h"
#include "request_log.h"
#include "service_options.h"

// A normal answer before any fault is applied to its delivery.
struct Answer {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
};

class CatalogueService {
public:
    CatalogueService(Catalogue catalogue, ServiceOptions options, std::string sampleVideo);

    // Binds 127.0.0.1:port; false (with a message on stderr) when it cannot.
    bool bind();
    // Serves until stop() is called.
    void serve();
    // Ends serving; stalled and delayed answers give up at once. Safe from another thread.
    void stop();

private:
    Reply handle(const httplib::Request& request);
    Answer answer(const httplib::Request& request);
    Answer poster(const std::string& name);
    // The parse page and its files from --parse-dir; path is the request's, under /webcloud.
    Answer parseDirFile(const std::string& path) const;
    const FaultRule* faultFor(const httplib::Request& request) const;
    Reply deliverWithFault(const FaultRule& rule, Answer answer);
    // Waits up to `ms` milliseconds; false when the service is stopping.
    bool pause(long ms);

    Catalogue catalogue_;
    ServiceOptions options_;
    std::string base_;
    std::string sampleVideoPath_;
    std::string sampleVideo_;
    std::unique_ptr<RequestLog> log_;
    HttpServer server_;

    std::mutex posterMutex_;
    std::map<std::string, std::string> posterCache_;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    std::atomic<bool> stopping_{false};
};
