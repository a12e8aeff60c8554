// Downloader set-up without a server: the download base, which servers a mask names and the
// shuffle of their order, and the state Prepare leaves. Requests go to a closed loopback port.
#include "media/downloader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

const QString kClosedDomain = QStringLiteral("lumbo.localhost:1");

TEST(DownloaderBase, JoinsDomainIdsAndToken)
{
    EXPECT_EQ(Downloader::MakeBase(QByteArray::fromHex("00112233445566778899aabb"), "t0k",
                                   QByteArray::fromHex("ffeeddccbbaa998877665544"),
                                   "dl.example.localhost:8480"),
              QStringLiteral(".dl.example.localhost:8480/00112233445566778899aabb/t0k/"
                             "ffeeddccbbaa998877665544/"));
}

class DownloaderServers : public ::testing::Test {
protected:
    // Prepares an empty file with mask and returns the server order the downloader chose.
    QVector<int> ServersFor(int mask)
    {
        QFile file(dir_.filePath("a.vexa"));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered));
        downloader_.SetBase(Downloader::MakeBase(QByteArray(12, 'a'), "t", QByteArray(12, 'c'),
                                                 kClosedDomain));
        EXPECT_FALSE(downloader_.Prepare(&file, "a", 1000, mask));
        EXPECT_EQ(downloader_.stored(), 0);
        EXPECT_FALSE(downloader_.ready());
        downloader_.Abort();
        EXPECT_TRUE(downloader_.WaitIdle(10000));
        return downloader_.servers();
    }

    QTemporaryDir dir_;
    Downloader downloader_;
};

TEST_F(DownloaderServers, MaskBitsNameTheServers)
{
    struct Case {
        int mask;
        std::set<int> servers;
    } cases[] = {
        {0, {0}},                            // below 1 counts as server 0
        {-7, {0}},
        {1, {0}},
        {6, {1, 2}},
        {0x3ff, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0x400 | 0x200, {9}},                // only bits 0 to 9 name servers
    };
    for (const Case& c : cases) {
        const QVector<int> order = ServersFor(c.mask);
        EXPECT_EQ(std::set<int>(order.begin(), order.end()), c.servers) << "mask " << c.mask;
        EXPECT_EQ(size_t(order.size()), c.servers.size()) << "mask " << c.mask;
    }
}

TEST_F(DownloaderServers, OrderIsShuffled)
{
    // 24 draws of two servers: both orders show up unless the shuffle never (or always) swaps.
    std::set<QVector<int>> seen;
    for (int i = 0; i < 24 && seen.size() < 2; ++i)
        seen.insert(ServersFor(6));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DownloaderServers, CompleteFileIsReadyWithoutRequest)
{
    QFile file(dir_.filePath("b.vexa"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    file.write(QByteArray(1500, 'x'));
    downloader_.SetBase(Downloader::MakeBase(QByteArray(12, 'a'), "t", QByteArray(12, 'c'),
                                             kClosedDomain));
    EXPECT_TRUE(downloader_.Prepare(&file, "b", 1000, 1)) << "longer than the size counts as complete";
    EXPECT_TRUE(downloader_.ready());
    EXPECT_FALSE(downloader_.busy());
    EXPECT_EQ(downloader_.requests(), 0);
    EXPECT_EQ(downloader_.stored(), 1500);
}

// What a 2xx reply may be when the bytes of a 1000-byte file are asked from offset 400: the
// answers of `lumbo-course serve` (200, the rest or less) and of nginx (206 with its range) pass;
// pages and any other part or version of the file do not.
TEST(ReplyCanBeTheFile, AcceptsTheRestAndRefusesAnythingElse)
{
    struct Case {
        const char* name;
        ReplyHead head;
        bool accepted;
    } cases[] = {
        {"serve: the rest", {200, "application/octet-stream", 600, ""}, true},
        {"serve: capped", {200, "application/octet-stream", 100, ""}, true},
        {"no length, no type", {200, "", -1, ""}, true},
        {"nginx: the rest as a range", {206, "application/octet-stream", 600, "bytes 400-999/1000"}, true},
        {"a shorter range", {206, "application/octet-stream", 100, "bytes 400-499/1000"}, true},
        {"range of unknown total", {206, "", -1, "bytes 400-999/*"}, true},
        {"html page", {200, "text/html", 300, ""}, false},
        {"page with charset, no length", {200, "Text/HTML; charset=utf-8", -1, ""}, false},
        {"plain text", {200, "text/plain", 10, ""}, false},
        {"multipart ranges", {206, "multipart/byteranges; boundary=x", 600, ""}, false},
        {"longer than the rest", {200, "application/octet-stream", 601, ""}, false},
        {"the whole file again", {200, "application/octet-stream", 1000, ""}, false},
        {"206 without a range", {206, "application/octet-stream", 600, ""}, false},
        {"range from the start", {206, "", 1000, "bytes 0-999/1000"}, false},
        {"range past the end", {206, "", 700, "bytes 400-1099/1100"}, false},
        {"another total", {206, "", 600, "bytes 400-999/2000"}, false},
        {"length against the range", {206, "", 500, "bytes 400-999/1000"}, false},
        {"unreadable range", {206, "", 600, "bytes=400-999"}, false},
        {"range on a 200 from elsewhere", {200, "", 600, "bytes 300-899/1000"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyCanBeTheFile(c.head, 400, 1000), c.accepted) << c.name;
}

}  // namespace
