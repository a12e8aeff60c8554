// VideoFrame — shared owner of a decoded AVFrame.
#include "media/video_frame.h"

extern "C" {
#include <libavutil/frame.h>
}

// Ties an FFmpeg frame's lifetime to a shared pointer and makes that pointer type usable in queued
// signals.
VideoFrame AdoptVideoFrame(AVFrame* frame)
{
    if (!frame)
        return {};
    return VideoFrame(frame, [](AVFrame* f) { av_frame_free(&f); });
}

void RegisterVideoFrameType()
{
    static const int id = qRegisterMetaType<VideoFrame>("VideoFrame");
    (void)id;
}
