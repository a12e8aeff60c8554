// VideoPipeline — H.264 decoder and video filter graph: sizes, scaling, the halved luma.
#include "media/video_pipeline.h"

#include "media/container.h"
#include "media/player.h"
#include "media/row_kernels.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/mathematics.h>
}

#include <QThread>

#include <algorithm>
#include <cstring>

// Turns compressed packets into pictures ready to display. Setup opens the decoder and calls
// BuildGraph; after that a packet goes through Decode, and the frame through Filter, which may
// halve its luma, runs the graph and converts planar results to rgb32. BuildGraph makes its
// choices (fitted size, halving, output format) from the open decoder, the surface size and the
// current colours, and Filter and SendSize call it again when colours or size change. The free
// functions at the top hold the rules for those choices and depend on their arguments alone.
QString ScaleFlags(int vquality)
{
    if (vquality == 3)
        return QStringLiteral("neighbor");
    if (vquality == 2)
        return QStringLiteral("bilinear");
    return QStringLiteral("bicubic");
}

// The time base must be the one the frames' times are counted in, since the buffer source takes it
// from here and not from the frames.
QString VideoInArgs(int width, int height, int pixelFormat, AVRational sar, AVRational timeBase)
{
    return QStringLiteral("width=%1:height=%2:pix_fmt=%3:sar=%4/%5:time_base=%6/%7")
        .arg(width)
        .arg(height)
        .arg(pixelFormat)
        .arg(sar.num)
        .arg(sar.den)
        .arg(timeBase.num)
        .arg(timeBase.den);
}

QString ScaleArgs(int width, int height, int vquality)
{
    // Even sizes: libswscale takes a much slower path for an odd output width.
    return QStringLiteral("w=%1:h=%2:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=%3")
        .arg(width)
        .arg(height)
        .arg(ScaleFlags(vquality));
}

QString ZScaleFilter(int vquality)
{
    // zimg names bilinear and bicubic as libswscale does; only nearest differs.
    return vquality == 3 ? QStringLiteral("point") : ScaleFlags(vquality);
}

// A 1920 × 1080 picture on a 1000 × 1000 surface gives fitW 1778 and fitH 563; the smaller of each
// pair is 1000 and 563, and rounding down to even makes it 1000 × 562. An empty picture gives 0 ×
// 0, which the callers' rules read as "not shown".
PictureSize FitPicture(int pictureWidth, int pictureHeight, int surfaceWidth, int surfaceHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // A side of 0 takes the picture's own length, so the other side alone limits the size: 1920 ×
    // 1080 with a surface of 0 × 540 becomes 960 × 540.
    int w = surfaceWidth > 0 ? surfaceWidth : pictureWidth;
    int h = surfaceHeight > 0 ? surfaceHeight : pictureHeight;
    const int fitW = int(av_rescale(h, pictureWidth, pictureHeight));
    const int fitH = int(av_rescale(w, pictureHeight, pictureWidth));
    // Dividing by 2 and multiplying again drops the odd pixel; the outer maximum keeps a very thin
    // picture from shrinking to 0.
    w = std::max(std::min(fitW, w) / 2 * 2, 2);
    h = std::max(std::min(fitH, h) / 2 * 2, 2);
    return {w, h};
}

int LoopFilterSkip(int codedWidth, int codedHeight, const PictureSize& shown)
{
    // Both sides must pass: 1920 × 1080 shown at 960 × 540 just qualifies, at 962 × 540 it does
    // not.
    const bool halved = shown.width > 0 && shown.height > 0 && shown.width * 2 <= codedWidth
        && shown.height * 2 <= codedHeight;
    return halved ? AVDISCARD_BIDIR : AVDISCARD_DEFAULT;
}

