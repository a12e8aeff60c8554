// The scheduled download queue against a real HTTP server on loopback and a real database:
// files arrive whole across broken transfers, redirects and restarts; failures stay on their
// row; stopping keeps what is on disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <memory>

#include "downloads/download_list.h"
#include "downloads/scheduled_downloader.h"
#include "support/downloads_server.h"
#include "support/temp_store.h"
#include "support/test_container.h"
#include "support/wait.h"

namespace {

const char kToken[] = "0123456789abcdef0123456789abcdef";

QByteArray Id(char tag)
{
    return QByteArray(11, '\x5a') + tag;
}

// A file as the servers hold it: a container whose index reads (anything else does not count
// as complete).
std::string Payload(int size, int seed)
{
    return TestContainer(size, quint32(seed)).toStdString();
}

class ScheduledDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(folder_.isValid());
        QSqlQuery q;
        q.prepare("INSERT INTO groups (lid, info, user, token) VALUES (?, '{}', '{}', ?)");
        q.addBindValue(lid_);
        q.addBindValue(QString::fromLatin1(kToken));
        ASSERT_TRUE(q.exec());
        q.prepare("INSERT INTO courses (lid, cid, info, path) VALUES (?, ?, '{}', ?)");
        q.addBindValue(lid_);
        q.addBindValue(cid_);
        q.addBindValue(folder_.path());
        ASSERT_TRUE(q.exec());
    }
    void TearDown() override { list_.reset(); }

    std::string UrlPath(const QByteArray& mid) const
    {
        return "/" + lid_.toHex().toStdString() + "/" + kToken + "/" + cid_.toHex().toStdString() + "/"
            + mid.toHex().toStdString() + ".vexa";
    }
    QString FilePath(const QByteArray& mid) const { return folder_.filePath(QString::fromLatin1(mid.toHex()) + ".vexa"); }
    QByteArray FileBytes(const QByteArray& mid) const
    {
        QFile f(FilePath(mid));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint64 FileSize(const QByteArray& mid) const { return QFileInfo(FilePath(mid)).size(); }

    // Queues a file directly in the table, as a previous run would have left it.
    void Queue(const QByteArray& mid, int size, const QByteArray& cid = QByteArray())
    {
        QSqlQuery q;
        q.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, ?, ?)");
        q.addBindValue(lid_);
        q.addBindValue(cid.isEmpty() ? cid_ : cid);
        q.addBindValue(mid);
        q.addBindValue(size);
        q.addBindValue(QStringLiteral("lesson ") + QString::fromLatin1(mid.toHex().right(2)));
        ASSERT_TRUE(q.exec());
    }
    int TableRows() const
    {
        QSqlQuery q("SELECT COUNT(*) FROM downloads");
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Builds the pane with the window 01:00-05:00 open (the clock says 03:00).
    SDownloads& Open()
    {
        list_ = std::make_unique<SDownloads>();
        list_->SetDownloadDomainForTest(QString::fromStdString(server_.domain()));
        list_->SetClockForTest([] { return QDateTime(QDate(2026, 3, 10), QTime(3, 0)); });
        list_->Worker()->SetRetryDelayForTest(20);
        list_->SetWindow(1, 5);
        return *list_;
    }
    WDownload* Row(const QByteArray& mid) const
    {
        for (WDownload* row : list_->Rows())
            if (row->mid == mid)
                return row;
        return nullptr;
    }

    TempStore store_;
    QTemporaryDir folder_;
    DownloadsServer server_;
    QByteArray lid_ = Id('L'), cid_ = Id('C');
    std::unique_ptr<SDownloads> list_;
};

TEST_F(ScheduledDownload, RedirectMovesTheHostAndBadRequestRestartsTheFile)
{
    using Logged = DownloadsServer::Logged;
    const QByteArray mid = Id(1);
    const std::string payload = Payload(200000, 1);
    server_.serve(UrlPath(mid), payload);
    // A previous night left the first 50000 bytes.
    {
        QFile f(FilePath(mid));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(payload.data(), 50000);
    }
    DownloadsServer::Fault moved;
    moved.status = 302;
    moved.when = [](const Logged& r) { return r.host == 0 && r.param("f") == 3; };
    server_.pushFault(moved);
    DownloadsServer::Fault restart;
    restart.status = 400;
    restart.when = [](const Logged& r) { return r.host == 2; };
    server_.pushFault(restart);
    Queue(mid, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_EQ(FileBytes(mid), QByteArray::fromStdString(payload));
    EXPECT_EQ(TableRows(), 0);

    // Host, retry count, format and the local length at each request.
    struct Expect { int host, r, f; long long bytes; };
    const Expect expected[] = {{0, 0, 3, 50000}, {2, 0, 3, 50000}, {0, 0, 0, 0}};
    const auto log = server_.log();
    ASSERT_EQ(log.size(), std::size(expected));
    for (size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].path, UrlPath(mid));
        EXPECT_EQ(log[i].host, expected[i].host);
        EXPECT_EQ(log[i].param("r"), expected[i].r);
        EXPECT_EQ(log[i].param("f"), expected[i].f);
        EXPECT_EQ(log[i].param("v"), 33);
        EXPECT_EQ(log[i].bytes(), expected[i].bytes);
    }
}

