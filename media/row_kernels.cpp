// Row kernels — SSE2 row loops of the painter path.
#include "media/row_kernels.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// Sixteen pixels of b, g and r bytes stored as rgb32 (B, G, R, 255 in memory) at out.
inline void StoreBgra16(uint8_t* out, __m128i bv, __m128i gv, __m128i rv)
{
    const __m128i opaque = _mm_set1_epi8(char(0xff));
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

void HalveLumaRow(const uint8_t* row0, const uint8_t* row1, uint8_t* out, int outWidth)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00ff), two = _mm_set1_epi16(2);
    // Each 16-bit lane holds a pair of neighbours: the low byte and the high byte summed.
    const auto pairs = [&](const uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
    };
    for (; x + 16 <= outWidth; x += 16) {
        const __m128i a = _mm_add_epi16(_mm_add_epi16(pairs(row0 + 2 * x), pairs(row1 + 2 * x)), two);
        const __m128i b = _mm_add_epi16(_mm_add_epi16(pairs(row0 + 2 * x + 16), pairs(row1 + 2 * x + 16)), two);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_srli_epi16(a, 2), _mm_srli_epi16(b, 2)));
    }
#endif
    for (; x < outWidth; ++x)
        out[x] = uint8_t((row0[2 * x] + row0[2 * x + 1] + row1[2 * x] + row1[2 * x + 1] + 2) >> 2);
}

void ShiftChromaRow(const uint8_t* in, uint8_t* out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    const auto mix = [&](__m128i here, __m128i next) {
        const __m128i three = _mm_add_epi16(_mm_slli_epi16(here, 1), here);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(three, next), two), 2);
    };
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

bool YuvToRgbFactors(int colorSpace, int colorRange, YuvToRgb* out)
{
    // Luma weights of red and blue (kr, kb) of each matrix; BT.601 for unknown ones.
    double kr = 0.299, kb = 0.114;
    switch (colorSpace) {
    case AVCOL_SPC_BT709: kr = 0.2126, kb = 0.0722; break;
    case AVCOL_SPC_FCC: kr = 0.30, kb = 0.11; break;
    case AVCOL_SPC_SMPTE240M: kr = 0.212, kb = 0.087; break;
    case AVCOL_SPC_BT2020_NCL: kr = 0.2627, kb = 0.0593; break;
    case AVCOL_SPC_BT2020_CL: return false;
    default: break;
    }
    const bool full = colorRange == AVCOL_RANGE_JPEG;
    const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0, kg = 1.0 - kr - kb;
    const auto q = [](double f) { return int16_t(std::lround(f * 8192.0)); };
    out->y = q(ys);
    out->rv = q(2.0 * (1.0 - kr) * cs);
    out->gu = q(-2.0 * kb * (1.0 - kb) / kg * cs);
    out->gv = q(-2.0 * kr * (1.0 - kr) / kg * cs);
    out->bu = q(2.0 * (1.0 - kb) * cs);
    out->yOffset = full ? 0 : 16;
    return true;
}

void YuvToRgb32Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width, const YuvToRgb& k)
{
    int x = 0;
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
        const __m128i rv = _mm_packus_epi16(r0, r1), gv = _mm_packus_epi16(g0, g1), bv = _mm_packus_epi16(b0, b1);
        StoreBgra16(out + 4 * x, bv, gv, rv);
    }
#endif
    const auto channel = [](int sum) { return uint8_t(std::clamp((sum + (1 << 12)) >> 13, 0, 255)); };
    for (; x < width; ++x) {
        const int l = k.y * (y[x] - k.yOffset), cu = u[x] - 128, cv = v[x] - 128;
        out[4 * x] = channel(l + k.bu * cu);
        out[4 * x + 1] = channel(l + k.gu * cu + k.gv * cv);
        out[4 * x + 2] = channel(l + k.rv * cv);
        out[4 * x + 3] = 0xff;
    }
}
