/*
 * Answers GET requests on a loopback port from an in-memory map of paths to bytes, and misbehaves
 * on request. A request is logged, matched against the queued faults, then answered with a bare
 * status, a canned body or the file from a given offset. The mutex guards the files, faults, log
 * and both flags, shared by the test and the handlers; the condition variable wakes stalled bodies
 * on release or shutdown.
 */
#include "support/downloads_server.h"

#include <chrono>

DownloadsServer::DownloadsServer()
{
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    // A TLS greeting on this plain port is not a request line; give up on it quickly.
    server_.set_read_timeout(1, 0);
    port_ = server_.bind_to_any_port("::1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Returns only once the listener runs, so the destructor's stop() has a running server to end.
    while (!server_.is_running())
        std::this_thread::yield();
}

DownloadsServer::~DownloadsServer()
{
    {
        // Set under the lock so that a stalled body cannot miss the wake-up; the join below needs
        // those bodies finished.
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

std::string DownloadsServer::domain() const
{
    return "dls-test.localhost:" + std::to_string(port_);
}

void DownloadsServer::serve(const std::string& path, const std::string& bytes)
{
    std::lock_guard<std::mutex> hold(mutex_);
    files_[path] = bytes;
}

void DownloadsServer::pushFault(const Fault& fault, const std::string& path)
{
    std::lock_guard<std::mutex> hold(mutex_);
    faults_.emplace_back(path, fault);
}

void DownloadsServer::release()
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        released_ = true;
    }
    cv_.notify_all();
}

std::vector<DownloadsServer::Logged> DownloadsServer::log() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return log_;
}

void DownloadsServer::handle(const httplib::Request& req, httplib::Response& res)
{
    Logged entry;
    entry.path = req.path;
    for (const auto& p : req.params)
        entry.params[p.first] = p.second;
    // A host starting "dl2." logs 2; the bare domain logs 0, as no digit follows "dl".
    const std::string host = req.get_header_value("Host");
    if (host.rfind("dl", 0) == 0)
        entry.host = std::atoi(host.c_str() + 2);

    Fault fault;
    std::string body;
    bool found = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        log_.push_back(entry);
        // The first match in queue order wins, and an empty path matches any request. A fault with
        // times 2 serves two requests and is then erased; one queued with 0 stays. The predicate
        // runs under the mutex, so it must not call this server's locking methods.
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if ((it->first.empty() || it->first == req.path) && (!it->second.when || it->second.when(entry))) {
                fault = it->second;
                if (it->second.times > 0 && --it->second.times == 0)
                    faults_.erase(it);
                break;
            }
        }
        auto file = files_.find(req.path);
        if (file != files_.end()) {
            found = true;
            body = file->second;
        }
    }
    if (fault.status) {
        res.status = fault.status;
        if (fault.status >= 300 && fault.status < 400)
            res.set_header("Location", "http://dl0." + domain() + req.path);
        return;
    }
    if (!fault.contentType.empty()) {
        res.status = 200;
        res.set_content(fault.body, fault.contentType.c_str());
        return;
    }
    if (!found) {
        res.status = 404;
        return;
    }
    // With 1000 bytes stored, bytes=400 sends the last 600; an offset past the end gives an empty
    // body.
    long long from = std::min<long long>(entry.params.count("bytes") ? std::stoll(entry.params["bytes"]) : 0,
                                         (long long)body.size());
    if (fault.ignoreOffset)
        from = 0;
    // Shared with the provider, which runs after this handler has returned.
    auto rest = std::make_shared<std::string>(body.substr(size_t(from)));
    res.status = 200;
    res.set_content_provider(
        rest->size(), "application/octet-stream",
        [this, rest, fault](size_t offset, size_t length, httplib::DataSink& sink) {
            // Limits count from the start of this response, not of the file. If both are set,
            // reaching the smaller one stalls.
            long long limit = (long long)rest->size();
            if (fault.dropAfter >= 0)
                limit = std::min(limit, fault.dropAfter);
            if (fault.stallAfter >= 0)
                limit = std::min(limit, fault.stallAfter);
            if ((long long)offset >= limit) {
                if (fault.stallAfter >= 0) {
                    std::unique_lock<std::mutex> hold(mutex_);
                    // Wakes regularly so that a client that went away is noticed by the next
                    // (empty) write attempt of the library.
                    cv_.wait_for(hold, std::chrono::milliseconds(200), [this] { return released_ || stopping_; });
                    if (stopping_)
                        return false;
                    // True without a write makes the library ask again at the same offset.
                    if (!released_)
                        return sink.is_writable();
                    limit = (long long)rest->size();
                    if ((long long)offset >= limit)
                        return false;
                } else {
                    return false;  // drop: close with the announced length unmet
                }
            }
            // With 40000 bytes and dropAfter 20000, this writes 16384, then 3616, and the next
            // call drops the connection.
            const size_t n = std::min<size_t>({length, size_t(limit - (long long)offset), size_t(16384)});
            return sink.write(rest->data() + offset, n);
        });
}
