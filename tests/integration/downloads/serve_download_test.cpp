// A queued file fetched from the local publisher (`lumbo-course serve`) over plain HTTP and TLS
// alike: the retry after a broken transfer goes out over https, trusted through the test CA.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

#include "downloads/download_list.h"
#include "downloads/scheduled_downloader.h"
#include "library/caption_search.h"
#include "support/serve_process.h"
#include "support/temp_store.h"
#include "support/test_container.h"
#include "support/wait.h"

namespace {

const QByteArray kLid = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kCid = QByteArray::fromHex("1f1e1d1c1b1a191817161514");
const QByteArray kMid = QByteArray::fromHex("c0ffee00112233445566778a");
const char kToken[] = "fedcba9876543210fedcba9876543210";

// The group and course rows a queued file belongs to.
void AddCourse(const QString& folder)
{
    QSqlQuery q;
    q.prepare("INSERT INTO groups (lid, info, user, token) VALUES (?, '{}', '{}', ?)");
    q.addBindValue(kLid);
    q.addBindValue(QString::fromLatin1(kToken));
    ASSERT_TRUE(q.exec());
    q.prepare("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)");
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    q.addBindValue(folder);
    ASSERT_TRUE(q.exec());
}

// A course whose content lists the one lesson kMid with caption languages `langs`.
void AddCourseWithCaptions(const QString& folder, qint64 size, const QJsonArray& langs)
{
    ASSERT_NO_FATAL_FAILURE(AddCourse(folder));
    const QJsonArray content{QJsonObject{{"type", "vid"}, {"_id", QString::fromLatin1(kMid.toHex())}, {"stat", 1},
                                         {"name", "lesson"}, {"size", QJsonArray{double(size), 0}},
                                         {"cdn", QJsonArray{1, 0}}, {"captions", langs}}};
    QSqlQuery q;
    q.prepare("UPDATE courses SET data=? WHERE lid=? AND cid=?");
    q.addBindValue(QJsonDocument(content).toJson(QJsonDocument::Compact));
    q.addBindValue(kLid);
    q.addBindValue(kCid);
    ASSERT_TRUE(q.exec());
}

// Points the list at the server and opens the night window (02:00 in 1..5) with a short retry.
void OpenWindow(SDownloads& list, const QString& domain)
{
    list.SetDownloadDomainForTest(domain);
    list.SetClockForTest([] { return QDateTime(QDate(2026, 3, 10), QTime(2, 0)); });
    list.Worker()->SetRetryDelayForTest(50);
    list.SetWindow(1, 5);
}

TEST(ServeDownload, BrokenTransferRetriesOverTlsThenRedirectAndRestart)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    QTemporaryDir media, course;
    const QByteArray bytes = TestContainer(600000, 11);
    PlaceMediaFile(media.path(), kLid, kCid, QString::fromLatin1(kMid.toHex()), bytes);

    ServeProcess serve;
    ServeProcess::Config config;
    config.media = media.path();
    config.token = kToken;
    config.listen = "::1";
    // In arrival order: the first transfer breaks; the https retry is redirected to host 2,
    // which asks for the file over again.
    config.faults = R"([
        {"kind": "download", "times": 1, "drop_after": 100000},
        {"kind": "download", "scheme": "https", "times": 1, "status": 302},
        {"kind": "download", "host": 2, "times": 1, "status": 400}
    ])";
    ASSERT_TRUE(serve.Start(config)) << serve.error().toStdString();
    TrustTestCa(serve.certificates().caFile);

    ASSERT_NO_FATAL_FAILURE(AddCourse(course.path()));
    SDownloads list;
    OpenWindow(list, serve.domain());
    list.Add(kLid, kCid, kMid, false, bytes.size(), "lesson");
    ASSERT_EQ(list.Rows().size(), 1);
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 30000));

    QFile local(course.path() + "/" + QString::fromLatin1(kMid.toHex()) + ".vexa");
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_TRUE(local.readAll() == bytes);

    struct Expect { const char* scheme; int n, r, f; qint64 bytes; int status; };
    const Expect expected[] = {{"http", 0, 0, 3, 0, 200},
                               {"https", 0, 1, 3, 100000, 302},
                               {"http", 2, 0, 3, 100000, 400},
                               {"http", 0, 0, 0, 0, 200}};
    // Qt may transparently send a request again on its own when the connection drops early; such
    // a repeat (same scheme, host and query as the request before it) is not the downloader's.
    QList<QJsonObject> log;
    for (const QJsonObject& entry : serve.Requests()) {
        const bool repeat = !log.isEmpty() && log.last()["scheme"] == entry["scheme"] &&
                            log.last()["n"] == entry["n"] && log.last()["query"] == entry["query"];
        if (!repeat)
            log.append(entry);
    }
    QString seen;
    for (const QJsonObject& entry : log)
        seen += QStringLiteral("%1 n=%2 %3 -> %4\n").arg(entry["scheme"].toString()).arg(entry["n"].toInt())
                    .arg(entry["query"].toString()).arg(entry["status"].toInt());
    ASSERT_EQ(log.size(), int(std::size(expected))) << seen.toStdString();
    for (int i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        const QUrlQuery query(log[i]["query"].toString());
        EXPECT_EQ(log[i]["scheme"].toString(), expected[i].scheme);
        EXPECT_EQ(log[i]["n"].toInt(), expected[i].n);
        EXPECT_EQ(query.queryItemValue("r").toInt(), expected[i].r);
        EXPECT_EQ(query.queryItemValue("f").toInt(), expected[i].f);
        EXPECT_EQ(query.queryItemValue("v").toInt(), 33);
        EXPECT_EQ(query.queryItemValue("bytes").toLongLong(), expected[i].bytes);
        EXPECT_EQ(log[i]["status"].toInt(), expected[i].status);
    }
}

