// Decoded frames made up for view tests.
#pragma once

#include "media/video_frame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstdint>

namespace viewtest {

// A w × h picture of one colour (0xAARRGGBB) in 32-bit RGB, as the painter graph hands them out.
inline VideoFrame SolidRgb(int w, int h, uint32_t colour)
{
    AVFrame* f = av_frame_alloc();
    f->format = AV_PIX_FMT_RGB32;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f, 32);
    for (int row = 0; row < h; ++row)
        std::fill_n(reinterpret_cast<uint32_t*>(f->data[0] + row * f->linesize[0]), w, colour);
    return AdoptVideoFrame(f);
}

}  // namespace viewtest