bool ShouldHalveLuma(int codedWidth, int codedHeight, int pixelFormat, int chromaLocation, const PictureSize& shown)
{
    if (pixelFormat != AV_PIX_FMT_YUV420P && pixelFormat != AV_PIX_FMT_YUVJ420P)
        return false;
    // The other chroma sites lie on a luma row instead of between two, which the halving in
    // MakeHalvedLumaPicture does not correct for.
    if (chromaLocation != AVCHROMA_LOC_UNSPECIFIED && chromaLocation != AVCHROMA_LOC_LEFT
        && chromaLocation != AVCHROMA_LOC_CENTER)
        return false;
    if (codedWidth < 2 || codedHeight < 2 || codedWidth % 2 || codedHeight % 2)
        return false;
    // The 0.4 limit in whole numbers, as shown / coded ≤ 2 / 5: for 1920 × 1080 that is up to 768
    // × 432 (768 · 5 = 1920 · 2). The 64-bit products cannot overflow.
    return shown.width > 0 && shown.height > 0 && int64_t(shown.width) * 5 <= int64_t(codedWidth) * 2
        && int64_t(shown.height) * 5 <= int64_t(codedHeight) * 2;
}

int ZimgYuvOutput(int codedWidth, int codedHeight, int pixelFormat, int colorSpace, const PictureSize& shown)
{
    // Needed as a place to write to; the call is made for its result alone, whether the matrix is
    // a plain one.
    YuvToRgb unused;
    if ((pixelFormat != AV_PIX_FMT_YUV420P && pixelFormat != AV_PIX_FMT_YUVJ420P)
        || !YuvToRgbFactors(colorSpace, AVCOL_RANGE_UNSPECIFIED, &unused))
        return AV_PIX_FMT_NONE;
    // One reduced side is enough for 4:4:4: a 1280 × 720 picture shown at 1280 × 600 takes it,
    // while at 1280 × 720 it stays 4:2:0.
    return shown.width >= codedWidth && shown.height >= codedHeight ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
}

QString ZScaleArgs(const PictureSize& size, int vquality, int colorSpace, int colorRange, bool keepYuv)
{
    // libswscale reads YUV of unknown colours as BT.601 with limited range; so does this.
    QString matrix = QStringLiteral("470bg");
    switch (colorSpace) {
    case AVCOL_SPC_BT709: matrix = QStringLiteral("709"); break;
    case AVCOL_SPC_FCC: matrix = QStringLiteral("fcc"); break;
    case AVCOL_SPC_SMPTE170M: matrix = QStringLiteral("170m"); break;
    case AVCOL_SPC_SMPTE240M: matrix = QStringLiteral("240m"); break;
    case AVCOL_SPC_BT2020_NCL: matrix = QStringLiteral("2020_ncl"); break;
    case AVCOL_SPC_BT2020_CL: matrix = QStringLiteral("2020_cl"); break;
    default: break;
    }
    // Anything but AVCOL_RANGE_JPEG counts as limited, the unspecified range included.
    const QString range = colorRange == AVCOL_RANGE_JPEG ? QStringLiteral("full") : QStringLiteral("limited");
    const QString args = QStringLiteral("w=%1:h=%2:filter=%3:matrixin=%4:rangein=%5")
                             .arg(size.width)
                             .arg(size.height)
                             .arg(ZScaleFilter(vquality), matrix, range);
    // Naming the same matrix and range for the output as for the input leaves zimg no colour
    // conversion to do; the matrix is then applied once, in YuvToRgb32Row.
    return keepYuv ? args + QStringLiteral(":matrix=%1:range=%2:chromal=left").arg(matrix, range) : args;
}

// 8 cores give 4 threads and 3 give 2; 1 core, or an unknown count below that, still gives 1.
int PainterSliceThreads(int cores)
{
    return std::clamp(cores - 1, 1, 4);
}

void VideoPipeline::Reset()
{
    times_.Start(0);
    // These point into graph_, so they are cleared along with it and cannot outlive the filters.
    in_ = out_ = nullptr;
    zimg_ = false;
    scaledSize_ = PictureSize();
    yuvOutput_ = AV_PIX_FMT_NONE;
    graph_.reset();
    codec_.reset();
    rgbPool_.reset();
    halve_ = false;
    halfPool_.reset();
}

