// Serve log — JSON lines of requests and reports.
#include "tools/serve_log.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>

namespace serve {

// An empty path leaves file_ null, which Write and Close both test, so a log that is switched off
// needs no flag of its own. The lock is not taken here, so Open has to return before any worker
// writes.
bool JsonLog::Open(const std::string& path)
{
    if (path.empty())
        return true;
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void JsonLog::Write(const QJsonObject& entry)
{
    // Serialised before the lock, so workers wait for each other only during file output. The
    // newline belongs to the same write, so lines of two workers cannot mix.
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    std::lock_guard<std::mutex> guard(lock_);
    if (!file_)
        return;
    std::fwrite(line.constData(), 1, size_t(line.size()), file_);
    std::fflush(file_);
}

void JsonLog::Close()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (file_)
        std::fclose(file_);
    // Nulling the handle makes a second Close harmless and a late Write a no-op.
    file_ = nullptr;
}

QJsonObject RequestEntry(const httplib::Request& req, const std::string& scheme, int host)
{
    const auto q = req.target.find('?');
    QJsonObject e;
    e["scheme"] = QString::fromStdString(scheme);
    e["host"] = QString::fromStdString(req.get_header_value("Host"));
    e["n"] = host;
    e["method"] = QString::fromStdString(req.method);
    e["path"] = QString::fromStdString(req.path);
    e["query"] = QString::fromStdString(q == std::string::npos ? std::string() : req.target.substr(q + 1));
    return e;
}

QJsonObject FinishedRequest(QJsonObject entry, int status, long long sent, const char* fault)
{
    entry["status"] = status;
    entry["sent"] = double(sent);
    if (fault)
        entry["fault"] = fault;
    return entry;
}

}  // namespace serve
