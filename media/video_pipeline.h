// VideoPipeline — the video path of one item: H.264 decoder and the video filter graph (picture
// sizes, scaling). Picture times and the late-picture rules are in picture_timing.h, the SIMD
// row loops in row_kernels.h; docs/performance.md has the measurements behind the choices.
//   painter surface (`vgpu` off): "vin" → "vscale" → "vformat" (rgb32) → "vout", one slice
//                                 thread per core, at most 4. "vscale" is the zimg resizer
//                                 ("zscale") where libavfilter has it: the same filter family
//                                 (point, bilinear, bicubic) at a fraction of libswscale's
//                                 cost. 8-bit 4:2:0 pictures leave it as YUV of the shown size,
//                                 which our own loops convert into rgb32 (ZimgYuvOutput); others
//                                 as planar RGB (gbrp), which they pack. Without zimg it is
//                                 libswscale's "scale", which converts to rgb32 itself. Pictures
//                                 shown far smaller than decoded reach "vin" with their luma
//                                 halved (ShouldHalveLuma), which saves zimg most of its work.
//                                 A picture that names other colours than the graph was built
//                                 for rebuilds it with them.
//   OpenGL surface (`vgpu` on):   "vin" → "vout", 1 thread, frames keep the decoder's format
//
// Thread: the Decoder thread only. The argument helpers and the drop rule are pure.
// Failure: Setup returns the error triple of the first failing step (610–632, 716);
// FilterAndQueue returns 713 (detail 1) when the graph refuses a frame; send/receive failures
// drop the packet silently.
#pragma once

#include <QString>
#include <QThread>

#include <vector>

#include "media/ff_ptr.h"
#include "media/picture_timing.h"
#include "media/row_kernels.h"
#include "store/error.h"

struct ContainerStream;
class Player;

// `vquality` 3 → "neighbor", 2 → "bilinear", anything else → "bicubic".
QString ScaleFlags(int vquality);
// "width=…:height=…:pix_fmt=…:sar=…/…:time_base=…/…"
QString VideoInArgs(int width, int height, int pixelFormat, AVRational sar, AVRational timeBase);
// "w=…:h=…:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=…": the picture
// fits the surface, keeps its aspect ratio and has an even width and height.
QString ScaleArgs(int width, int height, int vquality);
// zimg's name of the `vquality` method: "point", "bilinear" or "bicubic".
QString ZScaleFilter(int vquality);
// The picture size on a surface as libswscale's force_original_aspect_ratio=decrease with
// force_divisible_by=2 computes it: the largest size within the surface with the picture's
// aspect ratio (each side rounded to the nearest pixel), made even by rounding down, at least
// 2 × 2. A surface side of 0 keeps the picture's.
struct PictureSize {
    int width = 0, height = 0;
    bool operator==(const PictureSize& o) const { return width == o.width && height == o.height; }
};
PictureSize FitPicture(int pictureWidth, int pictureHeight, int surfaceWidth, int surfaceHeight);
// Which pictures the H.264 decoder may leave unsmoothed (AVDiscard for skip_loop_filter) when a
// picture of the coded size is shown at the given size: B-pictures when it is shown at half the
// size or less each way, none otherwise. The block edges the loop filter smooths are then finer
// than a shown pixel and the scaler's filter averages them away, while the filter is a
// noticeable part of the decoding. Only B-pictures, so no error builds up along the chain of
// reference pictures.
int LoopFilterSkip(int codedWidth, int codedHeight, const PictureSize& shown);
// Whether the painter graph gets the picture with its luma halved (MakeHalvedLumaPicture) instead
// of the decoder's picture: when it is shown at 0.4 of its coded size or less each way, is 8-bit
// 4:2:0 (yuv420p, yuvj420p) of even width and height, and its chroma sits at the left of or
// centred between two luma columns (AVChromaLocation left, centre or unspecified, which zimg
// reads as left). At such reductions the 2 × 2 average is finer than a shown pixel and zimg's
// filter, now over half the rows and columns, still shapes the picture, while luma is most of
// zimg's work (it resizes each plane; the chroma planes are a quarter of the size each). At
// exactly half size the average alone would be a coarser filter than zimg's, hence the 0.4.
bool ShouldHalveLuma(int codedWidth, int codedHeight, int pixelFormat, int chromaLocation, const PictureSize& shown);

// The YUV format (AVPixelFormat) the painter graph has zimg leave a picture in, at the shown
// size, for Filter to convert into rgb32 itself (YuvToRgb32Row); AV_PIX_FMT_NONE (-1) when zimg
// converts it to planar RGB. For 8-bit 4:2:0 pictures (yuv420p, yuvj420p) with a plain matrix
// (YuvToRgbFactors): zimg's conversion to RGB works in floating point on every shown pixel, ours
// in fixed point, for the same pixels to a unit.
//   - Shown at their coded size or larger each way: 4:2:0 (AV_PIX_FMT_YUV420P) with the chroma
//     sited "left", brought to every pixel by UpsampleChromaRow. Chroma at half the shown size
//     still holds all of the coded chroma's detail, and zimg resizes a quarter of the chroma it
//     would resize to RGB. Only the chroma's interpolation differs from zimg's own picture.
//   - Reduced either way (the halved luma included): 4:4:4 (AV_PIX_FMT_YUV444P), the chroma
//     resized as for RGB; chroma at half the shown size would lose the finest colour (coloured
//     text on slides).
// docs/performance.md has the measurements.
int ZimgYuvOutput(int codedWidth, int codedHeight, int pixelFormat, int colorSpace, const PictureSize& shown);

