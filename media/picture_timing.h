// Picture timing — when a decoded picture is shown and whether it is worth showing: the times
// given to pictures as they leave the decoder, and the rules that drop late ones against the
// playback (sound) clock.
//
// Thread: PictureTimes belongs to the Decoder thread; the rules are pure.
#pragma once

#include <cstdint>
#include <deque>

#include "media/audio_clock.h"

struct AVFrame;

// How long a picture stays up when its frame carries no duration (µs).
constexpr int64_t kDefaultFrameUs = 40000;

// Whether a picture is late on the playback clock: more than one picture behind, i.e. the
// picture after its successor is due (pts + 2 × durationUs <= clockUs). Never late while there
// is no clock (kNoClock: before the first sound after an open or a seek). All times in media
// microseconds.
bool VideoFrameLate(int64_t pts, int64_t durationUs, int64_t clockUs);

// The frame-dropping rule, decided before a frame is scaled. n: frames decoded before this one
// since the open or the last seek; speed: playback speed; late: VideoFrameLate; flushing: the
// Player waits for the first picture after a seek. The first frame and every frame while
// flushing are kept; otherwise a frame is dropped when fmod(n + 1, speed) >= 1 or when it is late.
bool KeepVideoFrame(double n, double speed, bool late, bool flushing);

// The times of one stream's pictures. A picture's pts is the time of the oldest packet not yet
// matched with a picture, evened out to the stream's frame rate (µs, rising, within half a
// picture per picture of that rate); its pkt_duration is one frame at that rate.
class PictureTimes {
public:
    // intervalUs: one frame at the stream's rate; 0 when unknown (times then stay the file's).
    void Start(double intervalUs);
    // A packet with this time went to the decoder.
    void Sent(int64_t pts);
    // The decoder gave out frame; heldBack: the pictures it may still hold (has_b_frames).
    void Stamp(AVFrame* frame, int heldBack);
    // The decoder was flushed (a seek): no packet is pending and the rate starts over.
    void Flush();

private:
    std::deque<int64_t> times_;  // times of packets sent, not yet given to a picture
    double intervalUs_ = 0;      // one frame at the stream's rate; 0 when unknown
    double nextUs_ = -1;         // when the next picture falls at that rate; -1 after a flush
};