TEST_F(ScheduledDownload, BrokenTransferResumesFromTheLocalLength)
{
    using Logged = DownloadsServer::Logged;
    const QByteArray mid = Id(1);
    const std::string payload = Payload(200000, 9);
    server_.serve(UrlPath(mid), payload);
    DownloadsServer::Fault drop;
    drop.dropAfter = 50000;
    drop.when = [](const Logged& r) { return r.bytes() == 0; };
    drop.times = -1;
    server_.pushFault(drop);
    Queue(mid, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_EQ(FileBytes(mid), QByteArray::fromStdString(payload));
    // The HTTP client reports a connection cut short either as an error (the job retries: the
    // https attempt cannot reach this plain server, the next plain one can) or as a clean end
    // (the row starts again at once); either way the file goes on from what is on disk.
    const auto log = server_.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().bytes(), 0);
    EXPECT_EQ(log.back().bytes(), 50000);
    for (const Logged& r : log) {
        EXPECT_EQ(r.param("r") % 2, 0);  // odd retry counts go out over https
        EXPECT_EQ(r.param("f"), 3);
    }
}

TEST_F(ScheduledDownload, NotFoundFailsTheRowWithoutTooltipAndTheQueueGoesOn)
{
    const QByteArray missing = Id(1), present = Id(2);
    const std::string payload = Payload(70000, 2);
    server_.serve(UrlPath(present), payload);
    Queue(missing, 1000);
    Queue(present, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().size() == 1 && !list.Worker()->Busy(); }, 20000));
    WDownload* failed = Row(missing);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->result, 404);
    ASSERT_NE(failed->error, nullptr);
    EXPECT_TRUE(failed->error->isVisibleTo(failed));
    EXPECT_TRUE(failed->error->toolTip().isEmpty());
    EXPECT_TRUE(list.findChild<QPushButton*>("resetErrors")->isVisibleTo(&list));
    EXPECT_EQ(FileBytes(present), QByteArray::fromStdString(payload));

    // Every remaining row has failed: nothing starts until the errors are reset.
    const size_t requests = server_.log().size();
    list.StartNext();
    EXPECT_FALSE(list.Worker()->Busy());
    EXPECT_EQ(server_.log().size(), requests);

    const std::string late = Payload(1000, 3);
    server_.serve(UrlPath(missing), late);
    list.findChild<QPushButton*>("resetErrors")->click();
    EXPECT_FALSE(list.findChild<QPushButton*>("resetErrors")->isVisibleTo(&list));
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_EQ(FileBytes(missing), QByteArray::fromStdString(late));
}

TEST_F(ScheduledDownload, SwitchingTheWindowOffKeepsThePartialFileAndTheRow)
{
    const QByteArray mid = Id(1);
    const std::string payload = Payload(200000, 4);
    server_.serve(UrlPath(mid), payload);
    server_.pushFault({0, -1, 30000});   // 30000 bytes, then the answer stalls
    Queue(mid, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return FileSize(mid) >= 30000; }, 20000));
    list.SetWindow(-1, 0);
    ASSERT_TRUE(WaitFor([&] { return !list.Worker()->Busy(); }, 20000));
    QCoreApplication::processEvents();  // the end report

    EXPECT_EQ(FileBytes(mid), QByteArray::fromStdString(payload.substr(0, 30000)));
    ASSERT_EQ(list.Rows().size(), 1);
    EXPECT_LE(list.Rows()[0]->result, 0);  // still waiting, not failed
    EXPECT_EQ(list.Rows()[0]->percent->text(), "15%");
    EXPECT_EQ(TableRows(), 1);
    EXPECT_TRUE(list.findChild<QLabel*>("offNotice")->isVisibleTo(&list));
    EXPECT_FALSE(list.findChild<QPushButton*>("pauseDownload")->isVisibleTo(&list));
}

TEST_F(ScheduledDownload, PlayingTheFileBeingFetchedWaitsForTheWorkerThenResumes)
{
    const QByteArray mid = Id(1);
    const std::string payload = Payload(120000, 5);
    server_.serve(UrlPath(mid), payload);
    server_.pushFault({0, -1, 30000});
    Queue(mid, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return FileSize(mid) >= 30000; }, 20000));
    ASSERT_TRUE(list.Worker()->Busy());
    list.SetPaused(true, mid);
    // Returned only once the worker let go of the file.
    EXPECT_FALSE(list.Worker()->Busy());
    EXPECT_EQ(FileSize(mid), 30000);

    // Playback stopped: the row continues from its local length.
    list.SetPaused(false, QByteArray());
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_EQ(FileBytes(mid), QByteArray::fromStdString(payload));
    EXPECT_EQ(server_.log().back().bytes(), 30000);
}

