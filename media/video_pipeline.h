// VideoPipeline — the video path of one item: H.264 decoder and the video filter graph.
//   painter surface (`vgpu` off): "vin" → "vscale" → "vformat" (rgb32) → "vout", one slice
//                                 thread per core, at most 4. "vscale" is the zimg resizer
//                                 ("zscale") where libavfilter has it: the same filter family
//                                 (point, bilinear, bicubic) at about a third of libswscale's
//                                 cost, converting to planar RGB ("vplanar", gbrp) that
//                                 libswscale only packs. Without zimg it is libswscale's "scale".
//                                 Pictures shown far smaller than decoded reach "vin" with their
//                                 luma halved (HalvesLuma), which saves zimg most of its work.
//   OpenGL surface (`vgpu` on):   "vin" → "vout", 1 thread, frames keep the decoder's format
//
// Thread: the Decoder thread only. The argument helpers and the drop rule are pure.
// Failure: Setup returns the error triple of the first failing step (610–632, 716);
// FilterAndQueue returns 713 (detail 1) when the graph refuses a frame; send/receive failures
// drop the packet silently.
#pragma once

#include <QString>
#include <QThread>

#include <deque>

#include "media/audio_clock.h"
#include "media/ff_ptr.h"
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
// than a shown pixel and the scaler's filter averages them away (PSNR of the shown pictures
// moves by under 0.01 dB), while the filter is about a tenth of the decoding. Only B-pictures,
// so no error builds up along the chain of reference pictures.
int LoopFilterSkip(int codedWidth, int codedHeight, const PictureSize& shown);
// Whether the painter graph gets the picture with its luma halved (HalveLuma) instead of the
// decoder's picture: when it is shown at 0.4 of its coded size or less each way, is 8-bit 4:2:0
// (yuv420p, yuvj420p) of even width and height, and its chroma sits at the left of or centred
// between two luma columns (AVChromaLocation left, centre or unspecified, which zimg reads as
// left). At such reductions the 2 × 2 average is finer than a shown pixel and zimg's filter,
// now over half the rows and columns, still shapes the picture. On sharp-edged test pictures
// the result is 41–48 dB from the direct scale (1080p at 546 × 308: 48 dB) and as close to an
// exact (Lanczos) scale as the direct one, within 1.3 dB either way. Luma is most of zimg's work
// (it resizes each plane; the chroma planes are a quarter of the size each). At exactly half
// size the average alone would be a coarser filter than zimg's, hence the 0.4.
bool HalvesLuma(int codedWidth, int codedHeight, int pixelFormat, int chromaLocation, const PictureSize& shown);

// "w=…:h=…:filter=…:matrixin=…:rangein=…" for "zscale", with the size from FitPicture and the
// stream's colour matrix and range (AVColorSpace, AVColorRange; unknown ones as libswscale
// takes them: BT.601, limited).
QString ZScaleArgs(const PictureSize& size, int vquality, int colorSpace, int colorRange);

// Packs one row of planar RGB (libavutil's gbrp plane order: g, b, r) into width 32-bit pixels
// of AV_PIX_FMT_RGB32 (b, g, r, 255 in memory): what libswscale's gbrp → rgb32 gives, byte for
// byte, about ten times faster (16 pixels per step with SSE2).
void PackRgb32Row(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint8_t* out, int width);

// One row of a halved luma plane: out[x] is the rounded mean of the 2 × 2 block at column 2x of
// the two source rows (outWidth pixels; the rows hold 2 × outWidth).
void HalveLumaRow(const uint8_t* row0, const uint8_t* row1, uint8_t* out, int outWidth);
// One chroma row of a 4:2:0 picture with left-sited chroma, resampled at the centres of the
// halved luma columns (a quarter of the way to the next sample): out[x] = (3 in[x] + in[x + 1]
// + 2) / 4, the last sample repeated past the end.
void ShiftChromaRow(const uint8_t* in, uint8_t* out, int width);

// Slice threads of the painter graph on a machine with the given cores: one core is left to the
// decoding (which runs between the frames the graph scales), the interface and the display
// server, so one less than the cores, at least 1 and at most 4. More slices than that only cost
// more: on two cores, two slices took 5–15 % more processor time for the same pictures than
// one. The default is this machine's count.
int PainterSliceThreads(int cores = QThread::idealThreadCount());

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

class VideoPipeline {
public:
    // width/height: the surface size (0 keeps the picture size); gpu: the `vgpu` setting.
    ErrorTriple Setup(const ContainerStream& stream, bool gpu, int width, int height, int vquality);

    // Sends packet and receives one frame into frame; false when either failed. The frame's
    // pts is the time of the oldest packet not yet matched with a picture, evened out to the
    // stream's frame rate (µs, rising, within half a picture per picture of that rate);
    // pkt_duration is one frame at that rate.
    bool Decode(const AVPacket* packet, AVFrame* frame);
    // Feeds frame to the graph; the frame it delivers (if any) is stored in *out (replacing
    // what it held; null when none). 713 (detail 1) when the graph refuses the frame.
    ErrorTriple Filter(AVFrame* frame, ff::Frame* out);
    // Filter into the play queue.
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
    // The graph was built for pictures with their luma halved (HalvesLuma).
    bool halvesLuma() const { return halve_; }

private:
    ff::Graph graph_;
    ff::Codec codec_;
    std::deque<int64_t> times_;  // times of packets sent, not yet given to a picture
    double intervalUs_ = 0;      // one frame at the stream's rate; 0 when unknown
    double nextUs_ = -1;         // when the next picture falls at that rate; -1 after a flush
    AVFilterContext* in_ = nullptr;   // owned by graph_
    AVFilterContext* out_ = nullptr;  // owned by graph_
    AVRational timeBase_{1, 1000000};
    bool gpu_ = false;
    bool zimg_ = false;  // "vscale" is "zscale"
    int vquality_ = 1;
    PictureSize scaledSize_;  // the size "vscale" was built for
    ff::SizedPool rgbPool_;   // buffers of the rgb32 pictures packed from zimg's planar output
    bool halve_ = false;      // the graph takes HalveLuma's pictures (HalvesLuma held when built)
    int halveFormat_ = -1;    // the decoder's pixel format the graph was built for
    ff::SizedPool halfPool_;  // buffers of the halved pictures

    // The graph's planar picture packed into an rgb32 frame of rgbPool_ (null when out of memory).
    ff::Frame PackRgb32(const AVFrame* planar);
    // The decoder's 4:2:0 picture as 4:4:4 at half its size: luma averaged over 2 × 2 blocks,
    // chroma kept at its full resolution and put on the halved luma's sites (null when out of
    // memory). Planes 64-byte aligned, as zimg wants them (else it copies the picture again).
    ff::Frame HalveLuma(const AVFrame* picture);

    // (Re)builds the filter graph for the surface size; the decoder must be open.
    ErrorTriple BuildGraph(int width, int height);
};
