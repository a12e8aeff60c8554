// Serve log — the JSON-lines logs of `lumbo-course serve`: one compact JSON object per line,
// flushed as written, so that a test reads every finished request at once.
//
// Request entries: scheme, host (the Host header), n (N of "dlN.", -1 for the application
// server), method, path, query, then status, sent (body bytes written) and fault when one
// applied; a download adds bytes (its offset).
//
// Threads: JsonLog::Write from any worker (it locks); Open and Close from the controlling one.
#pragma once

#include <QJsonObject>

#include <cstdio>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
}

namespace serve {

class JsonLog {
public:
    ~JsonLog() { Close(); }
    // Appends to path; an empty path logs nothing. False when the file cannot be opened.
    bool Open(const std::string& path);
    void Write(const QJsonObject& entry);
    void Close();

private:
    std::mutex lock_;
    FILE* file_ = nullptr;
};

// The request's entry before it is answered.
QJsonObject RequestEntry(const httplib::Request& req, const std::string& scheme, int host);
// The entry once answered.
QJsonObject FinishedRequest(QJsonObject entry, int status, long long sent, const char* fault);

}  // namespace serve
