// ServeListener and HttpBackend — one port for plain HTTP and TLS.
#include "tools/serve_listener.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace serve {

namespace {

// httplib's own defaults for a connection's reads and writes.
constexpr int kIoTimeoutMs = 5000;

// POLLIN (or POLLOUT) on fd within timeoutMs; a hung-up or failed socket counts as ready, so
// the read or write that follows reports the end.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int rc;
    do
        rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    return rc == 1;
}

int MsUntil(ConnectionStream::Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ConnectionStream::Clock::now());
    return int(std::max<long long>(left.count(), 0));
}

void Address(const sockaddr_storage& a, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    }
    ip = text;
}

// The parts of a connection both schemes share: the socket and its addresses.
class SocketStreamBase : public ConnectionStream {
public:
    explicit SocketStreamBase(int fd) : fd_(fd) {}
    bool is_writable() const override { return WaitFor(fd_, POLLOUT, kIoTimeoutMs); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            Address(a, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            Address(a, ip, port);
    }
    socket_t socket() const override { return fd_; }

protected:
    int fd_;
};

// Plain HTTP. Reads go through a small buffer: httplib reads request lines byte by byte.
class PlainStream : public SocketStreamBase {
public:
    using SocketStreamBase::SocketStreamBase;
    bool is_readable() const override { return WaitReadable(ReadWaitMs()); }
    bool WaitReadable(int timeoutMs) const override
    {
        return begin_ < end_ || WaitFor(fd_, POLLIN, timeoutMs);
    }
    ssize_t read(char* ptr, size_t size) override
    {
        if (begin_ == end_) {
            if (!is_readable())
                return -1;
            ssize_t got;
            do
                got = ::recv(fd_, buffer_, sizeof buffer_, 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0)
                return got;
            begin_ = 0;
            end_ = size_t(got);
        }
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_ + begin_, n);
        begin_ += n;
        return CountRead(ptr, ssize_t(n)) ? ssize_t(n) : -1;
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        EndRequest();
        if (!is_writable())
            return -1;
        ssize_t sent;
        do
            sent = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        return sent;
    }

private:
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
};

// TLS over a non-blocking socket: every OpenSSL call that would block waits in poll, so the
// request's deadline bounds a record that arrives a byte at a time too.
class TlsStream : public SocketStreamBase {
public:
    TlsStream(int fd, SSL* ssl) : SocketStreamBase(fd), ssl_(ssl) {}
    bool is_readable() const override { return WaitReadable(ReadWaitMs()); }
    bool WaitReadable(int timeoutMs) const override
    {
        return ::SSL_pending(ssl_) > 0 || WaitFor(fd_, POLLIN, timeoutMs);
    }
    ssize_t read(char* ptr, size_t size) override
    {
        for (;;) {
            ::ERR_clear_error();
            const int got = ::SSL_read(ssl_, ptr, int(std::min<size_t>(size, 1 << 30)));
            if (got > 0)
                return CountRead(ptr, got) ? got : -1;
            const int error = ::SSL_get_error(ssl_, got);
            if (error == SSL_ERROR_ZERO_RETURN)
                return 0;
            if (!Await(error, ReadWaitMs()))
                return -1;
        }
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        EndRequest();
        for (;;) {
            ::ERR_clear_error();
            const int sent = ::SSL_write(ssl_, ptr, int(std::min<size_t>(size, 1 << 30)));
            if (sent > 0)
                return sent;
            if (!Await(::SSL_get_error(ssl_, sent), kIoTimeoutMs))
                return -1;
        }
    }
    // The server's side of the handshake, done by `deadline`.
    bool Accept(Clock::time_point deadline)
    {
        for (;;) {
            ::ERR_clear_error();
            const int rc = ::SSL_accept(ssl_);
            if (rc == 1)
                return true;
            if (!Await(::SSL_get_error(ssl_, rc), MsUntil(deadline)))
                return false;
        }
    }

private:
    // Waits for what OpenSSL asked for; false on any other error or when nothing came in time.
    bool Await(int error, int timeoutMs) const
    {
        if (error == SSL_ERROR_WANT_READ)
            return WaitFor(fd_, POLLIN, timeoutMs);
        if (error == SSL_ERROR_WANT_WRITE)
            return WaitFor(fd_, POLLOUT, timeoutMs);
        return false;
    }

    SSL* ssl_;
};

void CloseSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace

