// Row kernels — SSE2 row loops of the painter path.
#include "media/row_kernels.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>

// AVX2 loops are built for x86-64 whatever the compiler targets, and used where the processor
// has AVX2.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Functions that use 256-bit intrinsics carry target("avx2") one by one, because the rest of the
// file must still run on processors without AVX2. Call them only behind Avx2InUse().
#define LUMBO_ROW_AVX2 1
#endif

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// Sixteen pixels of b, g and r bytes stored as rgb32 (B, G, R, 255 in memory) at out.
inline void StoreBgra16(uint8_t* out, __m128i bv, __m128i gv, __m128i rv)
{
    const __m128i opaque = _mm_set1_epi8(char(0xff));
    // Two rounds of interleaving build the pixels: bytes pair up as B G and R 255, then the 16-bit
    // pairs join as B G R 255. The low halves hold pixels 0–7, the high halves 8–15.
    const __m128i bgLow = _mm_unpacklo_epi8(bv, gv), bgHigh = _mm_unpackhi_epi8(bv, gv);
    const __m128i raLow = _mm_unpacklo_epi8(rv, opaque), raHigh = _mm_unpackhi_epi8(rv, opaque);
    auto* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
}

}  // namespace
#endif

// Each output byte is the rounded mean of a 2 × 2 block, so both rows must have 2 * outWidth
// readable bytes. A block of 10, 11, 12, 12 gives (45 + 2) >> 2 = 11.
void HalveLumaRow(const uint8_t* row0, const uint8_t* row1, uint8_t* out, int outWidth)
{
    // x carries over from the vector loop to the scalar one, which finishes the last outWidth % 16
    // pixels, or does the whole row without SSE2.
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00ff), two = _mm_set1_epi16(2);
    // Each 16-bit lane holds a pair of neighbours: the low byte and the high byte summed.
    const auto pairs = [&](const uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
    };
    for (; x + 16 <= outWidth; x += 16) {
        // Four bytes and the rounding term reach at most 4 * 255 + 2 = 1022, so the 16-bit lanes
        // cannot overflow.
        const __m128i a = _mm_add_epi16(_mm_add_epi16(pairs(row0 + 2 * x), pairs(row1 + 2 * x)), two);
        const __m128i b = _mm_add_epi16(_mm_add_epi16(pairs(row0 + 2 * x + 16), pairs(row1 + 2 * x + 16)), two);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_srli_epi16(a, 2), _mm_srli_epi16(b, 2)));
    }
#endif
    for (; x < outWidth; ++x)
        out[x] = uint8_t((row0[2 * x] + row0[2 * x + 1] + row1[2 * x] + row1[2 * x + 1] + 2) >> 2);
}

// Resamples a quarter of the way towards the right neighbour: 100 followed by 104 gives (300 + 104
// + 2) >> 2 = 101. The last sample has no neighbour and is paired with itself, which leaves its
// value unchanged. Samples are read before their place is written, so out may be the same row as
// in.
void ShiftChromaRow(const uint8_t* in, uint8_t* out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    const auto mix = [&](__m128i here, __m128i next) {
        // Three times the sample by shift and add. The weighted sum stays at or below 1022, within
        // 16 bits.
        const __m128i three = _mm_add_epi16(_mm_slli_epi16(here, 1), here);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, next), two), 2);
    };
    // The second load starts one sample later and reads in[x + 16], so a step needs 17 samples
    // although it writes 16. A row of exactly 16 is left to the scalar loop.
    for (; x + 17 <= width; x += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 1));
        const __m128i lo = mix(_mm_unpacklo_epi8(here, zero), _mm_unpacklo_epi8(next, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(here, zero), _mm_unpackhi_epi8(next, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < width; ++x)
        out[x] = uint8_t((3 * in[x] + in[std::min(x + 1, width - 1)] + 2) >> 2);
}

// The planes come in the order g, b, r while the bytes go out as B, G, R, 255. All three pointers
// have the same type, so a swapped argument compiles and only shows as wrong colours. out needs 4
// * width bytes.
void PackRgb32Row(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint8_t* out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= width; x += 16) {
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i gv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i rv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
        StoreBgra16(out + 4 * x, bv, gv, rv);
    }
#endif
    for (; x < width; ++x) {
        out[4 * x] = b[x];
        out[4 * x + 1] = g[x];
        out[4 * x + 2] = r[x];
        out[4 * x + 3] = 0xff;
    }
}

