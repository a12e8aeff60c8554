// Row kernels — the per-row pixel loops of the painter path, with SSE2 where the compiler
// targets it, AVX2 for the conversions where the processor has it (x86-64, chosen at run time),
// and a plain loop for the rest of a row (and elsewhere). Each gives the same bytes any way.
//
// Thread: any; pure.
#pragma once

#include <cstdint>

// The fixed-point factors (× 8192) of one YUV → RGB matrix, chroma centred on 128:
//   r = y·(Y − yOffset) + rv·(V − 128),  g = y·(Y − yOffset) + gu·(U − 128) + gv·(V − 128),
//   b = y·(Y − yOffset) + bu·(U − 128).
struct YuvToRgb {
    int16_t y = 0, rv = 0, gu = 0, gv = 0, bu = 0, yOffset = 0;
};
// The factors for an AVColorSpace and AVColorRange as the zimg resizer reads them (ZScaleArgs):
// BT.601 for unknown matrices, limited range unless full; false (nothing set) for a matrix that
// is not a plain 3 × 3 one (BT.2020 constant luminance).
bool YuvToRgbFactors(int colorSpace, int colorRange, YuvToRgb* out);

// Packs one row of planar RGB (libavutil's gbrp plane order: g, b, r) into width 32-bit pixels
// of AV_PIX_FMT_RGB32 (b, g, r, 255 in memory): what libswscale's gbrp → rgb32 gives, byte for
// byte, 16 pixels per step.
void PackRgb32Row(const uint8_t* g, const uint8_t* b, const uint8_t* r, uint8_t* out, int width);

// Converts one row of 8-bit 4:4:4 YUV into width pixels of AV_PIX_FMT_RGB32 (b, g, r, 255 in
// memory), each channel rounded and clamped to 0–255: 32 pixels per step with AVX2 on a
// processor that has it, 16 with SSE2, the same bytes either way.
void YuvToRgb32Row(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* out, int width, const YuvToRgb& k);

// One row of 4:2:0 chroma brought to every luma site, for chroma sited at the left of each pair
// of luma columns and midway between two luma rows (zimg's "left"): near is the chroma row of
// this luma row's pair, far the chroma row on its other side (above for an even luma row, below
// for an odd one; near itself at the picture's edge). With c[k] = (3 near[k] + far[k] + 2) / 4,
// out[2k] = c[k] and out[2k + 1] = (c[k] + c[k + 1] + 1) / 2, the last sample repeated past the
// end; width luma pixels (the rows hold (width + 1) / 2).
void UpsampleChromaRow(const uint8_t* near, const uint8_t* far, uint8_t* out, int width);

// Whether the row kernels may use AVX2 where the processor has it (the default: allowed);
// returns whether they now do. For comparing the ways in tests and benchmarks.
bool UseAvx2RowKernels(bool allowed);

// One row of a halved luma plane: out[x] is the rounded mean of the 2 × 2 block at column 2x of
// the two source rows (outWidth pixels; the rows hold 2 × outWidth).
void HalveLumaRow(const uint8_t* row0, const uint8_t* row1, uint8_t* out, int outWidth);

// One chroma row of a 4:2:0 picture with left-sited chroma, resampled at the centres of the
// halved luma columns (a quarter of the way to the next sample): out[x] = (3 in[x] + in[x + 1]
// + 2) / 4, the last sample repeated past the end.
void ShiftChromaRow(const uint8_t* in, uint8_t* out, int width);
