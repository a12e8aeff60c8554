// GatedServer — a local publisher whose answers the test lets through: an HTTP server on ::1
// for every host name ("dlN.<domain>" download servers, "app.<domain>" pictures) that serves
// files by path from the "bytes" offset of the query, and holds back every byte at or beyond
// the file's limit until the test raises it. A limit of 0 holds a whole answer (its status line
// is sent, its body waits), so "still loading" or "the picture has not come yet" lasts exactly as
// long as the test needs, without sleeps.
//
// Answers: 200 with the file from the offset (Content-Length = the rest), 416 for an offset past
// the end, 404 for an unknown path, or the status the test set for a path.
//
// Threads: the server runs its own threads; every method may be called from the test's thread.
// The destructor releases held answers and stops the server.
#pragma once

#include <QByteArray>
#include <QString>

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class GatedServer {
public:
    GatedServer();
    ~GatedServer();

    // Serves content under path ("/lid/token/cid/id.vexa", "/img/cover.png"); limit < 0: whole.
    void Serve(const std::string& path, QByteArray content, qint64 limit = -1);
    // Raises (or lowers) the byte limit of a served path; < 0 lets everything through.
    void SetLimit(const std::string& path, qint64 limit);
    // Answers every request for path with `status` and an empty body; 0 serves the file again.
    void SetStatus(const std::string& path, int status);
    // Requests seen for path (answered or still held).
    int Requests(const std::string& path) const;

    int port() const { return port_; }
    // "gated.localhost:<port>": the download domain, and "app.<domain>" for pictures.
    QString domain() const;
    // An application URL in the player's form, for Win::SetAppUrl.
    QString appUrl() const;

private:
    struct File {
        QByteArray content;
        qint64 limit = -1;
        int requests = 0;
        int status = 0;
    };

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, File> files_;
    bool stopping_ = false;
};
