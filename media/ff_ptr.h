// RAII owners for FFmpeg objects used by the media engine. Each owner frees its object with the
// matching FFmpeg function when it goes out of scope, so every exit path of an item's run
// (normal end, failure, stop) releases everything.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include <memory>

namespace ff {

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// A pool is freed once the last buffer taken from it has come back.
struct BufferPoolFree {
    void operator()(AVBufferPool* p) const { av_buffer_pool_uninit(&p); }
};
struct GraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
// An input opened with avformat_open_input is closed; one only allocated is freed.
struct FormatFree {
    void operator()(AVFormatContext* f) const
    {
        if (f->iformat)
            avformat_close_input(&f);
        else
            avformat_free_context(f);
    }
};
// Frees the read context and whatever buffer it holds at that moment (FFmpeg may have
// replaced the one we allocated).
struct IoFree {
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Graph = std::unique_ptr<AVFilterGraph, GraphFree>;
using BufferPool = std::unique_ptr<AVBufferPool, BufferPoolFree>;
using Format = std::unique_ptr<AVFormatContext, FormatFree>;
using Io = std::unique_ptr<AVIOContext, IoFree>;

}  // namespace ff