TEST_F(ScheduledDownload, PlayingAnotherFileStopsTheWorkerAndKeepsTheRowWaiting)
{
    const QByteArray mid = Id(1);
    const std::string payload = Payload(120000, 10);
    server_.serve(UrlPath(mid), payload);
    server_.pushFault({0, -1, 30000});
    Queue(mid, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return FileSize(mid) >= 30000; }, 20000));
    list.SetPaused(true, Id(9));
    EXPECT_FALSE(list.Worker()->Running());  // asked to stop at once, without waiting for it
    ASSERT_TRUE(WaitFor([&] { return !list.Worker()->Busy() && list.Rows()[0]->result != 0; }, 20000));
    EXPECT_EQ(list.Rows()[0]->result, -1);
    EXPECT_EQ(FileSize(mid), 30000);
    // While paused the waiting row does not start again.
    list.StartNext();
    EXPECT_FALSE(list.Worker()->Busy());
}

TEST_F(ScheduledDownload, DeletingTheCurrentRowStopsItAndTheNextRowStarts)
{
    const QByteArray first = Id(1), second = Id(2);
    const std::string a = Payload(100000, 6), b = Payload(40000, 7);
    server_.serve(UrlPath(first), a);
    server_.serve(UrlPath(second), b);
    server_.pushFault({0, -1, 30000}, UrlPath(first));
    Queue(first, int(a.size()));
    Queue(second, int(b.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return FileSize(first) >= 30000; }, 20000));
    Row(first)->findChild<QPushButton*>("delete")->click();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_EQ(FileBytes(second), QByteArray::fromStdString(b));
    EXPECT_EQ(FileSize(first), 30000);  // a deleted row's file stays on disk
    EXPECT_EQ(TableRows(), 0);
}

TEST_F(ScheduledDownload, CompleteFileLeavesTheListWithoutARequest)
{
    const QByteArray mid = Id(1);
    const std::string payload = Payload(5000, 3);
    QFile f(FilePath(mid));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(payload.data(), qint64(payload.size()));
    f.close();
    Queue(mid, 5000);

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_TRUE(server_.log().empty());
    EXPECT_EQ(TableRows(), 0);
}

// A local file of full length whose container index does not read (another file's bytes, a
// page stored into it) is not complete: it is fetched again from zero.
TEST_F(ScheduledDownload, FullLengthFileThatIsNotAContainerIsFetchedAgain)
{
    const QByteArray mid = Id(1);
    const std::string payload = Payload(60000, 4);
    server_.serve(UrlPath(mid), payload);
    QFile f(FilePath(mid));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(60000, 'x'));
    f.close();
    Queue(mid, 60000);

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    EXPECT_EQ(FileBytes(mid), QByteArray::fromStdString(payload));
    ASSERT_FALSE(server_.log().empty());
    EXPECT_EQ(server_.log().front().bytes(), 0);
}

// A server whose copy is itself damaged: fetched twice, then the row fails and no full-length
// file that would pass for complete stays behind.
TEST_F(ScheduledDownload, FileArrivingDamagedTwiceFailsTheRow)
{
    const QByteArray mid = Id(1);
    server_.serve(UrlPath(mid), std::string(30000, 'x'));
    Queue(mid, 30000);

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows()[0]->result != 0; }, 20000));
    EXPECT_EQ(list.Rows()[0]->result, SDownloader::kDamaged);
    EXPECT_EQ(FileSize(mid), 0);
    EXPECT_EQ(TableRows(), 1);
    const auto log = server_.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes(), 0);
    EXPECT_EQ(log[1].bytes(), 0);
}

// A resume answered with something that cannot be the rest of the file (a captive portal's
// login page, the whole file again, another part of it): nothing of it is stored, the request
// is made again and the file arrives byte-exact.
TEST_F(ScheduledDownload, ResumeAnsweredWithSomethingElseIsRefused)
{
    using Logged = DownloadsServer::Logged;
    struct Case {
        const char* name;
        DownloadsServer::Fault answer;
    };
    DownloadsServer::Fault page, whole;
    page.contentType = "text/html; charset=utf-8";
    page.body = "<html><body>Sign in to use this network.</body></html>";
    whole.ignoreOffset = true;
    const Case cases[] = {{"login page", page}, {"whole file from its start", whole}};
    char tag = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mid = Id(tag++);
        const std::string payload = Payload(200000, tag);
        server_.serve(UrlPath(mid), payload);
        DownloadsServer::Fault cut;  // the first reply breaks off: the next request resumes
        cut.dropAfter = 50000;
        cut.when = [](const Logged& r) { return r.bytes() == 0; };
        server_.pushFault(cut, UrlPath(mid));
        DownloadsServer::Fault answer = c.answer;
        answer.when = [](const Logged& r) { return r.bytes() > 0; };
        server_.pushFault(answer, UrlPath(mid));
        Queue(mid, int(payload.size()));

        SDownloads& list = Open();
        ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
        EXPECT_EQ(FileBytes(mid), QByteArray::fromStdString(payload));
        int resumes = 0;
        for (const Logged& r : server_.log())
            resumes += r.path == UrlPath(mid) && r.bytes() == 50000;
        EXPECT_GE(resumes, 2) << "the refused answer's offset is asked again";
        list_.reset();
    }
}