namespace {

// The graph owns the new filter, so callers keep a plain pointer and free nothing on failure.
AVFilterContext* Create(AVFilterGraph* graph, const char* type, const char* name)
{
    return avfilter_graph_alloc_filter(graph, avfilter_get_by_name(type), name);
}

int Init(AVFilterContext* filter, const QString& args)
{
    // Held in a named variable because constData must stay valid until avfilter_init_str returns.
    const QByteArray a = args.toLatin1();
    return avfilter_init_str(filter, args.isEmpty() ? nullptr : a.constData());
}

// A frame holding one buffer of bytes from pool, with the properties (times, colours) of from;
// null when out of memory.
ff::Frame PooledFrame(ff::SizedPool& pool, int bytes, const AVFrame* from)
{
    ff::Frame f(av_frame_alloc());
    if (!f)
        return {};
    // The frame takes the buffer over, so the early return below hands it back as well. Format,
    // size, data pointers and line sizes are left for the caller to set.
    f->buf[0] = pool.Get(bytes);
    if (!f->buf[0] || av_frame_copy_props(f.get(), from) < 0)
        return {};
    return f;
}

}  // namespace

ErrorTriple VideoPipeline::Setup(const ContainerStream& stream, bool gpu, int width, int height,
                                 int vquality)
{
    Reset();
    gpu_ = gpu;
    zimg_ = !gpu && avfilter_get_by_name("zscale") != nullptr;
    timeBase_ = stream.timeBase;
    // The duration of one picture in microseconds: 25/1 gives 40000, 30000/1001 about 33367.
    // Without a usable rate the 0 from Reset stays.
    if (stream.frameRate.num > 0 && stream.frameRate.den > 0)
        times_.Start(1e6 * stream.frameRate.den / stream.frameRate.num);

    const AVCodec* decoder = avcodec_find_decoder(stream.parameters->codec_id);
    if (!decoder)
        return {610, 0, {}};
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_)
        return {611, 0, {}};
    int rc = avcodec_parameters_to_context(codec_.get(), stream.parameters);
    if (rc < 0)
        return {612, rc, {}};
    codec_->thread_type = FF_THREAD_FRAME;
    // Frame threading would hold pictures back by further packets; one thread avoids that delay.
    codec_->thread_count = 1;
    codec_->pkt_timebase = stream.timeBase;
    rc = avcodec_open2(codec_.get(), decoder, nullptr);
    if (rc < 0)
        return {613, rc, {}};

    // Set before BuildGraph, which reads these members, and kept so that a later rebuild can use
    // them again.
    vquality_ = vquality;
    colorSpace_ = codec_->colorspace;
    colorRange_ = codec_->color_range;
    return BuildGraph(width, height);
}

