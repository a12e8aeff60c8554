// ServeServer — routing the download and application servers' requests, and their answers.
#include "tools/serve_server.h"

#include "tools/serve_listener.h"
#include "tools/serve_log.h"
#include "tools/serve_reports.h"

#include <httplib.h>

#include <QJsonObject>

#include <chrono>
#include <fstream>
#include <regex>

namespace {

// "dl12.example.localhost:8480" → 12; anything else → -1.
int HostNumber(const std::string& host)
{
    // At most three digits, so std::stoi cannot overflow: "dl1234.x" does not match and gives -1.
    static const std::regex dl("^dl([0-9]{1,3})\\.", std::regex::icase);
    std::smatch m;
    if (!std::regex_search(host, m, dl))
        return -1;
    return std::stoi(m[1].str());
}

// Rejects separators and the dot names, so a name appended to a directory names a direct entry of
// it. An embedded NUL is refused because the file API would end the path there.
bool PlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

namespace serve {

struct Server::Impl {
    Options options;
    HttpBackend plain;
    HttpBackend tls;
    // Declared after the two backends it points to, so it is constructed after them and destroyed
    // before them.
    ServeListener listener{&plain, &tls};
    StopSignal stop;
    FaultTable faults;
    JsonLog requestLog;
    JsonLog reportLog;

    // `faults` reads the member `options`, not the moved-from parameter; this relies on `options`
    // being declared first.
    explicit Impl(Options o) : options(std::move(o)), faults(options.faults) {}

    // Each answering path ends in one call of this, either directly or, for streamed bodies, from
    // the provider's release callback, so a request yields one log line.
    void Finish(QJsonObject entry, int status, long long sent, const char* fault = nullptr)
    {
        requestLog.Write(FinishedRequest(std::move(entry), status, sent, fault));
    }

