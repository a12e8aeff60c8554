// The upload queue against a real HTTP server on loopback and a real database file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include "server/upload.h"
#include "store/settings.h"
#include "support/http_test_server.h"
#include "support/temp_store.h"
#include "support/wait.h"

namespace {

// Three ids of 12 bytes each, every one with a different repeated byte, so that swapped fields in
// a body would show up in a comparison.
const QByteArray kLid = QByteArray::fromHex("111111111111111111111111");
const QByteArray kCid = QByteArray::fromHex("222222222222222222222222");
const QByteArray kMid = QByteArray::fromHex("333333333333333333333333");

// Counts rows through the default database connection. A query that fails, as with a missing
// table, gives -1, which no expected count equals.
int StoredReports()
{
    QSqlQuery q(QSqlDatabase::database());
    q.exec("SELECT COUNT(*) FROM uploads");
    return q.next() ? q.value(0).toInt() : -1;
}

// Member order matters: the server must exist before its address is passed to the queue, and on
// destruction the queue goes first, while its client, the server and the database are still there.
struct Fixture {
    TempStore store;
    HttpTestServer server;
    QNetworkAccessManager client;
    UploadQueue queue{&client, QString::fromStdString(server.url("/?p=1&v=33&u=abc"))};
    Fixture()
    {
        ConfigureClient(&client);
        queue.SetCourse(kLid, kCid);
    }
};

}  // namespace

TEST(UploadQueue, BodyLayout)
{
    const QByteArray uid("0123456789abcdef");
    const QByteArray payload = kMid + QByteArray::fromHex("00020006");
    const QByteArray body = ReportBody(kReportViewing, uid, kLid, kCid, payload);
    // Two leading bytes, then 16 of uid, 12 + 12 of ids and 16 of payload (12 + 4): 58 bytes with
    // no separators or lengths. The exam question below leaves out the uid and has 2 + 12 + 12 =
    // 26.
    EXPECT_EQ(body, QByteArray::fromHex("6e01") + uid + kLid + kCid + payload);
    EXPECT_EQ(ExamWaitBody(kLid, kMid), QByteArray::fromHex("3201") + kLid + kMid);
    EXPECT_EQ(ParseWaitHeader("3600"), 3600);
    // Empty and non-numeric text both give 0, the same as no wait.
    EXPECT_EQ(ParseWaitHeader(""), 0);
    EXPECT_EQ(ParseWaitHeader("soon"), 0);
}

TEST(UploadQueue, SentReportIsDeletedOnSuccess)
{
    Fixture f;
    ASSERT_TRUE(f.store.ok());
    QSignalSpy delivered(&f.queue, &UploadQueue::Delivered);
    f.queue.Upload(kReportViewing, kMid + QByteArray::fromHex("00000008"), false);
    // No event has been processed since Upload, so the row was written within the call itself.
    EXPECT_EQ(StoredReports(), 1);   // stored before it is sent
    ASSERT_TRUE(delivered.wait(5000));
    EXPECT_EQ(StoredReports(), 0);
    const auto reqs = f.server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/octet-stream");
    // The same parameters as in the fixture's address, but compared in alphabetical order.
    EXPECT_EQ(reqs[0].query, "p=1&u=abc&v=33");
    // The uid is taken from the settings, not passed to Upload, so the expected body reads it from
    // there too.
    const QByteArray expected = ReportBody(kReportViewing, gSettings->InstallationId(), kLid, kCid,
                                           kMid + QByteArray::fromHex("00000008"));
    EXPECT_EQ(QByteArray::fromStdString(reqs[0].body), expected);
}