// One queued file served by the local publisher with the given fault rules: the database, the
// course folder, the publisher and the download list with its night window open.
struct QueuedFile {
    TempStore store;
    QTemporaryDir media, course;
    ServeProcess serve;
    QByteArray bytes;
    std::unique_ptr<SDownloads> list;

    void Start(int size, const QString& faults)
    {
        ASSERT_TRUE(store.ok());
        bytes = TestContainer(size, 13);
        PlaceMediaFile(media.path(), kLid, kCid, QString::fromLatin1(kMid.toHex()), bytes);
        ServeProcess::Config config;
        config.media = media.path();
        config.token = kToken;
        config.listen = "::1";
        config.faults = faults;
        ASSERT_TRUE(serve.Start(config)) << serve.error().toStdString();
        TrustTestCa(serve.certificates().caFile);
        ASSERT_NO_FATAL_FAILURE(AddCourse(course.path()));
        list = std::make_unique<SDownloads>();
        OpenWindow(*list, serve.domain());
        list->Add(kLid, kCid, kMid, false, bytes.size(), "lesson");
        ASSERT_EQ(list->Rows().size(), 1);
    }
    QByteArray Local() const
    {
        QFile f(course.path() + "/" + QString::fromLatin1(kMid.toHex()) + ".vexa");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// A server that always answers a status that starts the job over (a 3xx moves it to another
// host, a 400 starts the file from zero) fails the row after a bounded number of requests,
// each after the retry pause, instead of being asked again and again; other statuses fail it
// at once. Nothing is fetched for a failed row until Reset Errors.
TEST(ServeDownload, ServersThatKeepFailingFailTheRowAfterBoundedRequests)
{
    const struct { int status; int requests; } cases[] = {
        {302, SDownloader::kRestartLimit}, {301, SDownloader::kRestartLimit}, {400, SDownloader::kRestartLimit}, {500, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        QueuedFile q;
        ASSERT_NO_FATAL_FAILURE(q.Start(50000, QStringLiteral(R"([{"kind": "download", "status": %1}])").arg(c.status)));
        ASSERT_TRUE(WaitFor([&] { return q.list->Rows()[0]->result > 0; }, 30000));
        EXPECT_EQ(q.list->Rows()[0]->result, c.status);
        EXPECT_FALSE(q.list->Worker()->Busy());
        q.list->StartNext();
        EXPECT_FALSE(q.list->Worker()->Busy()) << "a failed row waits for Reset Errors";
        EXPECT_EQ(q.serve.Requests().size(), c.requests);
    }
}

// A server may cap how much one reply carries. A reply that delivered what it announced (or,
// without a length, anything) ends the job and the row starts again at once with a new job
// (plain http, retry count 0, host 0) from the new local length; a reply that delivered
// nothing is a broken transfer (the retry goes out over https with retry count 1).
TEST(ServeDownload, CleanShortRepliesStartTheRowAgainAtOnce)
{
    struct Expect { const char* scheme; int r; };
    const struct {
        const char* name;
        const char* faults;
        std::vector<Expect> requests;
    } cases[] = {
        {"capped with length", R"([{"kind": "download", "cap": 200000}])",
         {{"http", 0}, {"http", 0}, {"http", 0}}},
        {"capped, chunked", R"([{"kind": "download", "cap": 200000, "chunked": true}])",
         {{"http", 0}, {"http", 0}, {"http", 0}}},
        {"empty reply first", R"([{"kind": "download", "cap": 0, "times": 1}, {"kind": "download", "cap": 200000}])",
         {{"http", 0}, {"https", 1}, {"http", 0}, {"http", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueuedFile q;
        ASSERT_NO_FATAL_FAILURE(q.Start(600000, c.faults));
        ASSERT_TRUE(WaitFor([&] { return q.list->Rows().isEmpty(); }, 30000));
        EXPECT_TRUE(q.Local() == q.bytes) << "stored file differs from the source";
        ASSERT_TRUE(q.serve.WaitForRequests(int(c.requests.size()), 5000));
        const QList<QJsonObject> log = q.serve.Requests();
        ASSERT_EQ(log.size(), int(c.requests.size()));
        qint64 bytes = 0;
        for (int i = 0; i < log.size(); ++i) {
            SCOPED_TRACE(i);
            const QUrlQuery query(log[i]["query"].toString());
            EXPECT_EQ(log[i]["scheme"].toString(), c.requests[size_t(i)].scheme);
            EXPECT_EQ(log[i]["n"].toInt(), 0);
            EXPECT_EQ(query.queryItemValue("r").toInt(), c.requests[size_t(i)].r);
            EXPECT_EQ(query.queryItemValue("f").toInt(), 3);
            EXPECT_EQ(query.queryItemValue("bytes").toLongLong(), bytes);
            bytes += qint64(log[i]["sent"].toDouble());
        }
    }
}

}  // namespace

// A server that announces more than the rest of the file (the file's bytes, then more): the
// reply cannot be the rest, so nothing of it is stored; the next reply completes the file.
TEST(ServeDownload, ReplyLongerThanTheRestIsNotStored)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    QTemporaryDir media, course;
    const QByteArray bytes = TestContainer(300000, 5);
    PlaceMediaFile(media.path(), kLid, kCid, QString::fromLatin1(kMid.toHex()), bytes);
    ServeProcess serve;
    ServeProcess::Config config;
    config.media = media.path();
    config.listen = "::1";
    config.faults = R"([{"kind": "download", "times": 1, "extra_bytes": 5000}])";
    ASSERT_TRUE(serve.Start(config)) << serve.error().toStdString();
    TrustTestCa(serve.certificates().caFile);

    ASSERT_NO_FATAL_FAILURE(AddCourse(course.path()));
    SDownloads list;
    OpenWindow(list, serve.domain());
    list.Add(kLid, kCid, kMid, false, bytes.size(), "lesson");
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 30000));
    QFile local(course.path() + "/" + QString::fromLatin1(kMid.toHex()) + ".vexa");
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    EXPECT_EQ(local.size(), bytes.size());
    EXPECT_TRUE(local.readAll() == bytes);
    EXPECT_TRUE(serve.WaitForRequests(2, 5000)) << "the long reply is refused and asked again";
}

// A lesson's caption files come with its media file, from the same path and token; a language
// the server does not have, or one it answers wrongly, leaves the lesson downloaded all the same.
TEST(ServeDownload, CaptionsComeWithTheMediaFileAndAMissingOneFailsNothing)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    QTemporaryDir media, course;
    const QString mid = QString::fromLatin1(kMid.toHex());
    const QByteArray bytes = TestContainer(300000, 5);
    const QString served = PlaceMediaFile(media.path(), kLid, kCid, mid, bytes).section('/', 0, -2);
    const QByteArray en = "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n";
    const QByteArray fa = "WEBVTT\n\n00:00.000 --> 00:01.000\n\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\n";
    for (const auto& [lang, text] : {std::make_pair("en", en), std::make_pair("fa", fa)}) {
        QFile f(served + "/" + mid + "." + lang + ".vtt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    ServeProcess serve;
    ServeProcess::Config config;
    config.media = media.path();
    config.token = kToken;
    config.listen = "::1";
    ASSERT_TRUE(serve.Start(config)) << serve.error().toStdString();

    // The content lists three languages; "ar" is not on the server.
    ASSERT_NO_FATAL_FAILURE(AddCourseWithCaptions(course.path(), bytes.size(), {"en", "fa", "ar"}));

    SDownloads list;
    int stored = 0;
    QObject::connect(&list, &SDownloads::CaptionsStored, [&](const QByteArray& lid, const QByteArray& cid) {
        EXPECT_EQ(lid, kLid);
        EXPECT_EQ(cid, kCid);
        ++stored;
    });
    OpenWindow(list, serve.domain());
    list.Add(kLid, kCid, kMid, false, bytes.size(), "lesson");
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty() && !list.FetchingCaptions(); }, 30000));

