// ByteSource — reads of a partly downloaded media file, with the refill wait.
#include "media/byte_source.h"

#include "media/downloader.h"

#include <QThread>

#include <algorithm>
#include <mutex>
#include <chrono>
#include <thread>

ByteSource::ByteSource(Downloader& downloader, QFile& file, ByteSourceHooks hooks)
    : downloader_(downloader), file_(file), hooks_(std::move(hooks))
{
}

void ByteSource::Reset(qint64 fileSize)
{
    fileSize_.store(fileSize);
    failure_ = ErrorTriple();
}

bool ByteSource::Stopping() const
{
    return hooks_.stop && hooks_.stop->load();
}

ReadResult ByteSource::Fail(int code)
{
    const int fileError = int(file_.error());
    failure_ = ErrorTriple{code, fileError, QString()};
    return {ReadStatus::Error, 0, fileError};
}

ReadStatus ByteSource::Refill(int64_t offset)
{
    if (hooks_.drainPlayQueue)
        hooks_.drainPlayQueue();
    if (Stopping())
        return ReadStatus::Abort;

    const qint64 base = downloader_.stored();
    const qint64 pcache = hooks_.refillMiB ? hooks_.refillMiB() : 2;
    const qint64 ahead = std::max<qint64>(offset - base, 0);
    const qint64 target = std::min<qint64>(fileSize_.load() - base, pcache * 1048576 + ahead);

    for (;;) {
        if (Stopping())
            return ReadStatus::Abort;
        if (hooks_.seekPending && hooks_.seekPending()) {
            if (hooks_.loading)
                hooks_.loading(1.0, QString());
            return ReadStatus::TryAgain;
        }
        const qint64 got = downloader_.stored() - base;
        if (got >= target) {
            if (hooks_.loading)
                hooks_.loading(1.0, QString());
            return ReadStatus::Data;
        }
        if (downloader_.error() != 0)
            return ReadStatus::Error;
        if (hooks_.loading)
            hooks_.loading(target > 0 ? double(got) / double(target) : 0.0,
                           downloader_.errorText());
        // A plain sleep: the stop flag belongs to the Decoder, and 50 ms is the report period.
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

ReadResult ByteSource::ReadAt(int64_t offset, uint8_t* buffer, int64_t size)
{
    if (Stopping())
        return {ReadStatus::Abort, 0, 0};
    const qint64 fileSize = fileSize_.load();
    if (offset < 0)
        return Fail(errors::kFileRead);

    const qint64 stored = downloader_.stored();
    // A complete file never waits: near its end a refill target would be 0, and draining the
    // play queue there would only make the last seconds stutter.
    if (stored - offset < kReadAhead && stored < fileSize) {
        switch (Refill(offset)) {
        case ReadStatus::Data:
            break;
        case ReadStatus::Error:
            return Fail(downloader_.error());
        case ReadStatus::TryAgain:
            return {ReadStatus::TryAgain, 0, 0};
        default:
            return {ReadStatus::Abort, 0, 0};
        }
    }

    qint64 n = 0;
    {
        std::lock_guard<std::mutex> guard(downloader_.lock());
        // Only bytes below the stored count are final; the file holds nothing beyond it, but a
        // restart at 0 may have shrunk it since the wait ended.
        const qint64 avail = std::min<qint64>(downloader_.stored(), fileSize) - offset;
        const qint64 want = std::min<qint64>(size, avail);
        if (want > 0) {
            if (!file_.seek(offset))
                return Fail(errors::kFileRead);
            n = file_.read(reinterpret_cast<char*>(buffer), want);
            if (n < 0)
                return Fail(errors::kFileRead);
        }
    }
    if (n > 0)
        return {ReadStatus::Data, n, 0};
    if (offset >= fileSize)
        return {ReadStatus::EndOfFile, 0, 0};
    return {ReadStatus::TryAgain, 0, 0};
}
