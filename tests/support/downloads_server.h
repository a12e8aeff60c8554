// A download server for the scheduled downloader's tests: plain HTTP on ::1 (the "dlN.<name>
// .localhost" host names resolve there first), serving files by path from a byte offset, with a
// queue of one-shot faults applied to the next requests. Every request is logged.
// Runs on its own threads; the destructor stops it and releases any stalled answer.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DownloadsServer {
public:
    struct Logged {
        int host = -1;             // N of "dlN." in the Host header, -1 when absent
        std::string path;
        std::map<std::string, std::string> params;
        long long bytes() const { return std::stoll(params.at("bytes")); }
        int param(const char* name) const { return std::stoi(params.at(name)); }
    };
    struct Fault {
        int status = 0;            // answer this status with an empty body (3xx carry a Location)
        long long dropAfter = -1;  // close the connection after this many body bytes
        long long stallAfter = -1; // send this many body bytes, then hold until Release()/stop
        // Instead of the file: 200 with this Content-Type and body (a login or error page).
        std::string contentType, body;
        bool ignoreOffset = false; // send the whole file from its start, whatever "bytes" asks
        // Which requests it hits (empty: any) and how many of them (-1: every one).
        std::function<bool(const Logged&)> when;
        int times = 1;
    };

    DownloadsServer();
    ~DownloadsServer();

    int port() const { return port_; }
    // "dls-test.localhost:<port>": the download domain to build URLs with.
    std::string domain() const;

    void serve(const std::string& path, const std::string& bytes);
    // A request meets the first queued fault whose path (when given) and `when` match it; a
    // fault leaves the queue once it has hit `times` requests. The HTTP client may send a
    // request again by itself after a broken connection, so faults meant for one request
    // should say which one with `when` rather than rely on arrival order.
    void pushFault(const Fault& fault, const std::string& path = {});
    void release();  // lets stalled answers finish

    std::vector<Logged> log() const;

private:
    void handle(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    bool stopping_ = false;
    std::map<std::string, std::string> files_;
    std::deque<std::pair<std::string, Fault>> faults_;
    std::vector<Logged> log_;
};
