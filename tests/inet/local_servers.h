#pragma once

// A server on 127.0.0.1 for the tests of the real HTTP layer. It listens on a free port, answers
// every connection on a thread of its own and stops when it goes out of scope.
//
// It is a bare TCP server rather than an HTTP library so that a test sees the exact bytes of each
// request and can answer with any bytes, including broken responses. (cpp-httplib cannot be used
// in these tests: it includes <chrono>, whose micro sign has no GBK form, and every test target is
// compiled with GBK as its execution character set.)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalServer {
public:
    // Called with the connected socket and the bytes of the request; the socket is closed after.
    using Answer = std::function<void(LocalServer& server, int socket, const std::string& request)>;

    explicit LocalServer(Answer answer) : answer_(std::move(answer))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 128);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { run(); });
    }
    ~LocalServer()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        acceptor_.join();
        for (std::thread& connection : connections_)
            connection.join();
        ::close(listener_);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // The target of the request line ("/a?b=c").
    static std::string targetOf(const std::string& request)
    {
        std::size_t space = request.find(' ');
        std::size_t end = request.find(' ', space + 1);
        if (space == std::string::npos || end == std::string::npos)
            return {};
        return request.substr(space + 1, end - space - 1);
    }
    // The value of a header line, exact-case name; empty when missing.
    static std::string headerOf(const std::string& request, const std::string& name)
    {
        std::size_t found = request.find("\r\n" + name + ": ");
        if (found == std::string::npos)
            return {};
        std::size_t begin = found + name.size() + 4;
        return request.substr(begin, request.find("\r\n", begin) - begin);
    }
    // A complete response with a Content-Length and "Connection: close".
    static std::string response(const std::string& status, const std::string& body, const std::string& headers = "")
    {
        return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    static void sendAll(int socket, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t written = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                return;
            sent += static_cast<std::size_t>(written);
        }
    }
    // Waits until the server is being destroyed or `seconds` have passed; for answers that stall.
    void waitForStop(int seconds)
    {
        std::unique_lock lock(mutex_);
        stopped_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_; });
    }
    // Waits until the server is being destroyed (true) or `milliseconds` have passed (false).
    bool stopsWithin(int milliseconds)
    {
        std::unique_lock lock(mutex_);
        return stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_; });
    }
    // Sends `bytes` one byte every `intervalMilliseconds`, until all are sent, the peer has gone or
    // the server is being destroyed.
    void trickle(int socket, const std::string& bytes, int intervalMilliseconds)
    {
        for (char byte : bytes) {
            if (::send(socket, &byte, 1, MSG_NOSIGNAL) != 1 || stopsWithin(intervalMilliseconds))
                return;
        }
    }
    // Waits until the peer closes the connection, for at most `milliseconds`.
    static void waitForPeerClose(int socket, int milliseconds)
    {
        pollfd entry{socket, POLLIN, 0};
        char byte;
        for (int waited = 0; waited < milliseconds; waited += 50) {
            if (::poll(&entry, 1, 50) > 0 && ::recv(socket, &byte, 1, 0) <= 0)
                return;
        }
    }
    // Makes the close that follows a reset instead of an orderly end.
    static void resetOnClose(int socket)
    {
        linger option{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }

private:
    bool stopping() const
    {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    void run()
    {
        while (!stopping()) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            int socket = ::accept(listener_, nullptr, nullptr);
            if (socket < 0)
                continue;
            connections_.emplace_back([this, socket] {
                std::string request = readRequest(socket);
                {
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                answer_(*this, socket, request);
                ::close(socket);
            });
        }
    }

    // Reads up to the end of the header block and a body of Content-Length bytes, or what arrives
    // before the peer stops sending for a while (say a TLS greeting, which has no header block).
    static std::string readRequest(int socket)
    {
        std::string request;
        char buffer[4096];
        for (;;) {
            std::size_t headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string length = headerOf(request.substr(0, headerEnd + 2), "Content-Length");
                if (request.size() >= headerEnd + 4 + (length.empty() ? 0 : std::stoul(length)))
                    return request;
            }
            pollfd entry{socket, POLLIN, 0};
            if (::poll(&entry, 1, 2000) <= 0)
                return request;
            ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
            if (received <= 0)
                return request;
            request.append(buffer, static_cast<std::size_t>(received));
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_; // touched by the acceptor thread and, after it ends, the destructor
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::string> requests_;
};
