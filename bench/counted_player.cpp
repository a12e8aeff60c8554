// lumboplayer_counted — the player, with its pictures counted for bench/play_bench.sh.
//
// The player's own process (app/player_main.h) with a FrameObserver installed when the environment
// variable LUMBO_FRAME_STATS names a file. Each event is appended to that file as a line
// "<event> <wall-clock ns>" ("start", "seek", "picture": the first picture painted after
// either), a line "size W H" whenever the painted picture's size in pixels changes, and when
// the player exits (its normal close, which SIGTERM runs too) one line
// "frames due D shown S painted P dropped-before-scale B dropped-after-scale A direct T" (T: the
// pictures put straight into the window).
#include "app/player_main.h"
#include "media/frame_observer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

class FrameCounts : public FrameObserver {
public:
    explicit FrameCounts(std::string path) : path_(std::move(path)) {}
    ~FrameCounts() override
    {
        SetFrameObserver(nullptr);
        WriteSummary();
    }

    void PictureAsked(Ask ask) override
    {
        asked_ = true;
        Event(ask == Ask::Start ? "start" : "seek");
    }
    void PictureDropped(Drop stage) override
    {
        (stage == Drop::BeforeScale ? droppedBefore_ : droppedAfter_).fetch_add(1, std::memory_order_relaxed);
    }
    void PictureShown() override { shown_.fetch_add(1, std::memory_order_relaxed); }
    void PicturePainted(int width, int height, Paint how) override
    {
        painted_.fetch_add(1, std::memory_order_relaxed);
        if (how == Paint::Direct)
            direct_.fetch_add(1, std::memory_order_relaxed);
        if (asked_.exchange(false))
            Event("picture");
        const long long size = (static_cast<long long>(width) << 32) | static_cast<unsigned>(height);
        if (size_.exchange(size) != size)
            Write("size " + std::to_string(width) + " " + std::to_string(height));
    }

private:
    void WriteSummary()
    {
        const long long shown = shown_, before = droppedBefore_, after = droppedAfter_;
        Write("frames due " + std::to_string(shown + before + after) + " shown " + std::to_string(shown)
              + " painted " + std::to_string(painted_.load()) + " dropped-before-scale " + std::to_string(before)
              + " dropped-after-scale " + std::to_string(after) + " direct " + std::to_string(direct_.load()));
    }
    void Write(const std::string& line)
    {
        std::lock_guard<std::mutex> locker(lock_);
        if (FILE* f = std::fopen(path_.c_str(), "a")) {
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

    const std::string path_;
    std::atomic<long long> droppedBefore_{0}, droppedAfter_{0}, shown_{0}, painted_{0}, direct_{0};
    std::atomic<bool> asked_{false};
    std::atomic<long long> size_{0};  // width << 32 | height of the last picture painted
    std::mutex lock_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("LUMBO_FRAME_STATS")) {
        // Static, so that the summary is written however the close ends: main returning or exit().
        static FrameCounts counts(path);
        SetFrameObserver(&counts);
    }
    return PlayerMain(argc, argv);
}
