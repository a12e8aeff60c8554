// ServeListener — the sockets of `lumbo-course serve`: listens on one port (on several
// addresses), tells plain HTTP from TLS by the first byte a client sends (0x16 opens a TLS
// handshake), does the TLS handshake itself, and hands each connection to one of two
// cpp-httplib servers (HttpBackend) that only answer requests.
//
// HttpBackend never listens: it answers requests on a connection through httplib's
// per-request entry point for subclasses (Server::process_request), so both schemes share one
// port without touching the library's private members.
//
// Threads: Start() and Stop() on one controlling thread; an internal thread accepts, and each
// connection is served on a pool worker. Stop() closes the listening sockets, wakes every open
// connection and returns once all workers are done. Failure: Start() returns false with a
// message when an address cannot be bound or the TLS certificate or key cannot be loaded.
#pragma once

#include <httplib.h>

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace serve {

// One accepted connection as httplib reads and writes it.
class ConnectionStream : public httplib::Stream {
public:
    // Whether request bytes can be read within timeoutMs (bytes already received count).
    virtual bool WaitReadable(int timeoutMs) const = 0;
};

class HttpBackend : public httplib::Server {
public:
    // Answers requests read from `stream` until the client closes, the keep-alive limits
    // (count, idle seconds: set_keep_alive_max_count / set_keep_alive_timeout) end the
    // connection, or the backend stops.
    void ServeConnection(ConnectionStream& stream);
    // While serving, answers with content providers keep writing; Stop() ends them.
    void SetServing(bool serving);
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
