// ByteSource over a file the Downloader is filling from a throttled `lumbo-course serve`:
// refill waits and their Loading reports, seek and stop during a wait, download errors.
#include "media/byte_source.h"
#include "media/downloader.h"
#include "support/serve_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

const QByteArray kLid = QByteArray::fromHex("00112233445566778899aabb");
const QByteArray kCid = QByteArray::fromHex("aabbccddeeff001122334455");
const QString kName = QStringLiteral("0102030405060708090a0b0c");
constexpr qint64 kMiB = 1048576;

class StreamByteSource : public ::testing::Test {
protected:
    void Serve(qint64 size, const QString& faults)
    {
        source_ = TestBytes(int(size), 11);
        PlaceMediaFile(media_.path(), kLid, kCid, kName, source_);
        ServeProcess::Config config;
        config.media = media_.path();
        config.faults = faults;
        config.tls = false;
        ASSERT_TRUE(serve_.Start(config)) << serve_.error().toStdString();
    }

    void Begin(qint64 prefix, const QString& folder = QString())
    {
        file_.setFileName((folder.isEmpty() ? local_.path() : folder) + '/' + kName + ".vexa");
        ASSERT_TRUE(file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        file_.write(source_.left(int(prefix)));
        downloader_->SetBase(Downloader::MakeBase(kLid, "tok", kCid, serve_.domain()));
        downloader_->Prepare(&file_, kName, source_.size(), 1);
        source().Reset(source_.size());
    }

    ByteSource& source()
    {
        if (!byteSource_) {
            ByteSourceHooks hooks;
            hooks.stop = &stop_;
            hooks.seekPending = [this] { return seekPending_.load(); };
            hooks.drainPlayQueue = [this] { ++drains_; };
            hooks.refillMiB = [this] { return pcache_; };
            hooks.loading = [this](double fraction, const QString& text) {
                loading_.push_back(fraction);
                texts_.push_back(text);
                if (onLoading_)
                    onLoading_(int(loading_.size()));
                // A guard, not a timing check: a wrong target would otherwise wait forever.
                if (clock_.elapsed() > 60000)
                    stop_.Raise();
            };
            byteSource_ = std::make_unique<ByteSource>(*downloader_, file_, hooks);
            clock_.start();
        }
        return *byteSource_;
    }

    void TearDown() override
    {
        downloader_->Abort();
        EXPECT_TRUE(downloader_->WaitIdle(10000));
    }

    QTemporaryDir media_, local_;
    ServeProcess serve_;
    QByteArray source_;
    QFile file_;
    // The signal the downloader notifies and the byte source waits on, as in the Decoder.
    StopSignal stop_;
    std::unique_ptr<Downloader> downloader_ = std::make_unique<Downloader>(&stop_);
    std::unique_ptr<ByteSource> byteSource_;
    std::atomic<bool> seekPending_{false};
    int drains_ = 0;
    int pcache_ = 1;
    std::vector<double> loading_;
    std::vector<QString> texts_;
    std::function<void(int)> onLoading_;
    QElapsedTimer clock_;
};

struct RefillCase {
    const char* name;
    qint64 fileSize;
    qint64 prefix;
    qint64 offsetFromStored;  // read offset relative to the stored count at the call
    int pcache;
    // the read may return only once this much is stored, relative to the read offset
    qint64 storedPastOffset;
};

class StreamRefill : public StreamByteSource, public ::testing::WithParamInterface<RefillCase> {};

TEST_P(StreamRefill, WaitsForTheTargetReportingFractions)
{
    const RefillCase& c = GetParam();
    Serve(c.fileSize, R"([{"kind": "download", "rate": 1500000}])");
    pcache_ = c.pcache;
    Begin(c.prefix);
    const qint64 offset = downloader_->stored() + c.offsetFromStored;
    std::vector<uint8_t> buffer(4096);
    const ReadResult r = source().ReadAt(offset, buffer.data(), qint64(buffer.size()));

    ASSERT_EQ(r.status, ReadStatus::Data);
    EXPECT_GE(downloader_->stored(), std::min(offset + c.storedPastOffset, c.fileSize));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), int(r.bytes)),
              source_.mid(int(offset), int(r.bytes)));
    EXPECT_EQ(drains_, 1) << "the play queue drains once before a refill";
    ASSERT_GE(loading_.size(), 2u);
    EXPECT_LT(loading_.front(), 1.0);
    EXPECT_EQ(loading_.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(loading_.begin(), loading_.end()));
    EXPECT_TRUE(texts_.back().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRefill,
    ::testing::Values(
        // just behind the frontier: pcache MiB beyond it
        RefillCase{"behind_frontier", 4 * kMiB, kMiB, -1000, 1, kMiB},
        // a seek past the frontier: the distance plus pcache MiB
        RefillCase{"ahead_of_frontier", 5 * kMiB, kMiB, kMiB, 1, kMiB},
        // near the end only the rest of the file is awaited (pcache 2 would overshoot)
        RefillCase{"near_the_end", kMiB + kMiB / 2, kMiB, -1000, 2, kMiB}),
    [](const ::testing::TestParamInfo<RefillCase>& info) { return std::string(info.param.name); });