TEST_F(ScheduledDownload, MissingCourseFolderIsMadeForTheFile)
{
    // The folder was chosen with "Change Storage Location" and not made yet (or Delete Files
    // removed it when it was left empty).
    const QString later = folder_.filePath("not/yet/made");
    QSqlQuery q;
    q.prepare("UPDATE courses SET path = ?");
    q.addBindValue(later);
    ASSERT_TRUE(q.exec());
    const QByteArray mid = Id(1);
    const std::string payload = Payload(30000, 12);
    server_.serve(UrlPath(mid), payload);
    Queue(mid, int(payload.size()));

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows().isEmpty(); }, 20000));
    QFile f(later + "/" + QString::fromLatin1(mid.toHex()) + ".vexa");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromStdString(payload));
}

TEST_F(ScheduledDownload, RowOfARemovedCourseFailsWithoutTouchingAnyFile)
{
    const QByteArray mid = Id(1);
    Queue(mid, 5000, Id('X'));  // no such course

    SDownloads& list = Open();
    ASSERT_EQ(list.Rows().size(), 1);
    WDownload* row = list.Rows()[0];
    EXPECT_EQ(row->result, 2);
    ASSERT_NE(row->error, nullptr);
    EXPECT_EQ(row->error->toolTip(), "File Open 0.");
    EXPECT_FALSE(list.Worker()->Busy());
    EXPECT_TRUE(QDir(folder_.path()).isEmpty());
    EXPECT_TRUE(server_.log().empty());
}

TEST_F(ScheduledDownload, FileThatCannotBePositionedFailsWithoutARequest)
{
    // The course "file" is a device: it opens, but cannot be positioned at its end.
    const QByteArray mid = Id(1);
    ASSERT_TRUE(QFile::link("/dev/full", FilePath(mid)));
    server_.serve(UrlPath(mid), Payload(4000, 8));
    Queue(mid, 4000);

    SDownloads& list = Open();
    ASSERT_TRUE(WaitFor([&] { return list.Rows()[0]->result != 0; }, 20000));
    EXPECT_EQ(list.Rows()[0]->result, 2);
    EXPECT_TRUE(server_.log().empty());
    EXPECT_EQ(TableRows(), 1);
}

// Caps the size of regular files this process may write (writes past it fail with EFBIG).
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit cap = old_;
        cap.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &cap) == 0;
    }
    ~FileSizeCap() { setrlimit(RLIMIT_FSIZE, &old_); }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

TEST_F(ScheduledDownload, FailedWritesRetryUntilStoppedThenFailTheRow)
{
    const QByteArray mid = Id(1);
    server_.serve(UrlPath(mid), Payload(40000, 8));
    Queue(mid, 40000);
    // The database is only read from here on, and its file is already larger than the cap.
    FileSizeCap cap(10000);
    ASSERT_TRUE(cap.ok());

    SDownloads& list = Open();
    // A failed write is retried like a broken transfer: https first, then http again from the
    // length that did reach the disk.
    ASSERT_TRUE(WaitFor([&] { return server_.log().size() >= 2; }, 20000));
    EXPECT_TRUE(list.Worker()->Busy());
    EXPECT_EQ(server_.log()[1].param("r"), 2);
    EXPECT_EQ(server_.log()[1].bytes(), 10000);
    list.SetWindow(-1, 0);
    ASSERT_TRUE(WaitFor([&] { return !list.Worker()->Busy() && list.Rows()[0]->result != 0; }, 20000));
    WDownload* row = list.Rows()[0];
    EXPECT_EQ(row->result, 3);
    ASSERT_NE(row->error, nullptr);
    // The detail is the file's error code: WriteError, or 0 when the last write only fell short.
    const QString tip = row->error->toolTip();
    EXPECT_TRUE(tip == QString("File Write %1.").arg(int(QFileDevice::WriteError)) || tip == "File Write 0.")
        << tip.toStdString();
    EXPECT_EQ(FileSize(mid), 10000);
}

}  // namespace