// The order matters: the fitted size comes first, halving and output format follow from it, and
// the filter arguments from all three. Each step that fails returns its own code.
ErrorTriple VideoPipeline::BuildGraph(int width, int height)
{
    const bool gpu = gpu_;
    const int vquality = vquality_;
    int rc = 0;
    in_ = out_ = nullptr;
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    graph_.reset(avfilter_graph_alloc());
    if (!graph_)
        return {614, 0, {}};
    graph_->thread_type = AVFILTER_THREAD_SLICE;
    graph_->nb_threads = gpu ? 1 : PainterSliceThreads();

    // The OpenGL path does no scaling and leaves this size alone.
    if (!gpu)
        scaledSize_ = FitPicture(codec_->width, codec_->height, width, height);
    halve_ = !gpu && zimg_
        && ShouldHalveLuma(codec_->width, codec_->height, codec_->pix_fmt, codec_->chroma_sample_location, scaledSize_);
    halveFormat_ = codec_->pix_fmt;
    // The condition also fills yuvToRgb_, so the factors Rgb32Picture uses match the matrix and
    // range given to zimg below.
    yuvOutput_ = !gpu && zimg_ && YuvToRgbFactors(colorSpace_, colorRange_, &yuvToRgb_)
        ? ZimgYuvOutput(codec_->width, codec_->height, codec_->pix_fmt, colorSpace_, scaledSize_)
        : AV_PIX_FMT_NONE;
    in_ = Create(graph_.get(), "buffer", "vin");
    if (!in_)
        return {615, 0, {}};
    // A halved picture is 4:4:4 because its chroma is kept whole: 1920 × 1080 in 4:2:0 has 960 ×
    // 540 chroma planes, just the size of the halved luma. The J format keeps its full-range
    // meaning.
    const int inFormat = !halve_ ? codec_->pix_fmt
                         : codec_->pix_fmt == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ444P
                                                                  : AV_PIX_FMT_YUV444P;
    // Halving both sides leaves the shape of a pixel unchanged, so the sample aspect ratio is
    // passed on as it is.
    rc = Init(in_, halve_ ? VideoInArgs(codec_->width / 2, codec_->height / 2, inFormat,
                                        codec_->sample_aspect_ratio, timeBase_)
                          : VideoInArgs(codec_->width, codec_->height, inFormat, codec_->sample_aspect_ratio,
                                        timeBase_));
    if (rc < 0)
        return {616, rc, {}};
    out_ = Create(graph_.get(), "buffersink", "vout");
    if (!out_)
        return {623, 0, {}};
    rc = Init(out_, QString());
    if (rc < 0)
        return {624, rc, {}};

    if (gpu) {
        if (avfilter_link(in_, 0, out_, 0) < 0)
            return {631, 0, {}};
    } else {
        // The decoder reads this for every slice, so a resize takes effect with the next one.
        codec_->skip_loop_filter = AVDiscard(LoopFilterSkip(codec_->width, codec_->height, scaledSize_));
        // SendSize addresses the filter by the name "vscale", so the two must agree.
        AVFilterContext* scale = Create(graph_.get(), zimg_ ? "zscale" : "scale", "vscale");
        if (!scale)
            return {626, 0, {}};
        // zscale gets the size already fitted; libswscale gets the surface size and does the
        // fitting itself through its options.
        rc = Init(scale, zimg_ ? ZScaleArgs(scaledSize_, vquality, colorSpace_, colorRange_, yuvOutput_ != AV_PIX_FMT_NONE)
                               : ScaleArgs(width, height, vquality));
        if (rc < 0)
            return {626, rc, {}};
        // zimg resizes, and either keeps YUV of the shown size, which Filter converts itself
        // (ZimgYuvOutput), or converts to planar RGB (chroma interpolated with the same filter),
        // which Filter packs into rgb32 (PackRgb32Row). Left to negotiation, zimg would keep YUV
        // and libswscale would convert with nearest-neighbour chroma. libswscale's own scaler
        // converts to rgb32 as it scales.
        AVFilterContext* format = Create(graph_.get(), "format", "vformat");
        if (!format)
            return {716, 0, {}};
        rc = Init(format, !zimg_   ? QStringLiteral("pix_fmts=rgb32")
                          : yuvOutput_ == AV_PIX_FMT_YUV420P ? QStringLiteral("pix_fmts=yuv420p")
                          : yuvOutput_ == AV_PIX_FMT_YUV444P ? QStringLiteral("pix_fmts=yuv444p")
                                     : QStringLiteral("pix_fmts=gbrp"));
        if (rc < 0)
            return {627, rc, {}};
        if (avfilter_link(in_, 0, scale, 0) < 0)
            return {628, 0, {}};
        if (avfilter_link(scale, 0, format, 0) < 0)
            return {629, 0, {}};
        if (avfilter_link(format, 0, out_, 0) < 0)
            return {630, 0, {}};
    }
    // Formats and sizes are negotiated here, so it has to come after the last link.
    rc = avfilter_graph_config(graph_.get(), nullptr);
    if (rc < 0)
        return {632, rc, {}};
    return {};
}

// False covers a decoder that wants more packets before its next picture as well as a real error.
// The packet must not be null, since its time is read.
bool VideoPipeline::Decode(const AVPacket* packet, AVFrame* frame)
{
    if (avcodec_send_packet(codec_.get(), packet) < 0)
        return false;
    // Noted after the decoder has accepted the packet, so a refused one leaves no time behind.
    times_.Sent(packet->pts);
    av_frame_unref(frame);
    if (avcodec_receive_frame(codec_.get(), frame) < 0)
        return false;
    // has_b_frames is the decoder's reordering depth, for pictures that come out in another order
    // than their packets went in.
    times_.Stamp(frame, codec_->has_b_frames);
    return true;
}

