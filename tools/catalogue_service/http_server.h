#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

// How much a client may send and how long it may take. Every open connection costs at most one
// request head and one body of buffer, and none holds a worker while it is still sending.
struct ServerLimits {
    std::size_t headBytes = 8192;     // request line and headers; more is refused with 431
    std::size_t bodyBytes = 4096;     // a request body; a larger announced one is refused with 413
    long idleMilliseconds = 5000;     // an open connection may wait this long for a request to begin
    long requestMilliseconds = 10000; // and a request, once begun, must arrive whole within this
    long writeMilliseconds = 10000;   // the longest wait for a slow reader to take more of an answer
    std::size_t maxConnections = 4096; // beyond it, the connection that waited longest is closed
    int workers = 48;                 // threads that answer whole requests
};

// Writes a streamed answer's body; false once the client is gone or the server is stopping.
class BodyWriter {
public:
    virtual ~BodyWriter() = default;
    virtual bool write(const char* data, std::size_t length) = 0;
    // True once the client has closed the connection, or its side of it: a stream that keeps a
    // client waiting on purpose (a stall) need not go on for a client that has gone.
    virtual bool clientClosed() const { return false; }
};

// An answer. A streamed one announces `length` and writes its body through `stream`; when the
// stream ends early (returns false or writes less), the connection is closed, cutting the body off.
struct Reply {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::size_t length = 0;
    std::function<bool(BodyWriter& writer)> stream;
};

// A small HTTP/1.1 server on 127.0.0.1. One thread reads every connection without blocking until a
// request has arrived whole, within ServerLimits; only then does a worker answer it. Idle and slow
// clients therefore hold a few kilobytes and no thread, and a normal request is answered at once.
class HttpServer {
public:
    using Handler = std::function<Reply(const httplib::Request& request)>;

    HttpServer(ServerLimits limits, Handler handler);
    ~HttpServer();

    // Binds 127.0.0.1:port; false (with errno set) when it cannot.
    bool bind(int port);
    // Serves until stop() is called.
    void serve();
    // Ends serving. Safe from another thread and from a signal-waiting thread.
    void stop();
    bool stopping() const { return stopping_; }

private:
    struct Connection;
    struct Job {
        int fd;
        httplib::Request request;
        std::string rest; // bytes the client sent after this request (a pipelined next one)
    };

    void acceptConnections();
    void readFrom(Connection& connection);
    // A whole request in the connection's buffer goes to a worker; a bad one is refused.
    bool takeRequest(Connection& connection);
    void closeExpired();
    void closeConnection(int fd);
    void makeRoom();
    void watch(int fd, std::string buffered);
    void work();
    // Answers one request; true when the connection stays open for the next.
    bool answer(Job& job);
    void refuse(int fd, int status, const std::string& why);

    ServerLimits limits_;
    Handler handler_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::vector<std::unique_ptr<Connection>> connections_; // indexed by descriptor

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    std::mutex returnedMutex_;
    std::vector<std::pair<int, std::string>> returned_; // kept-alive connections back from workers
    std::vector<std::thread> workers_;
};
