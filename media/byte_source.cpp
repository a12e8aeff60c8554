// ByteSource — reads of a partly downloaded media file, with the refill wait.
#include "media/byte_source.h"

#include "media/downloader.h"

#include <algorithm>
#include <chrono>
#include <mutex>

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
    return hooks_.stop->IsRaised();
}

ReadResult ByteSource::Fail(int code)
{
    // A failure of the download carries the file's error code of its own moment: by now the
    // file's error state may have been cleared (the downloader drops a partly written chunk).
    const int fileError = code == errors::kFileRead ? int(file_.error()) : downloader_.fileError();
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

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastReport;
    bool reported = false;
    qint64 reportedGot = -1;
    QString reportedText;
    for (;;) {
        if (Stopping())
            return ReadStatus::Abort;
        if (hooks_.seekPending && hooks_.seekPending()) {
            if (hooks_.loading)
                hooks_.loading(1.0, QString());
            return ReadStatus::TryAgain;
        }
        const qint64 stored = downloader_.stored();
        const qint64 got = stored - base;
        if (got >= target) {
            if (hooks_.loading)
                hooks_.loading(1.0, QString());
            return ReadStatus::Data;
        }
        if (downloader_.error() != 0)
            return ReadStatus::Error;
        const QString text = downloader_.errorText();
        const Clock::time_point now = Clock::now();
        const auto period = std::chrono::milliseconds(kReportMs);
        // A report held back by the rate limit goes out when its period ends, so the fraction
        // shown is never older than one period while bytes come in.
        int dueInMs = -1;
        if (hooks_.loading) {
            const double fraction = target > 0 ? double(got) / double(target) : 0.0;
            if (!reported || now - lastReport >= period || text != reportedText) {
                hooks_.loading(fraction, text);
                lastReport = now;
                reportedText = text;
                reported = true;
                reportedGot = got;
            } else if (got != reportedGot) {
                dueInMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  lastReport + period - now).count()) + 1;
            }
        }
        // Woken by the downloader (a chunk, an error, a new retry text), a seek or a stop.
        hooks_.stop->WaitUntil([&] {
            return downloader_.stored() != stored || downloader_.error() != 0 ||
                   downloader_.errorText() != text || (hooks_.seekPending && hooks_.seekPending());
        }, dueInMs);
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
