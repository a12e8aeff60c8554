// FrameStats — benchmark counters, written at exit when LUMBO_FRAME_STATS names a file.
#include "media/frame_stats.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace framestats {
namespace {

// Shared state behind the free functions below. An empty path means counting is off; the counters
// are atomics so that painting and playback threads can add without taking the lock, which only
// keeps whole event lines apart.
struct Log {
    std::string path;
    std::atomic<long long> counts[kCounters] = {};
    std::atomic<bool> asked{false};
    std::atomic<long long> size{0};  // width << 32 | height of the last picture painted
    std::mutex lock;

    Log()
    {
        if (const char* p = std::getenv("LUMBO_FRAME_STATS"))
            path = p;
    }
    ~Log()
    {
        if (!path.empty())
            WriteSummary();
    }
    // Async-signal-safe: a benchmark ends the player with SIGTERM.
    void WriteSummary()
    {
        // The due total is not counted itself: with 90 shown, 4 dropped before and 6 after
        // scaling, the line says 100 due.
        const long long shown = counts[kShown], before = counts[kDroppedBeforeScale],
                        after = counts[kDroppedAfterScale];
        char line[256];
        size_t n = 0;
        const auto text = [&](const char* t) {
            const size_t k = std::strlen(t);
            std::memcpy(line + n, t, k);
            n += k;
        };
        const auto number = [&](long long v) {
            char digits[24];
            int k = 0;
            // Digits come out lowest first, so 120 is stored as 0, 2, 1 and copied backwards.
            // Testing after the first pass makes zero print as "0".
            do {
                digits[k++] = char('0' + v % 10);
                v /= 10;
            } while (v > 0 && k < 20);
            while (k > 0)
                line[n++] = digits[--k];
        };
        text("frames due ");
        number(shown + before + after);
        text(" shown ");
        number(shown);
        text(" painted ");
        number(counts[kPainted]);
        text(" dropped-before-scale ");
        number(before);
        text(" dropped-after-scale ");
        number(after);
        text("\n");
        // Plain open and write instead of stdio, and no lock: the signal may have interrupted a
        // thread that holds either.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, line, n);
            (void)written;
            ::close(fd);
        }
    }
    void Write(const std::string& line)
    {
        std::lock_guard<std::mutex> locker(lock);
        // Opened and closed per line, so earlier events are already in the file when a signal ends
        // the process.
        if (FILE* f = std::fopen(path.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    void Event(const char* what)
    {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        Write(std::string(what) + " " + std::to_string(ns));
    }
};

Log& TheLog()
{
    static Log log;
    return log;
}

void OnTerminate(int sig)
{
    TheLog().WriteSummary();
    // Raising the signal again with its default action ends the process as SIGTERM normally would;
    // the destructor then does not run, so the summary is not written twice.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

bool Install()
{
    if (TheLog().path.empty())
        return false;
    std::signal(SIGTERM, OnTerminate);
    return true;
}

const bool kEnabled = Install();

}  // namespace

bool Enabled()
{
    return kEnabled;
}

void Add(Counter counter)
{
    if (kEnabled)
        TheLog().counts[counter].fetch_add(1, std::memory_order_relaxed);
}

void Asked(const char* event)
{
    if (!kEnabled)
        return;
    TheLog().asked = true;
    TheLog().Event(event);
}

void Painted(int width, int height)
{
    if (!kEnabled)
        return;
    Log& log = TheLog();
    log.counts[kPainted].fetch_add(1, std::memory_order_relaxed);
    // The exchange lets one paint claim the request; two seeks before a paint give a single
    // "picture" line.
    if (log.asked.exchange(false))
        log.Event("picture");
    // Both sides share one atomic so they change together: 1920 × 1080 becomes 1920 × 2^32 + 1080.
    const long long size = (static_cast<long long>(width) << 32) | static_cast<unsigned>(height);
    if (log.size.exchange(size) != size)
        log.Write("size " + std::to_string(width) + " " + std::to_string(height));
}

}  // namespace framestats
