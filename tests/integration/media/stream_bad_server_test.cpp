// Downloader against hostile answers from a raw loopback server: a broken status line, more
// bytes than the file holds, a connection reset in the middle of a chunk, a resume answered with
// a page or another part of the file. The stored prefix must stay a valid prefix of the file and
// nothing past its size may be written.
#include "media/downloader.h"
#include "support/serve_process.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QByteArray kLid = QByteArray::fromHex("00112233445566778899aabb");
const QByteArray kCid = QByteArray::fromHex("aabbccddeeff001122334455");
const QString kName = QStringLiteral("0102030405060708090a0b0c");

// Answers each connection with whatever `answer` writes, given the requested offset and the
// connection's index. Lives on the test thread; waits below keep its events flowing.
class RawServer : public QObject {
public:
    using Answer = std::function<void(QTcpSocket*, qint64 bytes, int index)>;
    explicit RawServer(Answer answer) : answer_(std::move(answer))
    {
        server_.listen(QHostAddress::Any, 0);  // dual-stack: dlN.*.localhost is ::1 first
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                    buffer->append(s->readAll());
                    const int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray target = buffer->split(' ').value(1);
                    const QUrlQuery query(QUrl::fromEncoded(target).query());
                    answer_(s, query.queryItemValue("bytes").toLongLong(), connections_++);
                    buffer->clear();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    int port() const { return server_.serverPort(); }
    int connections() const { return connections_; }

private:
    QTcpServer server_;
    Answer answer_;
    int connections_ = 0;
};

class StreamBadServer : public ::testing::Test {
protected:
    void Begin(RawServer& server, int size)
    {
        source_ = TestBytes(size, 3);
        file_.setFileName(local_.filePath(kName + ".vexa"));
        ASSERT_TRUE(file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        downloader_->SetBase(Downloader::MakeBase(
            kLid, "tok", kCid, QStringLiteral("lumbo.localhost:%1").arg(server.port())));
        downloader_->Prepare(&file_, kName, size, 1);
    }
    QByteArray Local()
    {
        QFile f(file_.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void TearDown() override
    {
        downloader_->Abort();
        EXPECT_TRUE(WaitFor([this] { return !downloader_->busy(); }, 10000));
    }

    QTemporaryDir local_;
    QByteArray source_;
    QFile file_;
    std::unique_ptr<Downloader> downloader_ = std::make_unique<Downloader>();
};

TEST_F(StreamBadServer, BrokenStatusLineStoresNothingAndRetries)
{
    RawServer server([](QTcpSocket* s, qint64, int) {
        s->write("HTTX/1.1 2OO OK\r\nContent-Length: 5\r\n\r\nhello");
        s->disconnectFromHost();
    });
    Begin(server, 5000);
    ASSERT_TRUE(WaitFor([&] { return server.connections() >= 3; }, 20000));
    EXPECT_EQ(downloader_->error(), 0) << "a broken answer is retried, not fatal";
    EXPECT_EQ(downloader_->stored(), 0);
    EXPECT_EQ(Local().size(), 0);
}

// Without a length the surplus shows only as it arrives: the file stops exactly at its size.
TEST_F(StreamBadServer, BytesPastTheFileSizeAreNotWritten)
{
    QByteArray* source = &source_;
    RawServer server([source](QTcpSocket* s, qint64 bytes, int) {
        const QByteArray body = source->mid(int(bytes)) + QByteArray(3000, 'Z');
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    });
    Begin(server, 70000);
    ASSERT_TRUE(WaitFor([this] { return !downloader_->busy(); }, 20000));
    EXPECT_EQ(downloader_->error(), 0);
    EXPECT_EQ(downloader_->stored(), 70000);
    EXPECT_TRUE(Local() == source_);
    EXPECT_EQ(server.connections(), 1);
}

// A length longer than the rest of the file announces something else than the rest: not a byte
// of it is stored, however often it comes.
TEST_F(StreamBadServer, AnnouncedLengthPastTheFileSizeIsRefused)
{
    QByteArray* source = &source_;
    RawServer server([source](QTcpSocket* s, qint64 bytes, int) {
        const QByteArray body = source->mid(int(bytes)) + QByteArray(3000, 'Z');
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\n\r\n" + body);
        s->disconnectFromHost();
    });
    Begin(server, 70000);
    ASSERT_TRUE(WaitFor([&] { return server.connections() >= 3; }, 20000));
    EXPECT_EQ(downloader_->error(), 0) << "a reply that is not the file is a broken transfer";
    EXPECT_EQ(downloader_->stored(), 0);
    EXPECT_EQ(Local().size(), 0);
}

TEST_F(StreamBadServer, ResetInsideAChunkKeepsAValidPrefixAndResumes)
{
    QByteArray* source = &source_;
    std::vector<qint64> offsets;
    RawServer server([source, &offsets](QTcpSocket* s, qint64 bytes, int index) {
        offsets.push_back(bytes);
        const QByteArray rest = source->mid(int(bytes));
        if (index == 0) {
            // Announce a 64 KiB chunk, send part of it, then reset the connection.
            s->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" +
                     rest.left(20000));
            s->flush();
            s->abort();
            return;
        }
        s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(rest.size()) +
                 "\r\n\r\n" + rest);
        s->disconnectFromHost();
    });
    Begin(server, 200000);
    ASSERT_TRUE(WaitFor([this] { return !downloader_->busy(); }, 20000));
    EXPECT_EQ(downloader_->error(), 0);
    EXPECT_TRUE(Local() == source_);
    // The reset may drop bytes the client had not read yet, and Qt may quietly send the request
    // again before the downloader sees the failure: a request may repeat offset 0, but none may
    // ask past what the server sent before the reset.
    ASSERT_GE(offsets.size(), 2u);
    ASSERT_LE(offsets.size(), 3u);
    EXPECT_EQ(offsets[0], 0);
    for (qint64 at : offsets)
        EXPECT_LE(at, 20000) << "resumes from what was stored, never beyond what was sent";
}

TEST_F(StreamBadServer, CleanCloseShortOfContentLengthIsRetriedFromTheStoredLength)
{
    QByteArray* source = &source_;
    std::vector<qint64> offsets;
    RawServer server([source, &offsets](QTcpSocket* s, qint64 bytes, int index) {
        offsets.push_back(bytes);
        const QByteArray rest = source->mid(int(bytes));
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(rest.size()) + "\r\n\r\n";
        // The first two connections announce the whole rest but close after 300,000 bytes.
        s->write(head + (index < 2 ? rest.left(300000) : rest));
        s->disconnectFromHost();
    });
    Begin(server, 1500000);
    ASSERT_TRUE(WaitFor([this] { return !downloader_->busy(); }, 20000));
    EXPECT_EQ(downloader_->error(), 0);
    EXPECT_EQ(downloader_->stored(), 1500000) << "a short body is not the end of the download";
    EXPECT_TRUE(Local() == source_);
}

// What a server sends for the first request from an offset past 0 (`bytes`), given the file.
struct ResumeCase {
    const char* name;
    QByteArray (*answer)(const QByteArray& source, qint64 bytes);
};

QByteArray Head(const char* status, const QByteArray& headers, const QByteArray& body)
{
    return QByteArray("HTTP/1.1 ") + status + "\r\n" + headers + "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const QByteArray kPage = "<html><body>Sign in to use this network.</body></html>";

class StreamResume : public StreamBadServer, public ::testing::WithParamInterface<ResumeCase> {};

// A server or a captive portal on the way answers one resume with something that cannot be the
// rest of the file: nothing of it is stored, the offset is asked again and the file arrives
// byte-exact (the good answers come as 206 with their range, as nginx sends them).
TEST_P(StreamResume, AnswerThatCannotBeTheRestIsRefused)
{
    const ResumeCase& c = GetParam();
    QByteArray* source = &source_;
    std::vector<qint64> offsets;
    bool answered = false;
    RawServer server([&, source](QTcpSocket* s, qint64 bytes, int) {
        offsets.push_back(bytes);
        const QByteArray rest = source->mid(int(bytes));
        if (bytes == 0) {
            // The server sends the first 30,000 bytes only: the next request resumes.
            s->write(Head("200 OK", "Content-Type: application/octet-stream\r\n", rest.left(30000)));
        } else if (!answered) {
            answered = true;
            s->write(c.answer(*source, bytes));
        } else {
            const QByteArray range = "Content-Range: bytes " + QByteArray::number(bytes) + "-" +
                                     QByteArray::number(source->size() - 1) + "/" +
                                     QByteArray::number(source->size()) + "\r\n";
            s->write(Head("206 Partial Content", "Content-Type: application/octet-stream\r\n" + range, rest));
        }
        s->disconnectFromHost();
    });
    Begin(server, 200000);
    ASSERT_TRUE(WaitFor([this] { return !downloader_->busy(); }, 20000));
    EXPECT_EQ(downloader_->error(), 0);
    EXPECT_TRUE(Local() == source_) << "the stored file differs from the source";
    EXPECT_TRUE(answered);
    EXPECT_GE(std::count(offsets.begin(), offsets.end(), 30000), 2) << "the refused offset is asked again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamResume,
    ::testing::Values(
        ResumeCase{"login_page",
                   [](const QByteArray&, qint64) { return Head("200 OK", "Content-Type: text/html\r\n", kPage); }},
        ResumeCase{"page_without_length",
                   [](const QByteArray&, qint64) {
                       return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nConnection: close\r\n\r\n" + kPage;
                   }},
        ResumeCase{"whole_file_from_its_start",
                   [](const QByteArray& source, qint64) {
                       return Head("200 OK", "Content-Type: application/octet-stream\r\n", source);
                   }},
        ResumeCase{"range_from_the_start",
                   [](const QByteArray& source, qint64) {
                       return Head("206 Partial Content",
                                   "Content-Range: bytes 0-" + QByteArray::number(source.size() - 1) + "/" +
                                       QByteArray::number(source.size()) + "\r\n",
                                   source);
                   }},
        ResumeCase{"range_of_a_longer_file",
                   [](const QByteArray& source, qint64 bytes) {
                       const QByteArray body = source.mid(int(bytes)) + QByteArray(1000, 'Z');
                       return Head("206 Partial Content",
                                   "Content-Range: bytes " + QByteArray::number(bytes) + "-" +
                                       QByteArray::number(source.size() + 999) + "/" +
                                       QByteArray::number(source.size() + 1000) + "\r\n",
                                   body);
                   }},
        ResumeCase{"partial_without_range",
                   [](const QByteArray& source, qint64 bytes) {
                       return Head("206 Partial Content", QByteArray(), source.mid(int(bytes)));
                   }}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

// A local part longer than the server's file: every request would be answered 416, so the
// first one ends the download with that code and the part on disk stays as it was.
TEST_F(StreamBadServer, StoredPartPastTheServersFileEndsWith416)
{
    RawServer server([](QTcpSocket* s, qint64, int) {
        s->write(Head("416 Range Not Satisfiable", "Content-Type: text/html\r\nContent-Range: bytes */90000\r\n",
                      "<html>416</html>"));
        s->disconnectFromHost();
    });
    source_ = TestBytes(200000, 3);
    file_.setFileName(local_.filePath(kName + ".vexa"));
    ASSERT_TRUE(file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    file_.write(source_.left(120000));
    downloader_->SetBase(Downloader::MakeBase(
        kLid, "tok", kCid, QStringLiteral("lumbo.localhost:%1").arg(server.port())));
    EXPECT_TRUE(downloader_->Prepare(&file_, kName, source_.size(), 3));
    ASSERT_TRUE(WaitFor([this] { return !downloader_->busy(); }, 20000));
    EXPECT_EQ(downloader_->error(), 416);
    EXPECT_EQ(downloader_->requests(), 1);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_TRUE(Local() == source_.left(120000));
}

}  // namespace
