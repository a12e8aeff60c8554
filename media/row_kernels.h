// Row kernels — the per-row pixel loops of the painter path, with SSE2 where the compiler
// targets it and a plain loop for the rest of a row (and elsewhere). Each gives the same bytes
// either way.
//
// Thread: any; pure.
#pragma once

#include <cstdint>

// Packs one row of planar RGB (libavutil's gbrp plane order: g, b, r) into width 32-bit pixels
// of AV_PIX_FMT_RGB32 (b, g, r, 255 in memory): what libswscale's gbrp → rgb32 gives, byte for
// byte, 16 pixels per step.
void PackRgb32Row(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint8_t* out, int width);

// One row of a halved luma plane: out[x] is the rounded mean of the 2 × 2 block at column 2x of
// the two source rows (outWidth pixels; the rows hold 2 × outWidth).
void HalveLumaRow(const uint8_t* row0, const uint8_t* row1, uint8_t* out, int outWidth);

// One chroma row of a 4:2:0 picture with left-sited chroma, resampled at the centres of the
// halved luma columns (a quarter of the way to the next sample): out[x] = (3 in[x] + in[x + 1]
// + 2) / 4, the last sample repeated past the end.
void ShiftChromaRow(const uint8_t* in, uint8_t* out, int width);
