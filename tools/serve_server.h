// ServeServer — the local publisher behind `lumbo-course serve`: the numbered download servers
// (any host "dlN.<domain>") and the application server (any other host), both on one port that
// speaks plain HTTP and TLS alike (see serve_listener.h), with fault injection and request logs
// for tests.
//
// Download servers: GET /<lid hex>/<token>/<cid hex>/<file>.vexa?...bytes=N... answers the bytes
// of <media>/<lid hex>/<cid hex>/<file>.vexa from offset N to the end, streamed in 64 KiB pieces
// with a Content-Length. Both query orders of the player are accepted (bytes is read by name).
// Application server: GET /player/?... (update check: the min-latest text), GET /img/<name>
// (a plain file name from the picture folder), POST / (reports and exam wait requests: every
// body is appended to the report log; a body starting with byte 50 gets the x-wait header).
//
// Threads: Start() binds and runs the accept loop on an internal thread; handlers run on a pool
// of worker threads. Stop() is called from the thread that called Start() and interrupts
// stalls, throttles and open connections. Failure: Start() returns false with a message when
// an address cannot be bound or the TLS certificate cannot be loaded.
#pragma once

#include "media/wait.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace serve {

// One fault: which requests it hits and what it does to them. Requests are matched in arrival
// order; the first rule that matches applies (rules whose quota is used up are skipped).
struct FaultRule {
    // selection
    std::string kind;    // "download", "app" or empty (both)
    int host = -1;       // download host number N of "dlN."; -1: any
    std::string path;    // substring the request path must contain; empty: any
    std::string scheme;  // "http", "https" or empty (both)
    int skip = 0;        // matching requests let through untouched before the rule applies
    int times = -1;      // matching requests it then applies to; -1: every one
    // action (several may combine)
    int status = 0;             // answer this HTTP status with an empty body (3xx: Location)
    std::string location;       // Location of a 3xx answer; empty: the same URL on host dl0
    long long dropAfter = -1;   // close the connection after this many body bytes
    int stallMs = 0;            // wait this long before answering
    long long rate = 0;         // bytes per second; 0: unthrottled
    long long extraBytes = 0;   // send this many bytes past the file's end (announced in the
                                // Content-Length)
    bool chunked = false;       // chunked transfer encoding (no Content-Length)
    long long cap = -1;         // a download answer carries at most this many file bytes and
                                // then ends cleanly (its Content-Length, or the last chunk,
                                // says so): the server decides how much one reply carries

    int seen = 0;  // matching requests so far (runtime)
};

struct Options {
    // Numeric addresses to listen on; empty: loopback only (::1 and 127.0.0.1). "::" listens
    // on every address, both families.
    std::vector<std::string> listen;
    int port = 0;               // 0: any free port (the same on every address)
    std::string mediaRoot;      // <root>/<lid hex>/<cid hex>/<file>.vexa
    std::string token;          // required token; empty: any
    std::string imgDir;         // pictures for /img/<name>
    std::string certFile, keyFile;  // PEM; without them TLS connections are closed
    std::string requestLog;     // one JSON line per request; empty: none
    std::string reportLog;      // one JSON line per POST body; empty: none
    std::string minLatest = "30-33";  // update check body
    std::string xWait = "0";          // x-wait header text; empty: header absent
    int uidLength = 16;         // installation identifier length, to parse report bodies
    std::vector<FaultRule> faults;
};

// Reads fault rules from a JSON file: an array of objects (or {"faults": [...]}) whose keys are
// the field names above in snake_case (kind, host, path, scheme, skip, times, status, location,
// drop_after, stall_ms, rate, extra_bytes, chunked, cap). Returns false with a message on bad
// input.
bool LoadFaults(const QString& path, std::vector<FaultRule>* rules, QString* error);

class Server {
public:
    explicit Server(Options options);
    ~Server();  // Stop()

    // Binds and starts serving. Returns false with *error set when that fails.
    bool Start(QString* error);
    // The bound port (after Start).
    int port() const { return port_; }
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace serve