// Derives the matrix from the two luma weights and stores it in fixed point with 13 fraction bits,
// the scale that the shifts by 13 in the conversion loops undo. On false, out is left untouched
// and must not be used.
bool YuvToRgbFactors(int colorSpace, int colorRange, YuvToRgb* out)
{
    // Luma weights of red and blue (kr, kb) of each matrix; BT.601 for unknown ones.
    double kr = 0.299, kb = 0.114;
    switch (colorSpace) {
    case AVCOL_SPC_BT709: kr = 0.2126, kb = 0.0722; break;
    case AVCOL_SPC_FCC: kr = 0.30, kb = 0.11; break;
    case AVCOL_SPC_SMPTE240M: kr = 0.212, kb = 0.087; break;
    case AVCOL_SPC_BT2020_NCL: kr = 0.2627, kb = 0.0593; break;
    // With constant luminance, luma is formed from linear light before the transfer curve, so no
    // single matrix on the coded values gives RGB.
    case AVCOL_SPC_BT2020_CL: return false;
    default: break;
    }
    // A range other than JPEG, an unspecified one included, is taken as limited.
    const bool full = colorRange == AVCOL_RANGE_JPEG;
    // Limited range stretches the 219 luma steps (16 to 235) and the 224 chroma steps (16 to 240)
    // to 255. The three weights sum to 1, which gives kg.
    const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0, kg = 1.0 - kr - kb;
    // The factors must fit int16_t for the multiply-add instructions. The largest, blue from u in
    // limited BT.2020, is about 2.14, or some 17500 at 13 bits; a 14th bit would overflow it.
    const auto q = [](double f) { return int16_t(std::lround(f * 8192.0)); };
    out->y = q(ys);
    out->rv = q(2.0 * (1.0 - kr) * cs);
    // Green is what remains of luma once the red and blue shares are taken out, hence the negative
    // signs and the division by kg.
    out->gu = q(-2.0 * kb * (1.0 - kb) / kg * cs);
    out->gv = q(-2.0 * kr * (1.0 - kr) / kg * cs);
    out->bu = q(2.0 * (1.0 - kb) * cs);
    out->yOffset = full ? 0 : 16;
    return true;
}

#if defined(LUMBO_ROW_AVX2)
namespace {

// Relaxed order is enough, as the flag guards no other data. The AVX2 and SSE2 loops use the same
// arithmetic, so a change between two rows does not show in the picture.
std::atomic<bool> avx2Allowed{true};

bool CpuHasAvx2()
{
    // The processor is asked once, on the first call; initialisation of a local static is
    // thread-safe.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Whether the conversions take their AVX2 loops now.
bool Avx2InUse()
{
    // Both conditions must hold, so allowing AVX2 cannot turn it on for a processor that lacks it.
    return avx2Allowed.load(std::memory_order_relaxed) && CpuHasAvx2();
}

// The factors of YuvToRgb32Row in 256-bit registers: pairs of 16-bit factors for
// _mm256_madd_epi16, as in its SSE2 loop.
struct Avx2Matrix {
    // yr, yb and yg pair the luma factor with one chroma factor; vg pairs the remaining green
    // factor with 0. half is 0.5 at 13 fraction bits. The initialiser in YuvToRgb32RowAvx2 fills
    // these by position, so keep the order in step.
    __m256i yr, yb, yg, vg, half, yOffset, centre;
};

__attribute__((target("avx2"))) inline __m256i PairOfFactors(int16_t a, int16_t b)
{
    // a goes to the low half and meets the first sample of each interleaved pair. The cast to
    // uint16_t stops a negative a from spreading its sign over b: -1 must become 0x0000ffff, not
    // 0xffffffff.
    return _mm256_set1_epi32(int(uint16_t(a)) | int(uint32_t(uint16_t(b)) << 16));
}

// Rounds to nearest, drops the 13 fraction bits and narrows to 16 bits with signed saturation.
// Values may still lie outside 0 to 255 here; Bytes clamps them.
__attribute__((target("avx2"))) inline __m256i Scaled(__m256i lo, __m256i hi, __m256i half)
{
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, half), 13),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, half), 13));
}

