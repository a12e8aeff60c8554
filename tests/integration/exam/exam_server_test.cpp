// The exam screen wired to the upload queue as the main window controller wires it, against a
// real HTTP server on loopback (the exam wait request with its "x-wait" answer, exam reports)
// and a real SQLite file (waiting references, stored reports, the passed-exam list).
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSqlDatabase>
#include <QTcpServer>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "exam/exam_rules.h"
#include "exam/exam_screen.h"
#include "exam/exam_store.h"
#include "exam/load_button.h"
#include "exam/question.h"
#include "server/upload.h"
#include "support/exam_fixtures.h"
#include "support/wait.h"

namespace {

// An application server on 127.0.0.1 that answers POST / with a configurable "x-wait" header
// and status, and remembers every body it received.
class WaitServer {
public:
    // The handler is registered and the port bound before the thread starts, so Url() is usable
    // once the constructor returns. From then on requests are handled off the test's thread, and
    // the recorded requests and the configured answer are touched under mutex_.
    WaitServer()
    {
        server_.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Built from pointer and length because the bodies are binary: a zero byte inside a
            // report would end a C string early.
            bodies_.push_back(QByteArray(req.body.data(), static_cast<int>(req.body.size())));
            types_.push_back(req.get_header_value("Content-Type"));
            queries_.push_back(req.get_param_value("p"));
            // An empty header_ sends no "x-wait" at all, which is a different answer from an
            // "x-wait" of 0.
            if (!header_.empty())
                res.set_header("x-wait", header_);
            res.status = status_;
            res.set_content("", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~WaitServer()
    {
        // stop() makes listen_after_bind() return, so the join ends; the thread uses this object's
        // members and must be gone before they are destroyed.
        server_.stop();
        thread_.join();
    }
    // Sets the answer for requests handled from now on, so call it before the click that sends
    // one. An empty header means none.
    void Answer(std::string header, int status = 200)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        header_ = std::move(header);
        status_ = status;
    }
    std::vector<QByteArray> Bodies()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_;
    }
    std::string LastType()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return types_.empty() ? std::string() : types_.back();
    }
    QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/?p=1&v=33&u=x").arg(port_)); }
    int Port() const { return port_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<QByteArray> bodies_;
    std::vector<std::string> types_, queries_;
    std::string header_;
    int status_ = 200;
};

// Members are built in the order they are declared and destroyed in reverse: the queue takes its
// address from the server, so the server comes first, and the screen goes before the queues that
// its links call.
class ExamServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        examtest::OpenTestDatabase();
        // A failed bind gives a negative port; the fatal check keeps the test body from running
        // into its timeouts instead.
        ASSERT_GT(server.Port(), 0);
        ConfigureClient(&net);
        queue.SetCourse(group, course);
        screen.resize(800, 600);
        ExamLinks links;
        links.askWait = [this](const QByteArray& id, ExamLinks::WaitAnswer done) {
            queue.AskExamWait(id, [done](int error, int wait) { done(error, wait); });
        };
        links.upload = [this](int kind, const QByteArray& payload) {
            queue.Upload(static_cast<quint8>(kind), payload, false);
        };
        screen.SetLinks(links);
    }

    // Points the queue at another address (a new queue: it keeps its address for life).
    void UseUrl(const QUrl& url)
    {
        // The links made here carry no upload function, so a test that wants reports delivered
        // after this call has to add one. The lambda looks up otherQueue when it runs, so after a
        // second call it uses the newer queue.
        otherQueue = std::make_unique<UploadQueue>(&net, url.toString());
        otherQueue->SetCourse(group, course);
        ExamLinks links;
        links.askWait = [this](const QByteArray& id, ExamLinks::WaitAnswer done) {
            otherQueue->AskExamWait(id, [done](int error, int wait) { done(error, wait); });
        };
        screen.SetLinks(links);
    }

    ContentEntry Exam(int wait = 0)
    {
        // The wait is in minutes, as the 10 * 60 in the first test shows. The static serial gives
        // each exam an id of its own across tests, and the reference of 0 is the known state it
        // starts from.
        ContentEntry e = examtest::MakeExam(2, 100, 0, wait, /*online=*/true);
        e.id = examtest::Id('S', static_cast<char>(++serial));
        exam::WriteWaitReference(e.id, 0);
        return e;
    }
    BLoad* Start() const { return screen.widget()->findChild<BLoad*>(QStringLiteral("start")); }
    // Picks among the labels named "error" by position: the tests use 0 for the connection line
    // and 2 for the countdown. A missing one comes back as null.
    QLabel* Line(int i) const { return screen.widget()->findChildren<QLabel*>(QStringLiteral("error")).value(i); }
    // Also true before the first click, so it says something only after StartClicked() on an
    // online exam, which makes the button busy at once.
    bool Answered() const { return !Start()->Busy(); }
    // The last row id handed out in `uploads`: every queued report raises it at once, even one
    // whose row is deleted after delivery.
    static qint64 LastUploadId()
    {
        // SQLite keeps the highest AUTOINCREMENT id here after the row is gone. There is no entry
        // before the first insert, which reads as 0.
        QSqlQuery q(QSqlDatabase::database());
        if (q.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='uploads'")) && q.next())
            return q.value(0).toLongLong();
        return 0;
    }

    static int serial;
    WaitServer server;
    QNetworkAccessManager net;
    QByteArray group = QByteArray::fromHex("a1a2a3a4a5a6a7a8a9aaabac");
    QByteArray course = QByteArray::fromHex("c1c2c3c4c5c6c7c8c9cacbcc");
    UploadQueue queue{&net, server.Url().toString()};
    std::unique_ptr<UploadQueue> otherQueue;
    examtest::FakeClock clock;
    MExam screen{nullptr, &clock};
};
int ExamServer::serial = 0;

