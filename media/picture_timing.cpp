// Picture timing — picture times at the stream's rate and the late-picture rules.
#include "media/picture_timing.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>

bool KeepVideoFrame(double n, double speed, bool late, bool flushing)
{
    if (n == 0 || flushing)
        return true;
    if (std::fmod(n + 1, speed) >= 1.0)
        return false;
    return !late;
}

bool VideoFrameLate(int64_t pts, int64_t durationUs, int64_t clockUs)
{
    if (clockUs == kNoClock || pts == AV_NOPTS_VALUE)
        return false;
    const int64_t shownFor = durationUs > 0 ? durationUs : kDefaultFrameUs;
    // A picture one behind is still worth showing: the Player catches up over the next ones.
    return pts + 2 * shownFor <= clockUs;
}

void PictureTimes::Start(double intervalUs)
{
    times_.clear();
    intervalUs_ = intervalUs;
    nextUs_ = -1;
}

void PictureTimes::Sent(int64_t pts)
{
    // Packet times are the sound time at the packet's place in the file, in decode order. The
    // decoder hands pictures out in presentation order, each with the time of the packet it
    // came from; giving them the packet times in file order instead keeps them rising when the
    // stream reorders pictures (B-frames).
    times_.push_back(pts);
}

void PictureTimes::Stamp(AVFrame* frame, int heldBack)
{
    frame->pts = times_.front();
    times_.pop_front();
    // What is left are the pictures the decoder holds back; more means packets that gave no
    // picture (damaged ones), whose times must not shift the later pictures'.
    while (times_.size() > size_t(std::max(heldBack, 0)))
        times_.pop_front();
    // The packet times sit on the sound packets' grid (21 ms for AAC at 48 kHz), so pictures
    // of a steady stream would come 21 and 43 ms apart, several sometimes at one time. They go
    // at the stream's own rate instead, pulled an eighth of the way towards the file's times
    // (so they stay rising, between half and one and a half pictures apart); a jump of more
    // than four pictures (a gap in the stream) is taken as it is.
    if (intervalUs_ > 0) {
        const double fileUs = double(frame->pts);
        double us = fileUs;
        if (nextUs_ >= 0) {
            const double error = fileUs - nextUs_;
            if (error <= 4 * intervalUs_)
                us = nextUs_ + std::max(error, -4 * intervalUs_) / 8;
        }
        frame->pts = int64_t(std::llround(us));
        nextUs_ = us + intervalUs_;
        frame->pkt_duration = int64_t(std::llround(intervalUs_));
    }
}

void PictureTimes::Flush()
{
    times_.clear();
    nextUs_ = -1;
}