__attribute__((target("avx2"))) inline __m256i Widened(const uint8_t* p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Sixteen pixels: r, g and b as 16-bit lanes in pixel order (the in-lane unpacks and packs undo
// each other's order).
__attribute__((target("avx2"))) inline void Sixteen(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                     const Avx2Matrix& m, __m256i* r, __m256i* g, __m256i* b)
{
    const __m256i zero = _mm256_setzero_si256();
    // Widening comes before the subtraction because the result may be negative: luma 0 in limited
    // range becomes -16.
    const __m256i y16 = _mm256_sub_epi16(Widened(y), m.yOffset);
    const __m256i u16 = _mm256_sub_epi16(Widened(u), m.centre);
    const __m256i v16 = _mm256_sub_epi16(Widened(v), m.centre);
    const __m256i yvLo = _mm256_unpacklo_epi16(y16, v16), yvHi = _mm256_unpackhi_epi16(y16, v16);
    const __m256i yuLo = _mm256_unpacklo_epi16(y16, u16), yuHi = _mm256_unpackhi_epi16(y16, u16);
    // Green needs three products but a multiply-add takes two, so v is paired with zeros and its
    // product is added as a second term.
    const __m256i vLo = _mm256_unpacklo_epi16(v16, zero), vHi = _mm256_unpackhi_epi16(v16, zero);
    *r = Scaled(_mm256_madd_epi16(yvLo, m.yr), _mm256_madd_epi16(yvHi, m.yr), m.half);
    *b = Scaled(_mm256_madd_epi16(yuLo, m.yb), _mm256_madd_epi16(yuHi, m.yb), m.half);
    *g = Scaled(_mm256_add_epi32(_mm256_madd_epi16(yuLo, m.yg), _mm256_madd_epi16(vLo, m.vg)),
                _mm256_add_epi32(_mm256_madd_epi16(yuHi, m.yg), _mm256_madd_epi16(vHi, m.vg)), m.half);
}

// Two sets of sixteen 16-bit channel values as 32 bytes in pixel order.
__attribute__((target("avx2"))) inline __m256i Bytes(__m256i first, __m256i second)
{
    // The pack works within each 128-bit lane and leaves the quarters as first low, second low,
    // first high, second high; 0xd8 swaps the middle two back. Its unsigned saturation is also the
    // clamp to 0 to 255.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xd8);
}

// The whole steps of 32 pixels of YuvToRgb32Row; returns how many pixels it converted.
__attribute__((target("avx2"))) int YuvToRgb32RowAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                       uint8_t* out, int width, const YuvToRgb& k)
{
    const Avx2Matrix m{PairOfFactors(k.y, k.rv), PairOfFactors(k.y, k.bu), PairOfFactors(k.y, k.gu),
                       PairOfFactors(k.gv, 0), _mm256_set1_epi32(1 << 12), _mm256_set1_epi16(k.yOffset),
                       _mm256_set1_epi16(128)};
    const __m256i opaque = _mm256_set1_epi8(char(0xff));
    int x = 0;
    // Only whole steps are done, so nothing past width is read or written. At width 100 this
    // returns 96 and the caller converts the last 4 pixels.
    for (; x + 32 <= width; x += 32) {
        __m256i r0, g0, b0, r1, g1, b1;
        Sixteen(y + x, u + x, v + x, m, &r0, &g0, &b0);
        Sixteen(y + x + 16, u + x + 16, v + x + 16, m, &r1, &g1, &b1);
        const __m256i rv = Bytes(r0, r1), gv = Bytes(g0, g1), bv = Bytes(b0, b1);
        // In-lane interleaving: lane 0 holds pixels 0–15, lane 1 pixels 16–31.
        const __m256i bgLow = _mm256_unpacklo_epi8(bv, gv), bgHigh = _mm256_unpackhi_epi8(bv, gv);
        const __m256i raLow = _mm256_unpacklo_epi8(rv, opaque), raHigh = _mm256_unpackhi_epi8(rv, opaque);
        const __m256i p0 = _mm256_unpacklo_epi16(bgLow, raLow);   // pixels 0–3 | 16–19
        const __m256i p1 = _mm256_unpackhi_epi16(bgLow, raLow);   // 4–7 | 20–23
        const __m256i p2 = _mm256_unpacklo_epi16(bgHigh, raHigh); // 8–11 | 24–27
        const __m256i p3 = _mm256_unpackhi_epi16(bgHigh, raHigh); // 12–15 | 28–31
        auto* o = reinterpret_cast<__m256i*>(out + 4 * x);
        // 0x20 joins the low lanes of two registers and 0x31 the high lanes. All low lanes are
        // stored first, since they hold pixels 0–15.
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    return x;
}

// Thirty-two chroma samples from at on, blended as UpsampleChromaRow does, in order.
__attribute__((target("avx2"))) inline __m256i Blended32(const uint8_t* near, const uint8_t* far, int at)
{
    const __m256i two = _mm256_set1_epi16(2);
    const auto* n = reinterpret_cast<const __m128i*>(near + at);
    const auto* f = reinterpret_cast<const __m128i*>(far + at);
    __m256i halves[2];
    for (int i = 0; i < 2; ++i) {
        const __m256i n16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(n + i));
        const __m256i f16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(f + i));
        const __m256i three = _mm256_add_epi16(_mm256_slli_epi16(n16, 1), n16);
        halves[i] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(three, f16), two), 2);
    }
    return Bytes(halves[0], halves[1]);
}