// "w=…:h=…:filter=…:matrixin=…:rangein=…" for "zscale", with the size from FitPicture and the
// stream's colour matrix and range (AVColorSpace, AVColorRange; unknown ones as libswscale
// takes them: BT.601, limited); keepYuv adds ":matrix=…:range=…:chromal=left", the same two and
// chroma sited as UpsampleChromaRow reads it, so that zimg only resizes.
QString ZScaleArgs(const PictureSize& size, int vquality, int colorSpace, int colorRange, bool keepYuv = false);

// Slice threads of the painter graph on a machine with the given cores: one core is left to the
// decoding (which runs between the frames the graph scales), the interface and the display
// server, so one less than the cores, at least 1 and at most 4; more slices only cost more
// processor time for the same pictures. The default is this machine's count.
int PainterSliceThreads(int cores = QThread::idealThreadCount());

class VideoPipeline {
public:
    // width/height: the surface size (0 keeps the picture size); gpu: the `vgpu` setting.
    ErrorTriple Setup(const ContainerStream& stream, bool gpu, int width, int height, int vquality);

    // Sends packet and receives one frame into frame; false when either failed. The frame's
    // times are PictureTimes'.
    bool Decode(const AVPacket* packet, AVFrame* frame);
    // Feeds frame to the graph; the frame it delivers (if any) is stored in *out (replacing
    // what it held; null when none). 713 (detail 1) when the graph refuses the frame.
    ErrorTriple Filter(AVFrame* frame, ff::Frame* out);
    // Filter into the play queue, once it has room (Player::WaitForRoom).
    ErrorTriple FilterAndQueue(AVFrame* frame, Player& player);

    // Sends "w" then "h" to "vscale" (the fitted size when it is the zimg resizer): 0, or
    // 702 / 703 with the FFmpeg error.
    ErrorTriple SendSize(int width, int height);

    void FlushDecoder();
    void Reset();

    bool isOpen() const { return bool(codec_); }
    bool gpu() const { return gpu_; }
    AVRational timeBase() const { return timeBase_; }
    int pictureWidth() const { return codec_ ? codec_->width : 0; }
    int pictureHeight() const { return codec_ ? codec_->height : 0; }
    // The graph was built for pictures with their luma halved (ShouldHalveLuma held).
    bool takesHalvedLuma() const { return halve_; }
    // The YUV format the graph delivers for Filter to convert (ZimgYuvOutput when built; -1:
    // none).
    int yuvOutput() const { return yuvOutput_; }
    // The colour matrix and range (AVColorSpace, AVColorRange) the graph reads pictures with.
    int colorSpace() const { return colorSpace_; }
    int colorRange() const { return colorRange_; }

private:
    ff::Graph graph_;
    ff::Codec codec_;
    PictureTimes times_;
    AVFilterContext* in_ = nullptr;   // owned by graph_
    AVFilterContext* out_ = nullptr;  // owned by graph_
    AVRational timeBase_{1, 1000000};
    bool gpu_ = false;
    bool zimg_ = false;  // "vscale" is "zscale"
    int vquality_ = 1;
    PictureSize scaledSize_;  // the size "vscale" was built for
    ff::SizedPool rgbPool_;   // buffers of the rgb32 pictures packed from zimg's planar output
    bool halve_ = false;      // the graph takes halved pictures (ShouldHalveLuma held when built)
    int halveFormat_ = -1;    // the decoder's pixel format the graph was built for
    ff::SizedPool halfPool_;  // buffers of the halved pictures
    int yuvOutput_ = -1;      // the YUV format the graph delivers (ZimgYuvOutput when built)
    YuvToRgb yuvToRgb_;       // its matrix and range
    std::vector<uint8_t> uRow_, vRow_;  // one row of chroma at every luma site
    // The colours the graph was built for: the stream's, until a picture names others (a packed
    // lesson's stream carries none; the pictures carry their own).
    int colorSpace_ = 2, colorRange_ = 0;  // AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED
    int surfaceWidth_ = 0, surfaceHeight_ = 0;  // the surface the graph was built for

    // The graph's picture (gbrp packed, or 4:2:0 YUV converted with yuvToRgb_) as an rgb32
    // frame of rgbPool_ (null when out of memory).
    ff::Frame Rgb32Picture(const AVFrame* planar);
    // The decoder's 4:2:0 picture as 4:4:4 at half its size: luma averaged over 2 × 2 blocks,
    // chroma kept at its full resolution and put on the halved luma's sites (null when out of
    // memory). Planes 64-byte aligned, as zimg wants them (else it copies the picture again).
    ff::Frame MakeHalvedLumaPicture(const AVFrame* picture);

    // (Re)builds the filter graph for the surface size; the decoder must be open.
    ErrorTriple BuildGraph(int width, int height);
};
