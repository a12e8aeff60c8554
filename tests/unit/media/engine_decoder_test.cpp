// Decoder failures that end an item before any sound is made: the media file cannot be opened,
// the container is damaged. Each ends with one Error and leaves the Decoder usable.
#include "media/container.h"
#include "media/decoder.h"
#include "store/settings.h"
#include "support/engine_fixtures.h"
#include "support/temp_store.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class EngineDecoderFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store_.ok());
        ASSERT_TRUE(folder_.isValid());
        gSettings->pcont = false;
        decoder_ = std::make_unique<Decoder>();
        events_ = std::make_unique<EngineEvents>(*decoder_);
        decoder_->SetCourse(folder_.path(), QString());
    }
    void TearDown() override
    {
        decoder_->StopAndQuit();
        events_.reset();
        decoder_.reset();
    }
    // Writes bytes as the file of item n and returns the item (complete on disk: no download).
    MediaItem Write(const QByteArray& bytes, int n)
    {
        MediaItem item;
        item.id = EngineId(n);
        QFile f(QDir(folder_.path()).filePath(item.fileName(false)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        item.normal.size = bytes.size();
        item.normal.serverMask = 1;
        return item;
    }
    ErrorTriple RunUntilError(const MediaItem& item)
    {
        events_->clear();
        decoder_->Start(item);
        EXPECT_TRUE(WaitFor([&] { return decoder_->pendingStarts() == 0 && !events_->errors.empty(); }, 10000));
        // The run has returned: everything it emitted is already posted.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(events_->started, 0);
        EXPECT_EQ(events_->errors.size(), 1u);
        EXPECT_FALSE(decoder_->isOpened());
        return events_->errors.empty() ? ErrorTriple() : events_->errors.front();
    }

    TempStore store_;
    QTemporaryDir folder_;
    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<EngineEvents> events_;
};

TEST_F(EngineDecoderFailures, DamagedContainersAreReportedAsOpenFailures)
{
    const QString tone = EngineToneLesson();
    ASSERT_FALSE(tone.isEmpty());
    QFile f(tone);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();

    QByteArray badMagic = good;
    badMagic[0] = 'x';
    QByteArray zeroDuration = good;
    zeroDuration[6] = zeroDuration[7] = zeroDuration[8] = zeroDuration[9] = 0;
    QByteArray badKind = good;
    FileByteStream stream(tone);
    ContainerReader reader(&stream);
    ASSERT_TRUE(stream.Open());
    ASSERT_EQ(reader.Open(), 0);
    const int firstDescriptor = int(reader.DataStart()) - int(reader.EntryCount()) * 3;  // 2-byte sizes
    ASSERT_GT(firstDescriptor, 20);
    badKind[firstDescriptor] = char((uchar(badKind[firstDescriptor]) & 0xF0) | 0x07);

    struct Case {
        const char* name;
        QByteArray bytes;
        int code, detail;
    };
    const Case cases[] = {
        {"not a course container", badMagic, 602, AVERROR_INVALIDDATA},
        {"zero duration", zeroDuration, 602, AVERROR_INVALIDDATA},
        {"unknown packet kind", badKind, 602, AVERROR_INVALIDDATA},
        // The reader's own code for a cut index (exit or invalid data) is passed on as it is.
        {"cut inside the index", good.left(int(reader.DataStart()) - 7), 602, 0},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ErrorTriple e = RunUntilError(Write(c.bytes, n++));
        EXPECT_EQ(e.code, c.code);
        if (c.detail != 0)
            EXPECT_EQ(e.value, c.detail);
        else
            EXPECT_LT(e.value, 0);
    }
}

TEST_F(EngineDecoderFailures, MissingFolderCannotOpenTheFile)
{
    decoder_->SetCourse(folder_.filePath(QStringLiteral("no/such/folder")), QString());
    MediaItem item;
    item.id = EngineId(1);
    item.normal.size = 1000;
    const ErrorTriple e = RunUntilError(item);
    EXPECT_EQ(e.code, 11);
    EXPECT_NE(e.value, 0);
}

TEST_F(EngineDecoderFailures, StopWhileWaitingForTheFirstBytesIsSilent)
{
    // No server answers: the Decoder waits for the first chunk, reporting Loading(0).
    decoder_->SetCourse(folder_.path(), QStringLiteral(".engine-nowhere.localhost:9/a/b/c/"));
    MediaItem item;
    item.id = EngineId(7);
    item.normal.size = 100000;
    item.normal.serverMask = 1;
    decoder_->Start(item);
    ASSERT_TRUE(WaitFor([&] { return events_->loading.size() >= 2; }, 10000));
    EXPECT_EQ(events_->loading.front(), 0.0);
    EXPECT_EQ(events_->playing.front(), std::make_pair(EngineEvents::kOpening, false));
    decoder_->Stop();
    ASSERT_TRUE(WaitFor([&] { return decoder_->pendingStarts() == 0; }, 10000));
    EXPECT_TRUE(events_->errors.empty());
    EXPECT_EQ(events_->started, 0);
}

}  // namespace