// The whole steps of 32 chroma samples (64 pixels) of UpsampleChromaRow; returns how many
// samples it did.
__attribute__((target("avx2"))) int UpsampleChromaRowAvx2(const uint8_t* near, const uint8_t* far, uint8_t* out,
                                                           int width)
{
    const int chroma = (width + 1) / 2;
    int k = 0;
    // Blending from k + 1 reads up to sample k + 32, hence 33 samples for 32 done. A 64-pixel row
    // has only 32, so it takes no step here: the SSE2 loop does 16 samples and the scalar loop the
    // other 16.
    for (; k + 33 <= chroma && 2 * k + 64 <= width; k += 32) {
        const __m256i here = Blended32(near, far, k), next = Blended32(near, far, k + 1);
        // This average rounds up on a tie, just as the + 1 in the scalar loop does.
        const __m256i between = _mm256_avg_epu8(here, next);
        // In-lane: low holds pixels 0–15 | 32–47, high 16–31 | 48–63.
        const __m256i low = _mm256_unpacklo_epi8(here, between), high = _mm256_unpackhi_epi8(here, between);
        auto* o = reinterpret_cast<__m256i*>(out + 2 * k);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
    return k;
}

}  // namespace
#endif

// The result tells whether the AVX2 loops are really in use after the call, so it can be false
// although allowed is true. It lets a caller run the same rows through either set of loops.
bool UseAvx2RowKernels(bool allowed)
{
#if defined(LUMBO_ROW_AVX2)
    avx2Allowed.store(allowed, std::memory_order_relaxed);
    return Avx2InUse();
#else
    (void)allowed;
    return false;
#endif
}

// Doubles a chroma row in width while blending two rows, three parts near to one part far. Even
// pixels take the blended sample, odd ones the mean of it and the next; the last sample stands in
// for its missing neighbour. With near 100, 108, far 104, 112 and width 4, the blends are 101 and
// 109 and the pixels 101, 105, 109, 109.
void UpsampleChromaRow(const uint8_t* near, const uint8_t* far, uint8_t* out, int width)
{
    // Rounded up for odd widths: 5 pixels use 3 samples, the last of which yields one pixel.
    const int chroma = (width + 1) / 2;
    const auto blend = [&](int k) { return (3 * near[k] + far[k] + 2) >> 2; };
    // k counts chroma samples, not pixels, and passes from loop to loop; each goes on where the
    // one before stopped.
    int k = 0;
#if defined(LUMBO_ROW_AVX2)
    if (Avx2InUse())
        k = UpsampleChromaRowAvx2(near, far, out, width);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    const auto mix = [&](__m128i n, __m128i f) {
        const __m128i three = _mm_add_epi16(_mm_slli_epi16(n, 1), n);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, f), two), 2);
    };
    // Sixteen blended samples from k on.
    const auto blended = [&](int at) {
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + at));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + at));
        return _mm_packus_epi16(mix(_mm_unpacklo_epi8(n, zero), _mm_unpacklo_epi8(f, zero)),
                                mix(_mm_unpackhi_epi8(n, zero), _mm_unpackhi_epi8(f, zero)));
    };
    // Sample k + 16 is read for the last odd pixel of a step, so a step needs one more sample;
    // and the step writes 32 pixels, so it needs them within width.
    for (; k + 17 <= chroma && 2 * k + 32 <= width; k += 16) {
        const __m128i here = blended(k), next = blended(k + 1);
        const __m128i between = _mm_avg_epu8(here, next);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi8(here, between));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 16), _mm_unpackhi_epi8(here, between));
    }
#endif
    for (; k < chroma; ++k) {
        const int here = blend(k);
        out[2 * k] = uint8_t(here);
        // At an odd width the last sample has no second pixel, and writing it would run past the
        // row.
        if (2 * k + 1 < width)
            out[2 * k + 1] = uint8_t((here + blend(std::min(k + 1, chroma - 1)) + 1) >> 1);
    }
}

