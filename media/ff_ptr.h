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

// Reusable buffers of one size: a request for another size starts a new pool (the old one goes
// once its last buffer has come back).
class SizedPool {
public:
    // A buffer of bytes bytes; null when out of memory.
    AVBufferRef* Get(int bytes)
    {
        if (!pool_ || bytes_ != bytes) {
            pool_.reset(av_buffer_pool_init(size_t(bytes), nullptr));
            bytes_ = pool_ ? bytes : 0;
        }
        return pool_ ? av_buffer_pool_get(pool_.get()) : nullptr;
    }
    void reset()
    {
        pool_.reset();
        bytes_ = 0;
    }

private:
    BufferPool pool_;
    int bytes_ = 0;
};

}  // namespace ff