// No error does not mean a picture: the graph may deliver nothing yet, so callers test *out as
// well.
ErrorTriple VideoPipeline::Filter(AVFrame* frame, ff::Frame* out)
{
    out->reset();
    // Pictures that name their colours are read with them: the graph is built from the stream's
    // parameters, which a packed lesson leaves unknown (read as BT.601, limited range).
    if (!gpu_ && graph_
        && ((frame->colorspace != AVCOL_SPC_UNSPECIFIED && frame->colorspace != colorSpace_)
            || (frame->color_range != AVCOL_RANGE_UNSPECIFIED && frame->color_range != colorRange_))) {
        if (frame->colorspace != AVCOL_SPC_UNSPECIFIED)
            colorSpace_ = frame->colorspace;
        if (frame->color_range != AVCOL_RANGE_UNSPECIFIED)
            colorRange_ = frame->color_range;
        if (BuildGraph(surfaceWidth_, surfaceHeight_).isError())
            return {713, 1, {}};
    }
    // A picture of another size or format than the graph was built for (a stream that changes
    // mid-way), or with chroma sited elsewhere, goes in as it is: zimg adapts to each picture.
    ff::Frame half;
    // The rule is asked again with the picture's own chroma site, which may differ from the one
    // the decoder reported when the graph was built.
    if (halve_ && frame->format == halveFormat_ && frame->width == codec_->width && frame->height == codec_->height
        && ShouldHalveLuma(frame->width, frame->height, frame->format, frame->chroma_location, scaledSize_)) {
        half = MakeHalvedLumaPicture(frame);
        if (!half)
            return {713, 1, {}};
    }
    // KEEP_REF leaves the caller's frame and the halved one with their owners; the graph takes its
    // own references.
    if (av_buffersrc_add_frame_flags(in_, half ? half.get() : frame,
                                     AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_NO_CHECK_FORMAT) < 0)
        return {713, 1, {}};
    ff::Frame result(av_frame_alloc());
    if (!result || av_buffersink_get_frame(out_, result.get()) < 0)
        return {};
    // Pictures already in rgb32, and YUV on the OpenGL path, where yuvOutput_ is none, pass
    // through unchanged.
    if (result->format == AV_PIX_FMT_GBRP || (yuvOutput_ != AV_PIX_FMT_NONE && result->format == yuvOutput_))
        result = Rgb32Picture(result.get());
    *out = std::move(result);
    return {};
}

ff::Frame VideoPipeline::Rgb32Picture(const AVFrame* planar)
{
    const int w = planar->width, h = planar->height;
    // Rows of exactly the picture's width, so that a surface copies a picture in one piece.
    const int line = w * 4;
    ff::Frame rgb = PooledFrame(rgbPool_, line * h, planar);
    if (!rgb)
        return {};
    rgb->format = AV_PIX_FMT_RGB32;
    rgb->width = w;
    rgb->height = h;
    rgb->data[0] = rgb->buf[0]->data;
    rgb->linesize[0] = line;
    if (planar->format == AV_PIX_FMT_YUV420P) {
        // The row buffers are members, so their memory is reused from picture to picture.
        uRow_.resize(size_t(w));
        vRow_.resize(size_t(w));
        const int chromaRows = (h + 1) / 2;
        for (int y = 0; y < h; ++y) {
            // With 4 luma rows and 2 chroma rows, the (near, far) pairs are (0, 0), (0, 1), (1, 0)
            // and (1, 1): the clamps make the first and last luma rows use their near row twice.
            const int near = y / 2;
            const int far = y % 2 ? std::min(near + 1, chromaRows - 1) : std::max(near - 1, 0);
            const auto row = [&](int plane, int r) { return planar->data[plane] + ptrdiff_t(r) * planar->linesize[plane]; };
            UpsampleChromaRow(row(1, near), row(1, far), uRow_.data(), w);
            UpsampleChromaRow(row(2, near), row(2, far), vRow_.data(), w);
            YuvToRgb32Row(row(0, y), uRow_.data(), vRow_.data(), rgb->data[0] + ptrdiff_t(y) * line, w, yuvToRgb_);
        }
        return rgb;
    }
    // Chroma is already at every pixel, so the planes go straight to the conversion.
    if (planar->format == AV_PIX_FMT_YUV444P) {
        for (int y = 0; y < h; ++y)
            YuvToRgb32Row(planar->data[0] + ptrdiff_t(y) * planar->linesize[0],
                          planar->data[1] + ptrdiff_t(y) * planar->linesize[1],
                          planar->data[2] + ptrdiff_t(y) * planar->linesize[2], rgb->data[0] + ptrdiff_t(y) * line, w,
                          yuvToRgb_);
        return rgb;
    }
    // What remains is gbrp, whose planes 0, 1 and 2 are g, b and r, in the order PackRgb32Row
    // takes them.
    for (int y = 0; y < h; ++y)
        PackRgb32Row(planar->data[0] + ptrdiff_t(y) * planar->linesize[0],
                     planar->data[1] + ptrdiff_t(y) * planar->linesize[1],
                     planar->data[2] + ptrdiff_t(y) * planar->linesize[2], rgb->data[0] + ptrdiff_t(y) * line, w);
    return rgb;
}