TEST(UploadQueue, FailuresKeepRowsUntilTheNextStart)
{
    Fixture f;
    ASSERT_TRUE(f.store.ok());
    // A redirect counts as a failure like the error codes: 302 must not be taken for delivery.
    for (int status : {500, 404, 302}) {
        f.server.setStatus(status);
        const size_t before = f.server.requestCount();
        f.queue.Upload(kReportExam, kMid + QByteArray(1, 3), false);
        // Waiting for each request to arrive keeps the next status from being set before the
        // server has seen this one.
        ASSERT_TRUE(WaitFor([&] { return f.server.requestCount() > before; }, 5000)) << status;
    }
    // Let the replies finish; nothing may be deleted and nothing retried.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(StoredReports(), 3);
    EXPECT_EQ(f.server.requestCount(), 3u);

    f.server.setStatus(200);
    QSignalSpy delivered(&f.queue, &UploadQueue::Delivered);
    // Plays the part of the next start: all three rows, one for each failed status, are sent again
    // in one go.
    f.queue.ResendStored();
    ASSERT_TRUE(WaitFor([&] { return delivered.count() == 3; }, 5000));
    EXPECT_EQ(StoredReports(), 0);
}

TEST(UploadQueue, StoreOnlyWaitsForTheNextStartAndServerDownKeepsEverything)
{
    TempStore store;
    ASSERT_TRUE(store.ok());
    QNetworkAccessManager client;
    ConfigureClient(&client);
    std::string url;
    {
        // Lives just long enough to be given a port; the address is copied out because the server
        // ends with this block.
        HttpTestServer gone;
        url = gone.url("/?p=1");
    }   // the port is closed now: connection refused
    UploadQueue queue(&client, QString::fromStdString(url));
    queue.SetCourse(kLid, kCid);
    // With true the report is only stored; with false, as in the next call, it is also sent at
    // once and refused. Both must leave a row.
    queue.Upload(kReportViewing, kMid + QByteArray::fromHex("00000008"), true);
    queue.Upload(kReportViewing, kMid + QByteArray::fromHex("00020006"), false);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(StoredReports(), 2);

    HttpTestServer server;
    // A new queue on the same database, as after a restart. SetCourse is not called on it, so a
    // stored row has to carry its course itself.
    UploadQueue next(&client, QString::fromStdString(server.url("/")));
    QSignalSpy delivered(&next, &UploadQueue::Delivered);
    next.ResendStored();
    ASSERT_TRUE(WaitFor([&] { return delivered.count() == 2; }, 5000));
    EXPECT_EQ(StoredReports(), 0);
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(UploadQueue, FailedInsertStillSendsOnce)
{
    Fixture f;
    ASSERT_TRUE(f.store.ok());
    // Makes the insert fail, so the report can only be sent from memory, with no row behind it.
    QSqlQuery(QSqlDatabase::database()).exec("DROP TABLE uploads");
    f.queue.Upload(kReportViewing, kMid + QByteArray::fromHex("00000008"), false);
    ASSERT_TRUE(WaitFor([&] { return f.server.requestCount() == 1; }, 5000));
}

TEST(UploadQueue, ExamWaitAnswers)
{
    Fixture f;
    ASSERT_TRUE(f.store.ok());
    int error = -1, wait = -1;
    auto ask = [&] {
        // -1 marks "not answered yet", so an earlier answer cannot end the wait for this one.
        error = wait = -1;
        f.queue.AskExamWait(kMid, [&](int e, int w) { error = e; wait = w; });
        return WaitFor([&] { return error != -1; }, 5000);
    };
    f.server.setHeader("x-wait", "3600");
    ASSERT_TRUE(ask());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(wait, 3600);
    EXPECT_EQ(StoredReports(), 0);   // never stored
    // The question carries the ids only, without the installation id that reports have.
    EXPECT_EQ(QByteArray::fromStdString(f.server.requests().back().body), ExamWaitBody(kLid, kMid));

    HttpTestServer plain;
    UploadQueue other(&f.client, QString::fromStdString(plain.url("/")));
    error = -1;
    other.AskExamWait(kMid, [&](int e, int w) { error = e; wait = w; });
    ASSERT_TRUE(WaitFor([&] { return error != -1; }, 5000));
    EXPECT_EQ(error, 0);
    // This server sends no x-wait header. The variable still held 3600 from the first question, so
    // 0 shows that the callback reported it.
    EXPECT_EQ(wait, 0);
}