TEST_F(StreamByteSource, SeekDuringRefillReturnsTryAgain)
{
    Serve(4 * kMiB, R"([{"kind": "download", "rate": 500000}])");
    Begin(kMiB);
    onLoading_ = [this](int count) {
        if (count == 3) {
            seekPending_ = true;
            stop_.Notify();
        }
    };
    uint8_t buffer[1024];
    const ReadResult r = source().ReadAt(downloader_->stored() - 10, buffer, sizeof buffer);
    EXPECT_EQ(r.status, ReadStatus::TryAgain);
    ASSERT_EQ(loading_.size(), 4u);
    EXPECT_EQ(loading_.back(), 1.0);
    EXPECT_LT(downloader_->stored(), 2 * kMiB) << "returned before the target";
}

TEST_F(StreamByteSource, StopDuringRefillAbandonsWithoutError)
{
    Serve(4 * kMiB, R"([{"kind": "download", "rate": 500000}])");
    Begin(kMiB);
    onLoading_ = [this](int count) {
        if (count == 3)
            stop_.Raise();
    };
    uint8_t buffer[1024];
    const ReadResult r = source().ReadAt(downloader_->stored() - 10, buffer, sizeof buffer);
    EXPECT_EQ(r.status, ReadStatus::Abort);
    EXPECT_EQ(source().failure().code, 0);
    // Stopped sources refuse every call, even for stored bytes.
    EXPECT_EQ(source().ReadAt(0, buffer, sizeof buffer).status, ReadStatus::Abort);
}

TEST_F(StreamByteSource, DownloadErrorDuringRefillEndsWithItsCode)
{
    // The first reply breaks off, the retry is answered 503 and ends the download.
    Serve(4 * kMiB, R"([{"kind": "download", "drop_after": 50000, "times": 1},
                        {"kind": "download", "status": 503}])");
    Begin(kMiB);
    uint8_t buffer[1024];
    const ReadResult r = source().ReadAt(kMiB - 10, buffer, sizeof buffer);
    EXPECT_EQ(r.status, ReadStatus::Error);
    EXPECT_EQ(source().failure().code, 503);
    EXPECT_EQ(source().failure().value, int(QFileDevice::NoError));
    // What arrived before the error stays stored.
    EXPECT_EQ(downloader_->stored(), kMiB + 50000);
}

// The disk fills up while a read waits for bytes: the read fails with 13 and the file's error
// code of the failed write, although dropping the partly written chunk cleared the file's state.
TEST_F(StreamByteSource, DiskFullDuringRefillReportsTheFilesErrorCode)
{
    QTemporaryDir mountPoint;
    const QString volume = mountPoint.filePath("small");
    QDir().mkpath(volume);
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", "size=2m", "tmpfs", volume});
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    struct Unmount {
        QString dir;
        ~Unmount() { QProcess::execute("umount", {dir}); }
    } unmount{volume};

    // Slow enough that the volume fills up while the download runs.
    Serve(1500000, R"([{"kind": "download", "rate": 400000}])");
    Begin(0, volume);
    // Another program takes the space: about 300 KiB stay free for the download.
    QFile filler(volume + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(2097152 - 300 * 1024, 'f'));
    filler.close();

    uint8_t buffer[1024];
    const ReadResult r = source().ReadAt(1400000, buffer, sizeof buffer);
    EXPECT_EQ(r.status, ReadStatus::Error);
    EXPECT_EQ(source().failure().code, 13);
    // A full disk is what QFile calls a resource error.
    EXPECT_EQ(source().failure().value, int(QFileDevice::ResourceError));
    EXPECT_EQ(downloader_->fileError(), int(QFileDevice::ResourceError));
    downloader_->Abort();
    EXPECT_TRUE(downloader_->WaitIdle(10000));
    file_.close();
}

TEST_F(StreamByteSource, CompleteFileReadsWithoutWaitingUpToEndOfFile)
{
    Serve(300000, QString());
    Begin(300000);
    EXPECT_EQ(source().Size(), 300000);
    std::vector<uint8_t> buffer(131072);
    QByteArray all;
    qint64 offset = 250000;
    for (;;) {
        const ReadResult r = source().ReadAt(offset, buffer.data(), qint64(buffer.size()));
        if (r.status != ReadStatus::Data) {
            EXPECT_EQ(r.status, ReadStatus::EndOfFile);
            break;
        }
        all.append(reinterpret_cast<const char*>(buffer.data()), int(r.bytes));
        offset += r.bytes;
    }
    EXPECT_TRUE(all == source_.mid(250000));
    EXPECT_EQ(drains_, 0);
    EXPECT_TRUE(loading_.empty());
    EXPECT_EQ(source().ReadAt(400000, buffer.data(), 10).status, ReadStatus::EndOfFile);
}

TEST_F(StreamByteSource, SizeIsTheFullSizeWhileIncomplete)
{
    Serve(3 * kMiB, R"([{"kind": "download", "stall_ms": 30000}])");
    Begin(1000);
    EXPECT_EQ(source().Size(), 3 * kMiB);
    EXPECT_LT(downloader_->stored(), 3 * kMiB);
}

}  // namespace
