/*
 * Runs a loopback server whose GET and POST handler records each request, then answers from the
 * status, body and headers set so far. Handlers run on the server's threads while the test calls
 * from its own, so mutex_ guards the records, body and headers; status_ is atomic and needs no
 * lock.
 */
#include "support/http_test_server.h"

std::string HttpTestServer::Request::header(const char* name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name) == 0)
            return h.second;
    return {};
}

HttpTestServer::HttpTestServer()
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = req.method;
        r.path = req.path;
        r.body = req.body;
        // params is a sorted multimap of decoded values, so the query is rebuilt rather than
        // copied: ?b=2&a=1 is recorded as a=1&b=2.
        for (const auto& p : req.params)
            r.query += (r.query.empty() ? "" : "&") + p.first + "=" + p.second;
        for (const auto& h : req.headers)
            r.headers.emplace_back(h.first, h.second);
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(std::move(r));
        res.status = status_;
        for (const auto& h : extraHeaders_)
            res.set_header(h.first, h.second);
        res.set_content(body_, "text/plain");
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits for the accept loop, so that stop() in the destructor has a running server to end.
    while (!server_.is_running())
        std::this_thread::yield();
}

HttpTestServer::~HttpTestServer()
{
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string HttpTestServer::url(const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

void HttpTestServer::setBody(const std::string& body)
{
    std::lock_guard<std::mutex> lock(mutex_);
    body_ = body;
}

void HttpTestServer::setHeader(const std::string& name, const std::string& value)
{
    // Headers add up and are not replaced: a name set twice is sent twice.
    std::lock_guard<std::mutex> lock(mutex_);
    extraHeaders_.emplace_back(name, value);
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

size_t HttpTestServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}
