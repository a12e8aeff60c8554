// VideoFrame — the hand-over of a decoded picture from the engine to a video surface.
//
// A VideoFrame is a shared owner of one FFmpeg AVFrame; the frame (and its picture buffers) is
// released with av_frame_free when the last copy goes away, on whichever thread that happens.
// So a receiver never frees it by hand: it keeps the VideoFrame as long as it shows the picture
// and drops (or overwrites) it afterwards. A frame still sitting in a queued signal when its
// receiver is gone is released by Qt destroying the queued event.
//
// Picture layout as it arrives from `Decoder::Paint`:
//   - painter path (`vgpu` off): AV_PIX_FMT_RGB32 (bytes B, G, R, A on little-endian machines,
//     i.e. QImage::Format_RGB32), width/height already fitted to the surface size, data[0] with
//     stride linesize[0] (padded; not width * 4);
//   - OpenGL path (`vgpu` on): the decoder's own format (normally AV_PIX_FMT_YUV420P), the
//     stream's width/height, three planes data[0..2] with linesize[0..2].
// The picture is read-only for receivers: several copies may point at the same buffers.
#pragma once

#include <QMetaType>

#include <memory>

extern "C" {
struct AVFrame;
}

using VideoFrame = std::shared_ptr<AVFrame>;

// Takes ownership of frame (may be null: returns an empty VideoFrame).
VideoFrame AdoptVideoFrame(AVFrame* frame);

// Registers VideoFrame for queued connections; the Decoder calls it, call it yourself when you
// emit or receive VideoFrame through queued connections without a Decoder.
void RegisterVideoFrameType();

Q_DECLARE_METATYPE(VideoFrame)
