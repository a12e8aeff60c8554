// ServeListener and HttpBackend — one port for plain HTTP and TLS.
#include "tools/serve_listener.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace serve {

namespace {

// httplib's own defaults for a connection's reads and writes.
constexpr int kIoTimeoutMs = 5000;
// How long a new connection may stay silent before its first byte tells the scheme.
constexpr int kFirstByteTimeoutMs = 10000;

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
    bool is_readable() const override { return WaitReadable(kIoTimeoutMs); }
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
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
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

// TLS over a blocking socket whose receive and send timeouts bound every OpenSSL call.
class TlsStream : public SocketStreamBase {
public:
    TlsStream(int fd, SSL* ssl) : SocketStreamBase(fd), ssl_(ssl) {}
    bool is_readable() const override { return WaitReadable(kIoTimeoutMs); }
    bool WaitReadable(int timeoutMs) const override
    {
        return ::SSL_pending(ssl_) > 0 || WaitFor(fd_, POLLIN, timeoutMs);
    }
    ssize_t read(char* ptr, size_t size) override
    {
        if (!is_readable())
            return -1;
        ::ERR_clear_error();
        const int got = ::SSL_read(ssl_, ptr, int(std::min<size_t>(size, 1 << 30)));
        if (got > 0)
            return got;
        return ::SSL_get_error(ssl_, got) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ::ERR_clear_error();
        const int sent = ::SSL_write(ssl_, ptr, int(std::min<size_t>(size, 1 << 30)));
        return sent > 0 ? sent : -1;
    }

private:
    SSL* ssl_;
};

void CloseSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace

void HttpBackend::ServeConnection(ConnectionStream& stream)
{
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        if (svr_sock_ == INVALID_SOCKET || !stream.WaitReadable(int(keep_alive_timeout_sec_ * 1000)))
            return;
        bool closed = false;
        if (!process_request(stream, left == 1, closed, nullptr) || closed)
            return;
    }
}

void HttpBackend::SetServing(bool serving)
{
    // httplib's content providers stop writing once the listening socket is invalid. This
    // server never listens, so the field only carries the state: the value is never used as a
    // socket (the destructor and stop() of a server that never listened leave it alone).
    svr_sock_ = serving ? socket_t(0) : INVALID_SOCKET;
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
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    pool_ = std::make_unique<httplib::ThreadPool>(size_t(config.workers));
    plain_->SetServing(true);
    tls_->SetServing(true);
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
    // Every blocking call on the connection (OpenSSL's included) ends within the timeout.
    const timeval io{kIoTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &io, sizeof io);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &io, sizeof io);
    unsigned char first = 0;
    const bool spoke = WaitFor(fd, POLLIN, kFirstByteTimeoutMs) &&
                       ::recv(fd, &first, 1, MSG_PEEK) == 1;
    if (spoke && first != 0x16) {
        PlainStream stream(fd);
        plain_->ServeConnection(stream);
    } else if (spoke && tlsContext_) {
        SSL* ssl = ::SSL_new(tlsContext_);
        ::ERR_clear_error();
        if (ssl && ::SSL_set_fd(ssl, fd) == 1 && ::SSL_accept(ssl) == 1) {
            TlsStream stream(fd, ssl);
            tls_->ServeConnection(stream);
            ::ERR_clear_error();
            ::SSL_shutdown(ssl);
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
    plain_->SetServing(false);
    tls_->SetServing(false);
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
