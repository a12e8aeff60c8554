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

}  // namespace