void ConnectionStream::BeginRequest(Clock::time_point deadline)
{
    reading_ = inHeaders_ = true;
    lines_ = lineLength_ = 0;
    deadline_ = deadline;
}

int ConnectionStream::ReadWaitMs() const
{
    return reading_ ? std::min(kIoTimeoutMs, MsUntil(deadline_)) : kIoTimeoutMs;
}

bool ConnectionStream::CountRead(const char* data, ssize_t size)
{
    for (ssize_t i = 0; i < size && inHeaders_; ++i) {
        if (data[i] != '\n') {
            lineLength_ += data[i] != '\r';
            continue;
        }
        // An empty line ends the header block.
        inHeaders_ = lineLength_ > 0;
        lineLength_ = 0;
        if (++lines_ > kMaxHeaderLines)
            return false;
    }
    return true;
}

bool HttpBackend::Open()
{
    // One thread answers the private port; nobody connects to it.
    new_task_queue = [] { return new httplib::ThreadPool(1); };
    if (bind_to_any_port("127.0.0.1") <= 0)
        return false;
    std::atomic<bool> returned{false};
    thread_ = std::thread([this, &returned] {
        listen_after_bind();
        returned = true;
    });
    // httplib says it runs from the start of listen_after_bind on; stop() before that would
    // be lost. The wait is a few instructions long, and httplib offers nothing to block on.
    while (!is_running() && !returned)
        std::this_thread::yield();
    if (is_running())
        return true;
    thread_.join();
    return false;
}

void HttpBackend::Close()
{
    if (!thread_.joinable())
        return;
    stop();
    thread_.join();
}

void HttpBackend::ServeConnection(ConnectionStream& stream, int maxRequests, int idleMs,
                                  ConnectionStream::Clock::time_point started)
{
    const auto limit = std::chrono::milliseconds(kRequestTimeoutMs);
    for (int left = maxRequests; left > 0; --left) {
        const bool first = left == maxRequests;
        if (!is_running() || !stream.WaitReadable(first ? MsUntil(started + limit) : idleMs))
            return;
        stream.BeginRequest((first ? started : ConnectionStream::Clock::now()) + limit);
        bool closed = false;
        if (!process_request(stream, left == 1, closed, nullptr) || closed)
            return;
    }
}

ServeListener::ServeListener(HttpBackend* plain, HttpBackend* tls) : plain_(plain), tls_(tls) {}

ServeListener::~ServeListener()
{
    Stop();
    if (tlsContext_)
        ::SSL_CTX_free(tlsContext_);
}

int ServeListener::Bind(const Config& config, int port, QString* error)
{
    const bool loopback = config.addresses.empty();
    const std::vector<std::string> addresses =
        loopback ? std::vector<std::string>{"::1", "127.0.0.1"} : config.addresses;
    for (const std::string& address : addresses) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            *error = QStringLiteral("%1 is not a numeric address").arg(QString::fromStdString(address));
            return EINVAL;
        }
        const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1, off = 0;
        if (fd >= 0) {
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            // "::" serves both families, as a dual-stack socket.
            if (found->ai_family == AF_INET6)
                ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        }
        const bool bound = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 &&
                           ::listen(fd, SOMAXCONN) == 0;
        const int why = errno;
        ::freeaddrinfo(found);
        if (!bound) {
            if (fd >= 0)
                ::close(fd);
            // A machine without IPv6 (or without 127.0.0.1) still serves on the other loopback.
            if (loopback && (why == EADDRNOTAVAIL || why == EAFNOSUPPORT))
                continue;
            *error = QStringLiteral("cannot listen on %1 port %2: %3")
                         .arg(QString::fromStdString(address))
                         .arg(port)
                         .arg(QString::fromLocal8Bit(std::strerror(why)));
            return why;
        }
        listening_.push_back(fd);
        if (port == 0) {
            // The first address picks the port; the others take the same one.
            sockaddr_storage a{};
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            std::string ip;
            Address(a, ip, port);
        }
    }
    if (listening_.empty()) {
        *error = QStringLiteral("no loopback address to listen on");
        return EADDRNOTAVAIL;
    }
    port_ = port;
    return 0;
}

void ServeListener::CloseListening()
{
    for (int fd : listening_)
        ::close(fd);
    listening_.clear();
}

