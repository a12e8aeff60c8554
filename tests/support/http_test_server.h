// A small HTTP server on loopback for tests of the server exchanges: records every request and
// answers with what the test sets. Runs on its own thread; stop() (or the destructor) ends it.
#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpTestServer {
public:
    struct Request {
        std::string method, path, query, body;
        std::string header(const char* name) const;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    HttpTestServer();
    ~HttpTestServer();

    int port() const { return port_; }
    std::string url(const std::string& pathAndQuery = "/") const;

    // What every following request gets.
    void setStatus(int status) { status_ = status; }
    void setBody(const std::string& body);
    void setHeader(const std::string& name, const std::string& value);

    std::vector<Request> requests() const;
    size_t requestCount() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> status_{200};
    mutable std::mutex mutex_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> extraHeaders_;
    std::vector<Request> requests_;
};
