// AudioClock — media time from the sound device's consumption.
#include "media/audio_clock.h"

#include <cmath>

// Turns the device's consumed-byte counts into media time. Observe keeps an anchor, a stream
// offset with the moment it held, RunningOffset extrapolates from it at the byte rate, and
// MediaAtOffset looks the result up in the marks that Append queued. Until the first Observe and
// the first mark, MediaAt yields kNoClock.
AudioClock::AudioClock(int64_t byteRate) : byteRate_(byteRate > 0 ? byteRate : 1) {}

void AudioClock::Reset()
{
    // Only the marks go; anchor and measure stay, because the device's byte stream runs on through
    // a seek.
    marks_.clear();
}

void AudioClock::Append(int64_t offset, int64_t bytes, int64_t mediaUs, int64_t durationUs)
{
    // MediaAtOffset and Pace divide by a mark's byte count, so empty frames must never be stored.
    if (bytes <= 0)
        return;
    marks_.push_back({offset, bytes, mediaUs, durationUs});
}

double AudioClock::RunningOffset(Time now) const
{
    const double seconds = std::chrono::duration<double>(now - anchorTime_).count();
    const double running = anchor_ + seconds * double(byteRate_);
    return drained_ || running < double(written_) ? running : double(written_);
}

void AudioClock::Observe(int64_t consumed, int64_t written, Time now)
{
    if (consumed > written)
        consumed = written;
    const bool drained = consumed >= written;
    if (measured_ && consumed == consumed_ && !drained && !drained_) {
        written_ = written;  // no new step: the measure says nothing about now
        return;
    }
    consumed_ = consumed;
    if (!measured_) {
        measured_ = true;
        anchor_ = double(consumed);
    } else {
        const double running = RunningOffset(now);
        const double error = double(consumed) - running;
        // The limit in bytes: at 192000 bytes per second, 200000 µs make 38400 bytes.
        const double snap = double(kSnapUs) * double(byteRate_) / 1e6;
        // While drained the clock runs ahead of the measure on purpose; new sound takes it back
        // to what is heard.
        if (drained_)
            anchor_ = consumed >= written ? running : double(consumed);
        else if (std::fabs(error) > snap)
            anchor_ = double(consumed);
        else
            anchor_ = running + error / 8;
    }
    anchorTime_ = now;
    written_ = written;
    drained_ = drained;
    // The newest mark stays even when played out, since MediaAtOffset extrapolates from it.
    while (marks_.size() > 1 && double(marks_.front().offset + marks_.front().bytes) <= anchor_)
        marks_.pop_front();
}

int64_t AudioClock::MediaAtOffset(double offset) const
{
    if (marks_.empty())
        return kNoClock;
    if (offset <= double(marks_.front().offset))
        return marks_.front().mediaUs;
    for (const Mark& m : marks_) {
        if (offset < double(m.offset + m.bytes))
            return m.mediaUs + int64_t((offset - double(m.offset)) * double(m.durationUs) / double(m.bytes));
    }
    const Mark& last = marks_.back();
    return last.mediaUs + int64_t((offset - double(last.offset)) * double(last.durationUs) / double(last.bytes));
}

bool AudioClock::AtEnd(Time now) const
{
    // A drained clock runs past written_ freely, so it does not count as standing at the end.
    return measured_ && !drained_ && RunningOffset(now) >= double(written_);
}

int64_t AudioClock::MediaAt(Time now) const
{
    return measured_ ? MediaAtOffset(RunningOffset(now)) : kNoClock;
}

double AudioClock::Pace() const
{
    if (marks_.empty())
        return 1.0;
    const Mark& m = marks_.back();
    // At 192000 bytes per second, 3840 bytes covering 40000 µs give 2.
    return double(m.durationUs) * double(byteRate_) / (double(m.bytes) * 1e6);
}