// Relies on ShouldHalveLuma having passed: an even height guarantees the second luma row of each
// pair, and an even width makes a chroma row exactly w samples long.
ff::Frame VideoPipeline::MakeHalvedLumaPicture(const AVFrame* picture)
{
    const int w = picture->width / 2, h = picture->height / 2;
    // Rounded up to a multiple of 64 (683 becomes 704), so once the first plane is aligned every
    // row of all three is.
    const int line = FFALIGN(w, 64);
    const int plane = line * h;
    // 64 bytes more than the three planes, so that the first can start on a 64-byte boundary
    // whatever alignment the allocator gives.
    ff::Frame half = PooledFrame(halfPool_, 3 * plane + 64, picture);
    if (!half)
        return {};
    half->format = picture->format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P;
    half->width = w;
    half->height = h;
    // The copied properties still name the 4:2:0 site, which has no meaning once each pixel has
    // its own chroma.
    half->chroma_location = AVCHROMA_LOC_UNSPECIFIED;
    uint8_t* base = half->buf[0]->data;
    // An address 16 past a boundary moves on by 48; the outer remainder turns a step of 64 into 0
    // for one already aligned. At most 63 of the spare bytes are used.
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    for (int p = 0; p < 3; ++p) {
        half->data[p] = base + ptrdiff_t(p) * plane;
        half->linesize[p] = line;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* row0 = picture->data[0] + ptrdiff_t(2 * y) * picture->linesize[0];
        HalveLumaRow(row0, row0 + picture->linesize[0], half->data[0] + ptrdiff_t(y) * line, w);
        for (int p = 1; p < 3; ++p) {
            const uint8_t* in = picture->data[p] + ptrdiff_t(y) * picture->linesize[p];
            uint8_t* out = half->data[p] + ptrdiff_t(y) * line;
            // Vertically the chroma already sits midway between the two averaged luma rows.
            // Horizontally, left-sited chroma lies at column 2x and the averaged luma at 2x + 0.5,
            // a quarter of the chroma spacing, hence the shift; centred chroma is in place and is
            // copied.
            if (picture->chroma_location != AVCHROMA_LOC_CENTER)
                ShiftChromaRow(in, out, w);
            else
                std::memcpy(out, in, size_t(w));
        }
    }
    return half;
}

// The wait comes before the filtering, so no finished picture is held back here while the queue is
// full.
ErrorTriple VideoPipeline::FilterAndQueue(AVFrame* frame, Player& player)
{
    player.WaitForRoom();
    ff::Frame out;
    const ErrorTriple e = Filter(frame, &out);
    if (out)
        player.Push(out.release());
    return e;
}

ErrorTriple VideoPipeline::SendSize(int width, int height)
{
    if (zimg_) {
        // The zimg filter takes size commands but keeps its output size; a new graph costs a
        // few milliseconds, once per resize. The decoder and its pictures are untouched.
        if (FitPicture(codec_->width, codec_->height, width, height) == scaledSize_)
            return {};
        const ErrorTriple e = BuildGraph(width, height);
        // A failed rebuild is reported as 702 whatever step failed; the FFmpeg error value is
        // kept.
        return e.isError() ? ErrorTriple{702, e.value, {}} : e;
    }
    const QByteArray w = QByteArray::number(width);
    const QByteArray h = QByteArray::number(height);
    int rc = avfilter_graph_send_command(graph_.get(), "vscale", "w", w.constData(), nullptr, 0, 0);
    if (rc < 0)
        return {702, rc, {}};
    rc = avfilter_graph_send_command(graph_.get(), "vscale", "h", h.constData(), nullptr, 0, 0);
    if (rc < 0)
        return {703, rc, {}};
    return {};
}

// Pictures and times are dropped together, so that times from before a jump are not given to
// pictures after it. The graph is left alone, and a closed pipeline is accepted.
void VideoPipeline::FlushDecoder()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    times_.Flush();
}
