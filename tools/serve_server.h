// ServeServer — the local publisher behind `lumbo-course serve`: the numbered download servers
// (any host "dlN.<domain>") and the application server (any other host), both on one port that
// speaks plain HTTP and TLS alike (serve_listener.h), with fault injection (serve_faults.h),
// request and report logs for tests (serve_log.h, serve_reports.h). This file routes requests
// and writes the answers.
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
#include "tools/serve_faults.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace serve {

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
