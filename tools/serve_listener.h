// ServeListener — the sockets of `lumbo-course serve`: listens on one port (on several
// addresses), tells plain HTTP from TLS by the first byte a client sends (0x16 opens a TLS
// handshake), does the TLS handshake itself, and hands each connection to one of two
// cpp-httplib servers (HttpBackend) that only answer requests.
//
// HttpBackend keeps to httplib's public API plus its one hook for subclasses
// (Server::process_request, which answers one request read from a given stream). httplib lets
// streamed answers (content providers) write only while the server runs, so each backend runs
// as an httplib server of its own on a private loopback port nobody is told of, and its stop()
// ends them.
//
// Slow clients: a request must arrive whole (request line, headers and body) within
// kRequestTimeoutMs of its first byte (of the accept, for a connection's first request), in at
// most kMaxHeaderLines lines; otherwise the connection is closed. A client that sends one byte
// every few seconds or header lines without end therefore holds a worker for a few seconds at
// most, and cannot keep the others' downloads waiting.
//
// Threads: Start() and Stop() on one controlling thread; an internal thread accepts, and each
// connection is served on a pool worker. Stop() closes the listening sockets, wakes every open
// connection and returns once all workers are done. Failure: Start() returns false with a
// message when an address cannot be bound or the TLS certificate or key cannot be loaded.
#pragma once

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace serve {

constexpr int kRequestTimeoutMs = 5000;
constexpr int kMaxHeaderLines = 100;

// One accepted connection as httplib reads and writes it, with the bounds on a request.
class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // Whether request bytes can be read within timeoutMs (bytes already received count).
    virtual bool WaitReadable(int timeoutMs) const = 0;
    // A request starts: it must be read whole by `deadline`, in at most kMaxHeaderLines lines.
    // Its answer's first byte ends that.
    void BeginRequest(Clock::time_point deadline);

protected:
    // How long the next wait for request bytes may take (ms): the usual read timeout, or less
    // as the request's deadline nears; 0 once it passed.
    int ReadWaitMs() const;
    // Accounts bytes read: false once the header block has more lines than allowed.
    bool CountRead(const char* data, ssize_t size);
    // The answer starts.
    void EndRequest() { reading_ = false; }

private:
    bool reading_ = false;        // between BeginRequest and the answer's first byte
    bool inHeaders_ = false;      // the request's header block is not complete yet
    int lines_ = 0;               // header lines so far
    int lineLength_ = 0;          // bytes of the current line, its carriage return not counted
    Clock::time_point deadline_;
};

class HttpBackend : public httplib::Server {
public:
    ~HttpBackend() override { Close(); }
    // Runs httplib's own server on a private loopback port (see above); false when that fails.
    bool Open();
    // Stops it: streamed answers end. The backend answers no request after this.
    void Close();
    // Answers requests read from `stream` until the client closes, `maxRequests` were answered,
    // the client stays idle for idleMs between requests, a request breaks its bounds, or the
    // backend closes. The first request's deadline runs from `accepted`.
    void ServeConnection(ConnectionStream& stream, int maxRequests, int idleMs,
                         ConnectionStream::Clock::time_point accepted);

private:
    std::thread thread_;
};

class ServeListener {
public:
    struct Config {
        // Numeric addresses; empty: the loopback addresses ::1 and 127.0.0.1 (whichever the
        // machine has). "::" listens on every address of both families.
        std::vector<std::string> addresses;
        int port = 0;                    // 0: a free port, the same on every address
        std::string certFile, keyFile;   // PEM; empty: TLS connections are closed
        int workers = 64;                // connections served at once; more wait their turn
        int maxRequests = 5;             // requests answered on one connection
        int idleMs = 5000;               // a connection idle this long between requests closes
    };

    ServeListener(HttpBackend* plain, HttpBackend* tls);  // not owned; outlive the listener
    ~ServeListener();  // Stop()

    bool Start(const Config& config, QString* error);
    int port() const { return port_; }
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd);
    bool Track(int fd);    // false when stopping (the connection is not served)
    void Untrack(int fd);
    int Bind(const Config& config, int port, QString* error);  // 0, or the failing errno
    void CloseListening();

    HttpBackend* plain_;
    HttpBackend* tls_;
    int maxRequests_ = 5;
    int idleMs_ = 5000;
    SSL_CTX* tlsContext_ = nullptr;
    std::vector<int> listening_;
    int wake_ = -1;  // eventfd: wakes the accept loop on Stop()
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::set<int> open_;  // connections being served (guarded by lock_)
    std::unique_ptr<httplib::ThreadPool> pool_;
    std::thread acceptThread_;
};

}  // namespace serve
