// AudioClock — the playback position in media time, read from what the sound device consumed.
//
// The Player writes audio to the device as one byte stream. Every audio frame it queues for the
// device is recorded as a mark: where it starts in that stream, how many bytes it has, the media
// time it starts at and how much media time it covers (at speed 2 a second of sound covers two
// seconds of media). The device's consumption (bytes written minus bytes it still buffers) then
// maps to media time.
//
// That measure moves in the device's transfer steps (PulseAudio: 60 ms at a time), so the clock
// runs on the steady clock and is pulled an eighth of the way towards each new step; between
// steps the measure is stale and is not used. A difference beyond kSnapUs is taken at once. It
// never runs past the bytes written, except once the device has played everything it was
// given: then it runs on at the last frame's pace, so pictures after the last sound (end of
// media, a starved decoder) still come, and new sound takes it back to what is heard.
//
// Single thread (the Player's); no locking. Byte offsets count from the device's start.
// Media times in microseconds; kNoClock before any mark exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

constexpr int64_t kNoClock = INT64_MIN;

class AudioClock {
public:
    using Time = std::chrono::steady_clock::time_point;
    // Measures further than this from the running clock are taken as they are (µs of sound).
    static constexpr int64_t kSnapUs = 200000;

    // byteRate: bytes the device consumes per second at its format (> 0).
    explicit AudioClock(int64_t byteRate);

    // Forgets every mark (a seek): until sound appended afterwards plays, the clock holds at
    // that sound's start.
    void Reset();
    // An audio frame of bytes bytes, starting at stream offset, covering media time
    // [mediaUs, mediaUs + durationUs). Offsets must not go backwards except after Reset.
    void Append(int64_t offset, int64_t bytes, int64_t mediaUs, int64_t durationUs);
    // The device has consumed `consumed` bytes of the `written` it was given, at `now`.
    void Observe(int64_t consumed, int64_t written, Time now);
    // Media time heard at now; kNoClock while there is no mark or no measure yet.
    int64_t MediaAt(Time now) const;
    // Whether the clock stands at the end of the sound written (it moves again only when the
    // device takes more).
    bool AtEnd(Time now) const;
    // Media microseconds per microsecond of sound at the newest mark (the speed); 1 without one.
    double Pace() const;

private:
    struct Mark {
        int64_t offset, bytes, mediaUs, durationUs;
    };
    int64_t MediaAtOffset(double offset) const;
    double RunningOffset(Time now) const;

    int64_t byteRate_;
    std::deque<Mark> marks_;
    bool measured_ = false;
    double anchor_ = 0;   // stream offset the clock stood at, at anchorTime_
    Time anchorTime_{};
    int64_t written_ = 0;
    int64_t consumed_ = -1;  // the last measure
    bool drained_ = false;  // the device played all it was given at the last measure
};
