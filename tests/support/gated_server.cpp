/*
 * Serves byte strings over HTTP on ::1 and holds an answer back at a byte limit until the test
 * raises it. Server threads and the test's calls share files_ under mutex_; changes that can free
 * a waiting answer are followed by a notify on cv_. On destruction stopping_ is set and announced
 * first, because an answer still waiting would keep its thread from finishing.
 */
#include "support/gated_server.h"

#include <algorithm>

GatedServer::GatedServer()
{
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        qint64 size = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            // Counted before the status check, so requests answered with a forced status count as
            // well.
            ++it->second.requests;
            if (it->second.status > 0) {
                res.status = it->second.status;
                return;
            }
            size = it->second.content.size();
        }
        const qint64 from = req.has_param("bytes") ? std::stoll(req.get_param_value("bytes")) : 0;
        // An offset equal to the size is accepted and gives an empty body.
        if (from < 0 || from > size) {
            res.status = 416;
            return;
        }
        const std::string path = req.path;
        res.set_content_provider(size_t(size - from), "application/octet-stream",
                                 [this, path, from](size_t offset, size_t, httplib::DataSink& sink) {
                                     const qint64 at = from + qint64(offset);
                                     std::unique_lock<std::mutex> lock(mutex_);
                                     // The reference stays valid during the wait: map entries do
                                     // not move, and none is erased.
                                     const File& file = files_.at(path);
                                     // The limit is a position in the file, not a byte count: with
                                     // limit 1000 and bytes=400, 600 bytes go out before the wait.
                                     const auto open = [&] { return file.limit < 0 || at < file.limit; };
                                     cv_.wait(lock, [&] { return stopping_ || open(); });
                                     if (stopping_)
                                         return false;
                                     const qint64 limit = file.limit < 0 ? file.content.size() : file.limit;
                                     const qint64 end = std::min<qint64>({limit, qint64(file.content.size()), at + 65536});
                                     const QByteArray chunk = file.content.mid(int(at), int(end - at));
                                     // The chunk is a copy, so a slow client can be served without
                                     // blocking Serve or SetLimit.
                                     lock.unlock();
                                     return sink.write(chunk.constData(), size_t(chunk.size()));
                                 });
    });
    // Bound before the thread starts, so port_ is valid once the constructor returns.
    port_ = server_.bind_to_any_port("::1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

GatedServer::~GatedServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    server_.stop();
    thread_.join();
}

void GatedServer::Serve(const std::string& path, QByteArray content, qint64 limit)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Serving a known path again keeps its request count and forced status.
        File& file = files_[path];
        file.content = std::move(content);
        file.limit = limit;
    }
    cv_.notify_all();
}

void GatedServer::SetLimit(const std::string& path, qint64 limit)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path].limit = limit;
    }
    cv_.notify_all();
}

void GatedServer::SetStatus(const std::string& path, int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Read only when a request arrives, so answers under way are unaffected; 0 restores normal
    // serving.
    files_[path].status = status;
}

int GatedServer::Requests(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? 0 : it->second.requests;
}

QString GatedServer::domain() const
{
    return QStringLiteral("gated.localhost:%1").arg(port_);
}

QString GatedServer::appUrl() const
{
    return QStringLiteral("http://app.%1/?p=1&v=1&u=test").arg(domain());
}