// Takes one u and one v sample per pixel, so half-width chroma has to be widened first, as
// UpsampleChromaRow does. k must come from a YuvToRgbFactors call that returned true. In limited
// BT.601, neutral chroma (128) with luma 235 gives 9539 * 219 = 2089041, which rounds to 255 in
// each channel; luma 16 gives 0.
void YuvToRgb32Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width, const YuvToRgb& k)
{
    int x = 0;
#if defined(LUMBO_ROW_AVX2)
    if (Avx2InUse())
        x = YuvToRgb32RowAvx2(y, u, v, out, width, k);
#endif
#if defined(__SSE2__)
    // Pairs of 16-bit samples times pairs of factors (_mm_madd_epi16), summed in 32 bits.
    const auto factors = [](int16_t a, int16_t b) { return _mm_set1_epi32(int(uint16_t(a)) | int(uint32_t(uint16_t(b)) << 16)); };
    const __m128i yr = factors(k.y, k.rv), yb = factors(k.y, k.bu), yg = factors(k.y, k.gu), vg = factors(k.gv, 0);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(1 << 12);
    const __m128i yOffset = _mm_set1_epi16(k.yOffset), centre = _mm_set1_epi16(128);
    const auto scaled = [&](__m128i lo, __m128i hi) {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, half), 13), _mm_srai_epi32(_mm_add_epi32(hi, half), 13));
    };
    // Eight pixels: r, g and b as 16-bit lanes.
    const auto eight = [&](__m128i y16, __m128i u16, __m128i v16, __m128i* r, __m128i* g, __m128i* b) {
        y16 = _mm_sub_epi16(y16, yOffset);
        u16 = _mm_sub_epi16(u16, centre);
        v16 = _mm_sub_epi16(v16, centre);
        // Samples alternate y, v so that one multiply-add yields y * factor + v * factor for each
        // pixel in 32 bits.
        const __m128i yvLo = _mm_unpacklo_epi16(y16, v16), yvHi = _mm_unpackhi_epi16(y16, v16);
        const __m128i yuLo = _mm_unpacklo_epi16(y16, u16), yuHi = _mm_unpackhi_epi16(y16, u16);
        const __m128i vLo = _mm_unpacklo_epi16(v16, zero), vHi = _mm_unpackhi_epi16(v16, zero);
        *r = scaled(_mm_madd_epi16(yvLo, yr), _mm_madd_epi16(yvHi, yr));
        *b = scaled(_mm_madd_epi16(yuLo, yb), _mm_madd_epi16(yuHi, yb));
        *g = scaled(_mm_add_epi32(_mm_madd_epi16(yuLo, yg), _mm_madd_epi16(vLo, vg)),
                    _mm_add_epi32(_mm_madd_epi16(yuHi, yg), _mm_madd_epi16(vHi, vg)));
    };
    for (; x + 16 <= width; x += 16) {
        const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x));
        const __m128i uv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + x));
        const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        __m128i r0, g0, b0, r1, g1, b1;
        eight(_mm_unpacklo_epi8(yv, zero), _mm_unpacklo_epi8(uv, zero), _mm_unpacklo_epi8(vv, zero), &r0, &g0, &b0);
        eight(_mm_unpackhi_epi8(yv, zero), _mm_unpackhi_epi8(uv, zero), _mm_unpackhi_epi8(vv, zero), &r1, &g1, &b1);
        // Saturation clamps to 0 to 255. Here the pack keeps pixel order without a permute, as the
        // registers have a single lane.
        const __m128i rv = _mm_packus_epi16(r0, r1), gv = _mm_packus_epi16(g0, g1), bv = _mm_packus_epi16(b0, b1);
        StoreBgra16(out + 4 * x, bv, gv, rv);
    }
#endif
    // Adds half before the shift to round to nearest, then clamps as the saturating packs do, so
    // the tail matches the vector loops byte for byte. A sum of -40000 shifts to -5 and becomes 0.
    const auto channel = [](int sum) { return uint8_t(std::clamp((sum + (1 << 12)) >> 13, 0, 255)); };
    for (; x < width; ++x) {
        const int l = k.y * (y[x] - k.yOffset), cu = u[x] - 128, cv = v[x] - 128;
        out[4 * x] = channel(l + k.bu * cu);
        out[4 * x + 1] = channel(l + k.gu * cu + k.gv * cv);
        out[4 * x + 2] = channel(l + k.rv * cv);
        out[4 * x + 3] = 0xff;
    }
}
