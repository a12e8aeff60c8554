// ByteStream — the positioned-read interface the course container reader reads through.
//
// Two kinds of implementation exist: the streaming byte source over a file the downloader is
// still appending to (media/byte_source.*), and the plain ones below over a complete file or a
// memory buffer (pack, info, tests, benchmarks).
//
// Partial data is not end of file: a stream distinguishes "these bytes exist" (Data), "the file
// really ends here" (EndOfFile), "the bytes are not there yet, or the caller must come back
// because a seek is pending" (TryAgain), "the item is being stopped" (Abort) and a real I/O
// failure (Error). The container reader never loses a packet on TryAgain: it reads the same
// packet again on the next call.
//
// Threads: a stream is used by one thread at a time (the decoder thread, or the caller of
// pack/info); implementations that share a file with a writer lock internally.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

enum class ReadStatus {
    Data,       // `bytes` > 0 were copied (possibly fewer than asked)
    EndOfFile,  // offset is at or past the end of the complete file; nothing copied
    TryAgain,   // the bytes are not stored yet or a seek is pending; nothing copied
    Abort,      // the owner is stopping; unwind without reporting an error
    Error,      // I/O failure; `error` holds the code (a file error code or errno)
};

struct ReadResult {
    ReadStatus status = ReadStatus::Error;
    int64_t bytes = 0;  // bytes copied (only with Data)
    int error = 0;      // only with Error
};

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Copies up to `size` bytes starting at byte `offset` of the file into `buffer`.
    // A Data result may be short (only part of the range is stored yet); the caller asks again
    // for the rest. May block while waiting for bytes (the streaming source does).
    virtual ReadResult ReadAt(int64_t offset, uint8_t* buffer, int64_t size) = 0;

    // Full size of the file in bytes, even while only a prefix is stored; -1 when unknown.
    virtual int64_t Size() const = 0;
};

// A stream over bytes in memory. `SetAvailable` simulates a partly downloaded file: reads at or
// past the available count return TryAgain (not EndOfFile) until more is made available, and a
// read across the boundary returns the stored part. Not thread-safe.
class MemoryByteStream : public ByteStream {
public:
    explicit MemoryByteStream(QByteArray data)
        : data_(std::move(data)), available_(data_.size()) {}

    void SetAvailable(int64_t bytes) { available_ = bytes < data_.size() ? bytes : data_.size(); }
    void SetAborted(bool aborted) { aborted_ = aborted; }
    const QByteArray& Data() const { return data_; }

    ReadResult ReadAt(int64_t offset, uint8_t* buffer, int64_t size) override
    {
        if (aborted_)
            return {ReadStatus::Abort, 0, 0};
        if (offset < 0)
            return {ReadStatus::Error, 0, EINVAL};
        if (offset >= data_.size())
            return {ReadStatus::EndOfFile, 0, 0};
        if (offset >= available_)
            return {ReadStatus::TryAgain, 0, 0};
        const int64_t n = std::min<int64_t>(size, available_ - offset);
        std::copy_n(data_.constData() + offset, n, reinterpret_cast<char*>(buffer));
        return {ReadStatus::Data, n, 0};
    }
    int64_t Size() const override { return data_.size(); }

private:
    QByteArray data_;
    int64_t available_;
    bool aborted_ = false;
};

// A stream over a complete file on disk. Open failures leave the stream unopened: check
// `Open()`'s result (and `ErrorString()`). Not thread-safe.
class FileByteStream : public ByteStream {
public:
    explicit FileByteStream(const QString& path) : file_(path) {}

    bool Open() { return file_.open(QIODevice::ReadOnly); }
    QString ErrorString() const { return file_.errorString(); }

    ReadResult ReadAt(int64_t offset, uint8_t* buffer, int64_t size) override
    {
        if (!file_.isOpen() || offset < 0)
            return {ReadStatus::Error, 0, EBADF};
        if (offset >= file_.size())
            return {ReadStatus::EndOfFile, 0, 0};
        if (file_.pos() != offset && !file_.seek(offset))
            return {ReadStatus::Error, 0, int(file_.error())};
        const qint64 n = file_.read(reinterpret_cast<char*>(buffer), size);
        if (n < 0)
            return {ReadStatus::Error, 0, int(file_.error())};
        if (n == 0)
            return {ReadStatus::EndOfFile, 0, 0};
        return {ReadStatus::Data, n, 0};
    }
    int64_t Size() const override { return file_.isOpen() ? file_.size() : -1; }

private:
    QFile file_;
};