    void Handle(const httplib::Request& req, httplib::Response& res, const std::string& scheme);
    void Download(const httplib::Request& req, httplib::Response& res, QJsonObject entry,
                  const FaultRule* fault);
    void App(const httplib::Request& req, httplib::Response& res, QJsonObject entry,
             const FaultRule* fault);
};

// The Host header picks the server: a dlN host goes to Download, anything else to App. A matching
// rule's stall and status are applied here, for both; the faults that shape a body are left to the
// two methods.
void Server::Impl::Handle(const httplib::Request& req, httplib::Response& res,
                          const std::string& scheme)
{
    const int host = HostNumber(req.get_header_value("Host"));
    const std::string kind = host >= 0 ? "download" : "app";
    FaultRule hit;
    const bool faulted = faults.Match(kind, host, req.path, scheme, &hit);
    QJsonObject entry = RequestEntry(req, scheme, host);
    // The stall comes before the answer is chosen, so one rule can combine a delay with a status
    // or a body fault. The result is ignored: after an interrupted sleep the request is still
    // answered.
    if (faulted && hit.stallMs > 0)
        stop.SleepFor(hit.stallMs);
    if (faulted && hit.status > 0) {
        res.status = hit.status;
        if (hit.status >= 300 && hit.status < 400) {
            std::string location = hit.location;
            // Without a configured location the redirect goes to host dl0 with the rest of the
            // Host header and the full target, query included: dl3.lab:8480 becomes dl0.lab:8480.
            // A Host without a dot becomes plain dl0.
            if (location.empty()) {
                std::string h = req.get_header_value("Host");
                const auto dot = h.find('.');
                location = scheme + "://dl0" + (dot == std::string::npos ? "" : h.substr(dot)) +
                           req.target;
            }
            res.set_header("Location", location);
        }
        res.set_content("", "text/plain");
        Finish(entry, hit.status, 0, "status");
        return;
    }
    // `hit` lives on this stack frame, so a callback that runs after the return must not keep the
    // pointer; Download copies the values it needs.
    if (host >= 0)
        Download(req, res, entry, faulted ? &hit : nullptr);
    else
        App(req, res, entry, faulted ? &hit : nullptr);
}

namespace {

// The body of one streamed answer: file bytes from `from`, then the fault's extra bytes.
struct Stream {
    std::ifstream file;
    long long from = 0;
    long long fileLeft = 0;   // file bytes still to send
    long long total = 0;      // body length including extra bytes
    // Body bytes the sink accepted; the drop point, the throttle and the log entry all count from
    // it.
    long long sent = 0;
    // Body length at which the connection is broken off; negative means no drop.
    long long dropAfter = -1;
    // Bytes per second; 0 sends without pauses.
    long long rate = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

}  // namespace

// Checks the request and opens the file at once, then leaves the sending to a callback that
// httplib runs after this method returns. The shared Stream carries the file and the counters
// until then.
void Server::Impl::Download(const httplib::Request& req, httplib::Response& res, QJsonObject entry,
                            const FaultRule* fault)
{
    // A lesson's media file, or one of its caption files ("<id>.<lang>.vtt") beside it.
    static const std::regex shape("^/([0-9a-f]{24})/([^/]+)/([0-9a-f]{24})/"
                                  "([0-9a-f]{24}(?:L?\\.vexa|\\.[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8}){0,4}\\.vtt))$");
    std::smatch m;
    // A wrong token gets the same 404 as an unknown path, and an empty configured token accepts
    // any segment there. The token takes no part in the file path, which is built from the hex
    // segments and the matched file name.
    if (req.method != "GET" || !std::regex_match(req.path, m, shape) ||
        (!options.token.empty() && m[2].str() != options.token)) {
        res.status = 404;
        Finish(entry, 404, 0);
        return;
    }
    const std::string file =
        options.mediaRoot + "/" + m[1].str() + "/" + m[3].str() + "/" + m[4].str();
    auto s = std::make_shared<Stream>();
    s->file.open(file, std::ios::binary);
    if (!s->file) {
        res.status = 404;
        Finish(entry, 404, 0);
        return;
    }
    s->file.seekg(0, std::ios::end);
    const long long size = s->file.tellg();
    long long from = 0;
    const std::string bytes = req.get_param_value("bytes");
    if (!bytes.empty()) {
        // Digits only, so "-1" and "+5" give 400. Twelve digits fit a long long and stay exact as
        // the double stored in the log.
        if (bytes.find_first_not_of("0123456789") != std::string::npos || bytes.size() > 12) {
            res.status = 400;
            Finish(entry, 400, 0);
            return;
        }
        from = std::stoll(bytes);
    }
    entry["bytes"] = double(from);
    // An offset equal to the size is allowed and leaves no file bytes: for a 1000-byte file, 1000
    // is answered with 200 and 1001 with 416.
    if (from > size) {
        res.status = 416;
        Finish(entry, 416, 0);
        return;
    }
    s->from = from;
    s->fileLeft = size - from;
    if (fault && fault->cap >= 0)
        s->fileLeft = std::min(s->fileLeft, fault->cap);
    s->file.seekg(from);
    if (fault) {
        s->dropAfter = fault->dropAfter;
        s->rate = fault->rate;
    }
    const long long extra = fault ? fault->extraBytes : 0;
    // The cap limits file bytes only and the extra bytes come on top: size 1000, offset 200, cap
    // 300 and extra 50 give fileLeft 300 and total 350.
    s->total = s->fileLeft + extra;
    // The log names one fault, the first that applies in this order, even when the rule combines
    // several. A rule with none of these is logged as "stall".
    const char* faultName = !fault ? nullptr
                            : s->dropAfter >= 0 ? "drop"
                            : extra > 0         ? "extra"
                            : fault->cap >= 0   ? "cap"
                            : s->rate > 0       ? "throttle"
                            : fault->chunked    ? "chunked"
                                                : "stall";

    const bool chunked = fault && fault->chunked;
    if (s->total == 0 && !chunked) {
        // An empty body goes out with its length: a content provider of length 0 would stream
        // without one and never end.
        res.status = 200;
        res.set_content("", "application/octet-stream");
        Finish(entry, 200, 0, faultName);
        return;
    }
    // httplib calls this repeatedly, and each call sends at most one piece. Returning false breaks
    // the connection off; returning true asks for the next call.
    auto pump = [this, s, chunked](httplib::DataSink& sink) -> bool {
        if (stop.IsRaised())
            return false;
        if (s->sent >= s->total) {
            // A chunked body has no announced length, so only done() ends it. With a length,
            // httplib stops by itself once all bytes are written.
            if (chunked)
                sink.done();
            return true;
        }
        long long piece = std::min<long long>(65536, s->total - s->sent);
        // A throttled piece is about a twentieth of a second's worth, 500 bytes at rate 10000. The
        // minimum of 1 keeps rates below 20 moving.
        if (s->rate > 0)
            piece = std::min<long long>(piece, std::max<long long>(s->rate / 20, 1));
        bool drop = false;
        // Shortens the piece to end exactly at the drop point: with dropAfter 100000 the first
        // piece is 65536 bytes and the second 34464. A drop point beyond the total is never
        // reached.
        if (s->dropAfter >= 0 && s->sent + piece >= s->dropAfter) {
            piece = s->dropAfter - s->sent;
            drop = true;
        }
        std::string buffer(size_t(piece), 'X');  // bytes past the file's end stay 'X'
        // A piece may span the file's end: with 100 file bytes left and 50 extra, one buffer holds
        // both.
        const long long fromFile = std::min(piece, s->fileLeft);
        if (fromFile > 0) {
            s->file.read(&buffer[0], fromFile);
            // A short read, as when the file shrank meanwhile, aborts the answer instead of
            // passing filler off as file content.
            if (s->file.gcount() != fromFile)
                return false;
            s->fileLeft -= fromFile;
        }
        if (piece > 0 && !sink.write(buffer.data(), size_t(piece)))
            return false;
        s->sent += piece;
        if (drop)
            return false;
        if (s->rate > 0) {
            // The due time is counted from the stream's start, not from the last piece, so time
            // spent writing is not added to the pauses. At rate 10000, 5000 bytes sent are due
            // after 0.5 seconds.
            const auto due = s->start + std::chrono::microseconds(s->sent * 1000000 / s->rate);
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                due - std::chrono::steady_clock::now());
            if (wait.count() > 0 && !stop.SleepFor(int(wait.count())))
                return false;
        }
        return true;
    };
    // Runs when httplib releases the provider, so `sent` is final. A body cut short is still
    // logged with status 200, the status its headers carried; `sent` shows how far it got.
    auto done = [this, s, entry, faultName](bool) { Finish(entry, 200, s->sent, faultName); };
    res.status = 200;
    // Both variants ignore the offset and length httplib passes, because the Stream keeps its own
    // position.
    if (chunked)
        res.set_chunked_content_provider(
            "application/octet-stream",
            [pump](size_t, httplib::DataSink& sink) { return pump(sink); }, done);
    else
        res.set_content_provider(
            size_t(s->total), "application/octet-stream",
            [pump](size_t, size_t, httplib::DataSink& sink) { return pump(sink); }, done);
}

// Of the body faults only a drop has an effect here, whatever its byte count. Other rules that get
// this far are answered normally and logged without a fault name.
void Server::Impl::App(const httplib::Request& req, httplib::Response& res, QJsonObject entry,
                       const FaultRule* fault)
{
    if (fault && fault->dropAfter >= 0) {
        // Headers go out, then the connection closes before the announced body.
        res.status = 200;
        res.set_content_provider(
            64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; },
            [this, entry](bool) { Finish(entry, 200, 0, "drop"); });
        return;
    }
    if (req.method == "GET" && req.path == "/player/") {
        res.set_content(options.minLatest, "text/plain");
        Finish(entry, 200, (long long)options.minLatest.size());
        return;
    }
    if (req.method == "GET" && req.path.rfind("/img/", 0) == 0) {
        const std::string name = req.path.substr(5);
        std::ifstream in;
        // A refused name or an unset image directory leaves the stream closed, which the next test
        // turns into a 404.
        if (PlainFileName(name) && !options.imgDir.empty())
            in.open(options.imgDir + "/" + name, std::ios::binary);
        if (!in.is_open() || !in) {
            res.status = 404;
            Finish(entry, 404, 0);
            return;
        }
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        res.set_content(body, "application/octet-stream");
        Finish(entry, 200, (long long)body.size());
        return;
    }
    if (req.method == "POST" && req.path == "/") {
        // Logged before the answer is built, whatever the body holds, so empty and unknown reports
        // appear too.
        reportLog.Write(DecodeReport(req.body, options.uidLength));
        if (!req.body.empty() && static_cast<unsigned char>(req.body[0]) == 50 &&
            !options.xWait.empty())
            res.set_header("x-wait", options.xWait);
        res.set_content("", "text/plain");
        Finish(entry, 200, 0);
        return;
    }
    res.status = 404;
    Finish(entry, 404, 0);
}

Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Server::~Server()
{
    Stop();
}

// The logs open first and the listener starts last, because requests can arrive as soon as it
// runs. After a failure, logs already opened stay open until Stop, which the destructor calls.
bool Server::Start(QString* error)
{
    Impl& d = *impl_;
    if (!d.requestLog.Open(d.options.requestLog)) {
        *error = QStringLiteral("cannot open the request log");
        return false;
    }
    if (!d.reportLog.Open(d.options.reportLog)) {
        *error = QStringLiteral("cannot open the report log");
        return false;
    }
    auto install = [&d](httplib::Server& s, const std::string& scheme) {
        auto handler = [&d, scheme](const httplib::Request& req, httplib::Response& res) {
            d.Handle(req, res, scheme);
        };
        // httplib sends HEAD requests to Get handlers as well, so Download and App compare the
        // method themselves and answer HEAD with 404.
        s.Get(".*", handler);
        s.Post(".*", handler);
        s.set_payload_max_length(16 * 1024 * 1024);
    };
    install(d.plain, "http");
    install(d.tls, "https");
    ServeListener::Config config;
    config.addresses = d.options.listen;
    config.port = d.options.port;
    config.certFile = d.options.certFile;
    config.keyFile = d.options.keyFile;
    // Stalled and throttled answers hold a worker each; keep enough for many at once.
    config.workers = 64;
    config.idleMs = 1000;
    if (!d.listener.Start(config, error))
        return false;
    // Read back from the listener, since a configured port of 0 lets it choose one.
    port_ = d.listener.port();
    return true;
}

// The order matters: raising the signal first ends sleeping and streaming answers, so the
// listener's wait for its workers is short. The logs close last, when no worker can still write
// its final entry.
void Server::Stop()
{
    Impl& d = *impl_;
    d.stop.Raise();
    d.listener.Stop();
    d.requestLog.Close();
    d.reportLog.Close();
}

}  // namespace serve