bool ServeListener::Start(const Config& config, QString* error)
{
    if (!config.certFile.empty()) {
        tlsContext_ = ::SSL_CTX_new(::TLS_server_method());
        if (!tlsContext_ || ::SSL_CTX_set_min_proto_version(tlsContext_, TLS1_2_VERSION) != 1 ||
            ::SSL_CTX_use_certificate_chain_file(tlsContext_, config.certFile.c_str()) != 1 ||
            ::SSL_CTX_use_PrivateKey_file(tlsContext_, config.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            ::SSL_CTX_check_private_key(tlsContext_) != 1) {
            *error = QStringLiteral("cannot load the TLS certificate or key");
            return false;
        }
        ::SSL_CTX_set_options(tlsContext_, SSL_OP_NO_COMPRESSION);
    }
    // A free port chosen on the first address may be taken on another one: try a few.
    int failure = EADDRINUSE;
    for (int attempt = 0; attempt < 20 && failure == EADDRINUSE; ++attempt) {
        failure = Bind(config, config.port, error);
        if (failure != 0)
            CloseListening();
        if (config.port != 0)
            break;
    }
    if (failure != 0)
        return false;
    if (!plain_->Open() || !tls_->Open()) {
        plain_->Close();
        tls_->Close();
        CloseListening();
        *error = QStringLiteral("cannot start the HTTP servers");
        return false;
    }
    maxRequests_ = config.maxRequests;
    idleMs_ = config.idleMs;
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    pool_ = std::make_unique<httplib::ThreadPool>(size_t(config.workers));
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void ServeListener::AcceptLoop()
{
    std::vector<pollfd> watch;
    for (int fd : listening_)
        watch.push_back({fd, POLLIN, 0});
    watch.push_back({wake_, POLLIN, 0});
    while (!stopping_) {
        for (pollfd& p : watch)
            p.revents = 0;
        if (::poll(watch.data(), watch.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (size_t i = 0; i + 1 < watch.size() && !stopping_; ++i) {
            if (!(watch[i].revents & POLLIN))
                continue;
            const int fd = ::accept4(watch[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                pool_->enqueue([this, fd] { Serve(fd); });
        }
    }
}

bool ServeListener::Track(int fd)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_)
        return false;
    open_.insert(fd);
    return true;
}

void ServeListener::Untrack(int fd)
{
    std::lock_guard<std::mutex> guard(lock_);
    open_.erase(fd);
}

void ServeListener::Serve(int fd)
{
    if (!Track(fd)) {
        ::close(fd);
        return;
    }
    // The first request's time runs from here, not from the accept: a connection that waited
    // for a worker has its bytes waiting too.
    const auto started = ConnectionStream::Clock::now();
    // Every blocking call on a plain connection ends within the timeout.
    const timeval io{kIoTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &io, sizeof io);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &io, sizeof io);
    unsigned char first = 0;
    const auto deadline = started + std::chrono::milliseconds(kRequestTimeoutMs);
    const bool spoke = WaitFor(fd, POLLIN, MsUntil(deadline)) && ::recv(fd, &first, 1, MSG_PEEK) == 1;
    if (spoke && first != 0x16) {
        PlainStream stream(fd);
        plain_->ServeConnection(stream, maxRequests_, idleMs_, started);
    } else if (spoke && tlsContext_) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        SSL* ssl = ::SSL_new(tlsContext_);
        ::ERR_clear_error();
        if (ssl && ::SSL_set_fd(ssl, fd) == 1) {
            TlsStream stream(fd, ssl);
            if (stream.Accept(deadline)) {
                tls_->ServeConnection(stream, maxRequests_, idleMs_, started);
                ::ERR_clear_error();
                ::SSL_shutdown(ssl);
            }
        }
        ::SSL_free(ssl);
        ::ERR_clear_error();
    }
    Untrack(fd);
    CloseSocket(fd);
}

void ServeListener::Stop()
{
    if (!acceptThread_.joinable())
        return;
    // Streamed answers end with their backend.
    plain_->Close();
    tls_->Close();
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        // Wakes every worker blocked on a connection; each then closes its own socket.
        for (int fd : open_)
            ::shutdown(fd, SHUT_RDWR);
    }
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // The eventfd cannot be full with a single write; nothing else to do.
    }
    acceptThread_.join();
    CloseListening();
    pool_->shutdown();
    pool_.reset();
    ::close(wake_);
    wake_ = -1;
}

}  // namespace serve