    const auto read = [&](const QString& name) {
        QFile f(course.path() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(read(mid + ".vexa") == bytes);
    EXPECT_EQ(read(mid + ".en.vtt"), en);
    EXPECT_EQ(read(mid + ".fa.vtt"), fa);
    EXPECT_FALSE(QFile::exists(course.path() + "/" + mid + ".ar.vtt"));
    // Each file is announced once its search index is stored beside the user's data.
    EXPECT_TRUE(WaitFor([&] { return stored == 2; }));
    for (const char* lang : {"en", "fa"})
        EXPECT_TRUE(QFile::exists(CaptionIndexPath(course.path() + "/" + mid + "." + lang + ".vtt"))) << lang;

    // Every caption request named the media file's path and token.
    QStringList captionPaths;
    for (const QJsonObject& entry : serve.Requests())
        if (entry["path"].toString().endsWith(".vtt"))
            captionPaths << entry["path"].toString();
    EXPECT_TRUE(captionPaths.contains("/" + QString::fromLatin1(kLid.toHex()) + "/" + kToken + "/" +
                                      QString::fromLatin1(kCid.toHex()) + "/" + mid + ".fa.vtt"))
        << captionPaths.join(' ').toStdString();
}

// Deleting a lesson's files while its captions are still coming drops them: nothing is written
// into the course folder afterwards.
TEST(ServeDownload, ReleasingALessonDropsItsCaptionsInFlight)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    QTemporaryDir media, course;
    const QString mid = QString::fromLatin1(kMid.toHex());
    const QByteArray bytes = TestContainer(200000, 6);
    const QString served = PlaceMediaFile(media.path(), kLid, kCid, mid, bytes).section('/', 0, -2);
    QFile vtt(served + "/" + mid + ".en.vtt");
    ASSERT_TRUE(vtt.open(QIODevice::WriteOnly));
    vtt.write("WEBVTT\n\n00:00.000 --> 00:01.000\nA caption that arrives slowly\n");
    vtt.close();

    ServeProcess serve;
    ServeProcess::Config config;
    config.media = media.path();
    config.token = kToken;
    config.listen = "::1";
    config.faults = R"([{"kind": "download", "path": ".en.vtt", "rate": 8}])";
    ASSERT_TRUE(serve.Start(config)) << serve.error().toStdString();
    ASSERT_NO_FATAL_FAILURE(AddCourseWithCaptions(course.path(), bytes.size(), {"en"}));

    SDownloads list;
    OpenWindow(list, serve.domain());
    list.Add(kLid, kCid, kMid, false, bytes.size(), "lesson");
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 30000));
    ASSERT_TRUE(list.FetchingCaptions());
    list.ReleaseFiles(kLid, kCid, kMid);
    EXPECT_FALSE(list.FetchingCaptions());
    // A second request for the same file, sent now at the same throttled rate, ends after the
    // dropped one would have: by then nothing of it has been stored.
    QNetworkAccessManager http;
    QNetworkReply* same = http.get(QNetworkRequest(QUrl("http://dl0." + serve.domain() + "/" + QString::fromLatin1(kLid.toHex()) +
                                                        "/" + kToken + "/" + QString::fromLatin1(kCid.toHex()) + "/" + mid +
                                                        ".en.vtt?bytes=0")));
    ASSERT_TRUE(WaitFor([&] { return same->isFinished(); }, 60000));
    EXPECT_EQ(same->error(), QNetworkReply::NoError) << same->errorString().toStdString();
    same->deleteLater();
    QCoreApplication::processEvents();
    EXPECT_EQ(QDir(course.path()).entryList({"*.vtt*"}, QDir::Files), QStringList());
}