TEST_F(ExamServer, WaitHeaderStartsCountdownAndIsStored)
{
    server.Answer("3600");
    const ContentEntry e = Exam(10);
    screen.Show(e);
    screen.StartClicked();
    EXPECT_TRUE(Start()->Busy());
    ASSERT_TRUE(WaitFor([&] { return Answered(); }));

    ASSERT_EQ(server.Bodies().size(), 1u);
    // Two fixed bytes, the group and the exam id; the course is not part of this request.
    EXPECT_EQ(server.Bodies()[0], QByteArray::fromHex("3201") + group + e.id);
    EXPECT_EQ(server.LastType(), "application/octet-stream");
    EXPECT_FALSE(screen.Active());
    EXPECT_FALSE(Line(2)->isHidden());
    EXPECT_EQ(Line(2)->text(), exam::CountdownText(3600));
    // The reference makes the exam's own wait end when the server says: 10 minutes are 600 s, the
    // stored value is now + 3000, and 3000 + 600 gives the 3600 s of the header.
    EXPECT_EQ(exam::ReadWaitReference(e.id), clock.now - (10 * 60 - 3600));
}

TEST_F(ExamServer, NoHeaderBeginsTheAttempt)
{
    server.Answer("");
    screen.Show(Exam());
    screen.StartClicked();
    ASSERT_TRUE(WaitFor([&] { return Answered(); }));
    EXPECT_TRUE(screen.Active());
    EXPECT_TRUE(Line(0)->isHidden());

    // A failed online attempt is reported: the queue's header, then the payload.
    screen.Questions()[1]->Group()->button(3)->click();
    screen.EndClicked();
    ASSERT_TRUE(WaitFor([&] { return server.Bodies().size() == 2; }));
    // Body 0 was the wait request. Only the second question was answered, so the first is absent
    // from the payload. QByteArray(1, '\0') makes a real zero byte, where a plain "\0" literal
    // would add nothing.
    const QByteArray body = server.Bodies()[1];
    const QByteArray payload = screen.Exam().id + QByteArray(1, '\0') + screen.Exam().questions[1].id
        + QByteArray(1, '\3');
    EXPECT_EQ(static_cast<quint8>(body.at(0)), 111);
    EXPECT_EQ(static_cast<quint8>(body.at(1)), 1);
    EXPECT_TRUE(body.endsWith(group + course + payload));
    EXPECT_FALSE(screen.Exam().passed);
}

TEST_F(ExamServer, OnlyFirstPassesAndOnlineFailuresAreReported)
{
    server.Answer("");
    const qint64 before = LastUploadId();
    // Not online, failed: nothing is queued.
    ContentEntry offline = Exam();
    offline.online = false;
    screen.Show(offline);
    // An offline exam starts without asking the server: no answer is waited for here, and the
    // single body counted further down is the report.
    screen.StartClicked();
    screen.EndClicked();
    ASSERT_FALSE(screen.Exam().passed);
    EXPECT_EQ(LastUploadId(), before);

    // Not online, passed: the report goes out and is deleted once the server accepted it.
    ContentEntry other = Exam();
    other.online = false;
    screen.Show(other);
    qint64 delivered = -1;
    QObject::connect(&queue, &UploadQueue::Delivered, [&](qint64 id) { delivered = id; });
    screen.StartClicked();
    screen.Questions()[0]->Group()->button(0)->click();
    screen.Questions()[1]->Group()->button(0)->click();
    screen.EndClicked();
    ASSERT_TRUE(screen.Exam().passed);
    ASSERT_TRUE(WaitFor([&] { return delivered > 0; }));
    EXPECT_EQ(delivered, before + 1);
    ASSERT_EQ(server.Bodies().size(), 1u);
    // Both questions with choice 0; the byte after the exam id is 2, where the failed attempt in
    // the test above has 0.
    const QByteArray payload = other.id + QByteArray(1, '\2') + other.questions[0].id + QByteArray(1, '\0')
        + other.questions[1].id + QByteArray(1, '\0');
    EXPECT_TRUE(server.Bodies()[0].endsWith(group + course + payload));
    QSqlQuery left(QSqlDatabase::database());
    left.prepare(QStringLiteral("SELECT COUNT(*) FROM uploads WHERE id=?"));
    left.bindValue(0, delivered);
    ASSERT_TRUE(left.exec() && left.next());
    EXPECT_EQ(left.value(0).toInt(), 0);

    // Passed already: a new failed attempt queues nothing.
    screen.StartClicked();
    ASSERT_TRUE(screen.Active());
    screen.EndClicked();
    EXPECT_EQ(LastUploadId(), before + 1);
}

