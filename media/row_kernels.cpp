// Row kernels — SSE2 row loops of the painter path.
#include "media/row_kernels.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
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
    const __m128i opaque = _mm_set1_epi8(char(0xff));
    for (; x + 16 <= width; x += 16) {
        const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i gv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i rv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
        const __m128i bgLow = _mm_unpacklo_epi8(bv, gv), bgHigh = _mm_unpackhi_epi8(bv, gv);
        const __m128i raLow = _mm_unpacklo_epi8(rv, opaque), raHigh = _mm_unpackhi_epi8(rv, opaque);
        auto* o = reinterpret_cast<__m128i*>(out + 4 * x);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
#endif
    for (; x < width; ++x) {
        out[4 * x] = b[x];
        out[4 * x + 1] = g[x];
        out[4 * x + 2] = r[x];
        out[4 * x + 3] = 0xff;
    }
}