TEST_F(ExamServer, UnreadableHeaderCountsAsZero)
{
    server.Answer("soon");
    screen.Show(Exam());
    screen.StartClicked();
    ASSERT_TRUE(WaitFor([&] { return Answered(); }));
    EXPECT_TRUE(screen.Active());
}

TEST_F(ExamServer, HttpErrorIsAFailureWhateverTheHeaderSays)
{
    // With status 200 a "0" begins the attempt, as the retry in the next test shows, so here the
    // status has to outweigh the header.
    server.Answer("0", 500);
    const ContentEntry e = Exam();
    screen.Show(e);
    screen.StartClicked();
    ASSERT_TRUE(WaitFor([&] { return Answered(); }));
    EXPECT_FALSE(screen.Active());
    EXPECT_FALSE(Line(0)->isHidden());
    EXPECT_FALSE(Start()->isHidden());
    EXPECT_EQ(exam::ReadWaitReference(e.id), 0);
}

TEST_F(ExamServer, TransportErrorShowsTheConnectionLineAndAllowsRetry)
{
    // A port nobody listens on: bind one, then let it go.
    int closed = 0;
    {
        // Port 0 lets the system choose. Once the probe is gone a connection is refused at once,
        // so the failure does not hang on a timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closed = probe.serverPort();
    }
    ASSERT_GT(closed, 0);
    UseUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/?p=1").arg(closed)));
    const ContentEntry e = Exam(5);
    screen.Show(e);
    screen.StartClicked();
    ASSERT_TRUE(WaitFor([&] { return Answered(); }));
    EXPECT_FALSE(screen.Active());
    EXPECT_FALSE(Line(0)->isHidden());
    EXPECT_FALSE(Start()->isHidden());
    EXPECT_EQ(exam::ReadWaitReference(e.id), 0);

    // The server comes back: the same button tries again and the line goes away.
    UseUrl(server.Url());
    server.Answer("0");
    screen.StartClicked();
    // Hidden by the click itself, before an answer is in. The server's 0 then begins the attempt
    // although the exam's own wait is 5 minutes.
    EXPECT_TRUE(Line(0)->isHidden());
    ASSERT_TRUE(WaitFor([&] { return Answered(); }));
    EXPECT_TRUE(screen.Active());
}

TEST(ExamStore, RecordPassKeepsOtherKeysAndCompactJson)
{
    examtest::OpenTestDatabase();
    const QByteArray lid = QByteArray::fromHex("0f0e0d0c0b0a090807060504");
    QSqlQuery q(QSqlDatabase::database());
    ASSERT_TRUE(q.prepare(QStringLiteral("REPLACE INTO groups (lid, info, user, token) VALUES (?, '{}', ?, 't')")));
    q.bindValue(0, lid);
    // The input has spaces and the key order exams, note, n; the stored text is compact, with the
    // keys sorted as QJsonObject keeps them.
    q.bindValue(1, QStringLiteral("{\"exams\": [\"aaaaaaaaaaaaaaaaaaaaaaaa\"], \"note\": \"keep me\", \"n\": 7}"));
    ASSERT_TRUE(q.exec());

    const QByteArray examId = QByteArray::fromHex("0102030405060708090a0b0c");
    ASSERT_TRUE(exam::RecordPass(lid, examId));
    QSqlQuery r(QSqlDatabase::database());
    r.prepare(QStringLiteral("SELECT user FROM groups WHERE lid=?"));
    r.bindValue(0, lid);
    ASSERT_TRUE(r.exec() && r.next());
    const QString stored = r.value(0).toString();
    EXPECT_EQ(stored, QStringLiteral(
        "{\"exams\":[\"aaaaaaaaaaaaaaaaaaaaaaaa\",\"0102030405060708090a0b0c\"],\"n\":7,\"note\":\"keep me\"}"));

    // A group that does not exist gets nothing written.
    EXPECT_FALSE(exam::RecordPass(QByteArray(12, 'x'), examId));
}

}  // namespace
