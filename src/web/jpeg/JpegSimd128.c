// SPDX-License-Identifier: GPL-3.0-or-later
// libjpeg-turbo's SIMD hooks for WebAssembly (SIMD128), in place of its jsimd_none.c: the decoder's
// hot routines (the integer inverse DCT, fancy upsampling, YCbCr to RGB) and the encoder's (sample
// conversion, RGB to YCbCr, the integer forward DCT, quantisation), computed with the same integer
// operations as libjpeg's C routines, lane by lane (quantisation's 64-bit product in exact
// doubles), so that every byte is what the C code gives (the desktop build's bytes), wrap-around on
// damaged data included. Every other hook says "not available" and libjpeg keeps its C routine.
// Built into the WebAssembly libjpeg by scripts/build-web-deps.sh; tests/web/jpeg checks it against
// the C routines.
#include <wasm_simd128.h>

// libjpeg's internal headers, in the order they need each other.
// clang-format off
#define JPEG_INTERNALS
#include <jinclude.h>
#include <jpeglib.h>
#include <jsimd.h>
#include <jdct.h>
#include <jsimddct.h>
// clang-format on

// For the check against the C routines: nonzero turns every hook off (read when a decoder starts),
// and the calls each routine had.
int kv_jsimd_off = 0;
// inverse DCT, YCbCr to RGB, h2v2 and h2v1 fancy upsampling, forward DCT, quantisation, RGB to
// YCbCr
unsigned long kv_jsimd_calls[7];

typedef v128_t V;

// ---- The integer inverse DCT (jidctint.c's jpeg_idct_islow), four columns or rows per vector ----

#define CONST_BITS 13
#define PASS1_BITS 2

static inline V Mul(V a, int c) {
  return wasm_i32x4_mul(a, wasm_i32x4_splat(c));
}
static inline V Descale(V x, int n) {
  return wasm_i32x4_shr(wasm_i32x4_add(x, wasm_i32x4_splat(1 << (n - 1))), n);
}

// One pass of the 8-point transform on eight vectors of independent lanes, before descaling: the
// same sums and products as the C code, in 32-bit lanes that wrap as its 32-bit JLONG does.
static inline void Idct8(const V in[8], V out[8]) {
  V z2 = in[2], z3 = in[6];
  V z1 = Mul(wasm_i32x4_add(z2, z3), 4433);
  V tmp2 = wasm_i32x4_add(z1, Mul(z3, -15137));
  V tmp3 = wasm_i32x4_add(z1, Mul(z2, 6270));
  V tmp0 = wasm_i32x4_shl(wasm_i32x4_add(in[0], in[4]), CONST_BITS);
  V tmp1 = wasm_i32x4_shl(wasm_i32x4_sub(in[0], in[4]), CONST_BITS);
  const V tmp10 = wasm_i32x4_add(tmp0, tmp3), tmp13 = wasm_i32x4_sub(tmp0, tmp3);
  const V tmp11 = wasm_i32x4_add(tmp1, tmp2), tmp12 = wasm_i32x4_sub(tmp1, tmp2);

  tmp0 = in[7], tmp1 = in[5], tmp2 = in[3], tmp3 = in[1];
  z1 = wasm_i32x4_add(tmp0, tmp3);
  z2 = wasm_i32x4_add(tmp1, tmp2);
  z3 = wasm_i32x4_add(tmp0, tmp2);
  V z4 = wasm_i32x4_add(tmp1, tmp3);
  const V z5 = Mul(wasm_i32x4_add(z3, z4), 9633);
  tmp0 = Mul(tmp0, 2446);
  tmp1 = Mul(tmp1, 16819);
  tmp2 = Mul(tmp2, 25172);
  tmp3 = Mul(tmp3, 12299);
  z1 = Mul(z1, -7373);
  z2 = Mul(z2, -20995);
  z3 = wasm_i32x4_add(Mul(z3, -16069), z5);
  z4 = wasm_i32x4_add(Mul(z4, -3196), z5);
  tmp0 = wasm_i32x4_add(tmp0, wasm_i32x4_add(z1, z3));
  tmp1 = wasm_i32x4_add(tmp1, wasm_i32x4_add(z2, z4));
  tmp2 = wasm_i32x4_add(tmp2, wasm_i32x4_add(z2, z3));
  tmp3 = wasm_i32x4_add(tmp3, wasm_i32x4_add(z1, z4));

  out[0] = wasm_i32x4_add(tmp10, tmp3), out[7] = wasm_i32x4_sub(tmp10, tmp3);
  out[1] = wasm_i32x4_add(tmp11, tmp2), out[6] = wasm_i32x4_sub(tmp11, tmp2);
  out[2] = wasm_i32x4_add(tmp12, tmp1), out[5] = wasm_i32x4_sub(tmp12, tmp1);
  out[3] = wasm_i32x4_add(tmp13, tmp0), out[4] = wasm_i32x4_sub(tmp13, tmp0);
}

static inline void Transpose4(V* a, V* b, V* c, V* d) {
  const V t0 = wasm_i32x4_shuffle(*a, *b, 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(*a, *b, 2, 6, 3, 7);
  const V t2 = wasm_i32x4_shuffle(*c, *d, 0, 4, 1, 5), t3 = wasm_i32x4_shuffle(*c, *d, 2, 6, 3, 7);
  *a = wasm_i32x4_shuffle(t0, t2, 0, 1, 4, 5), *b = wasm_i32x4_shuffle(t0, t2, 2, 3, 6, 7);
  *c = wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5), *d = wasm_i32x4_shuffle(t1, t3, 2, 3, 6, 7);
}

// libjpeg's post-IDCT range limit, range_limit[x & RANGE_MASK] on its 8-bit table: the low ten bits
// of x as a signed number, plus CENTERJSAMPLE, clamped to 0..255 (the clamp is the narrowing).
static inline V RangeLimit(V x) {
  return wasm_i32x4_add(wasm_i32x4_shr(wasm_i32x4_shl(x, 22), 22), wasm_i32x4_splat(CENTERJSAMPLE));
}

static int RangeLimitOne(int x) {
  x = (int)((unsigned)x << 22) >> 22;
  x += CENTERJSAMPLE;
  return x < 0 ? 0 : x > MAXJSAMPLE ? MAXJSAMPLE : x;
}

// The size of the C code's dequantisation steps: int in a build without libjpeg's own SIMD, short
// with it. Both are read here as they are.
const int kv_jsimd_step_size = sizeof(ISLOW_MULT_TYPE);

GLOBAL(int) jsimd_can_idct_islow(void) {
  return !kv_jsimd_off && BITS_IN_JSAMPLE == 8 && DCTSIZE == 8 && sizeof(JCOEF) == 2 &&
         (sizeof(ISLOW_MULT_TYPE) == 2 || sizeof(ISLOW_MULT_TYPE) == 4);
}

// Step k to k + 3 of row `row` as 32-bit lanes.
static inline V Steps(const ISLOW_MULT_TYPE* quant, int row, int half) {
  if (sizeof(ISLOW_MULT_TYPE) == 4) return wasm_v128_load(quant + 8 * row + 4 * half);
  const V q = wasm_v128_load(quant + 8 * row);
  return half ? wasm_i32x4_extend_high_i16x8(q) : wasm_i32x4_extend_low_i16x8(q);
}

GLOBAL(void)
jsimd_idct_islow(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
                 JSAMPARRAY output_buf, JDIMENSION output_col) {
  (void)cinfo;
  ++kv_jsimd_calls[0];
  const ISLOW_MULT_TYPE* quant = (const ISLOW_MULT_TYPE*)compptr->dct_table;
  V coef[8], acOr = wasm_i32x4_splat(0);
  for (int k = 0; k < 8; ++k) coef[k] = wasm_v128_load(coef_block + 8 * k);
  for (int k = 1; k < 8; ++k) acOr = wasm_v128_or(acOr, coef[k]);

  // A block with only its DC term (most of them): both of libjpeg's zero shortcuts apply, and
  // every sample is the DC's.
  const V rowZeroAc =
      wasm_v128_or(acOr, wasm_v128_and(coef[0], wasm_i16x8_make(0, -1, -1, -1, -1, -1, -1, -1)));
  if (!wasm_v128_any_true(rowZeroAc)) {
    const int dc = (int)((unsigned)(coef_block[0] * (int)quant[0]) << PASS1_BITS);
    const int value =
        RangeLimitOne((int)((unsigned)dc + (1u << (PASS1_BITS + 2))) >> (PASS1_BITS + 3));
    for (int r = 0; r < 8; ++r) memset(output_buf[r] + output_col, value, 8);
    return;
  }

  // Pass 1, columns: four per vector (lanes are columns). A column whose AC terms are all zero
  // takes the C code's shortcut, which differs from the full sums only where they overflow.
  const V colZero16 = wasm_i16x8_eq(acOr, wasm_i16x8_splat(0));
  V ws[2][8];
  for (int h = 0; h < 2; ++h) {
    V in[8], out[8];
    for (int k = 0; k < 8; ++k)
      in[k] = wasm_i32x4_mul(
          h ? wasm_i32x4_extend_high_i16x8(coef[k]) : wasm_i32x4_extend_low_i16x8(coef[k]),
          Steps(quant, k, h));
    const V colZero =
        h ? wasm_i32x4_extend_high_i16x8(colZero16) : wasm_i32x4_extend_low_i16x8(colZero16);
    const V dcval = wasm_i32x4_shl(in[0], PASS1_BITS);
    Idct8(in, out);
    for (int k = 0; k < 8; ++k)
      ws[h][k] = wasm_v128_bitselect(dcval, Descale(out[k], CONST_BITS - PASS1_BITS), colZero);
  }

  // Pass 2, rows: the workspace turned so that lanes are rows, four rows at a time; a row whose
  // terms after the first are all zero takes the C code's shortcut.
  for (int g = 0; g < 2; ++g) {
    V in[8], out[8];
    for (int h = 0; h < 2; ++h) {
      V a = ws[h][4 * g], b = ws[h][4 * g + 1], c = ws[h][4 * g + 2], d = ws[h][4 * g + 3];
      Transpose4(&a, &b, &c, &d);
      in[4 * h] = a, in[4 * h + 1] = b, in[4 * h + 2] = c, in[4 * h + 3] = d;
    }
    V rest = in[1];
    for (int j = 2; j < 8; ++j) rest = wasm_v128_or(rest, in[j]);
    const V rowZero = wasm_i32x4_eq(rest, wasm_i32x4_splat(0));
    const V dcval = Descale(in[0], PASS1_BITS + 3);
    Idct8(in, out);
    for (int j = 0; j < 8; ++j)
      out[j] = RangeLimit(
          wasm_v128_bitselect(dcval, Descale(out[j], CONST_BITS + PASS1_BITS + 3), rowZero));
    // Back to rows of samples: lanes are now columns again.
    Transpose4(&out[0], &out[1], &out[2], &out[3]);
    Transpose4(&out[4], &out[5], &out[6], &out[7]);
    for (int r = 0; r < 4; r += 2) {
      const V row0 = wasm_i16x8_narrow_i32x4(out[r], out[4 + r]);
      const V row1 = wasm_i16x8_narrow_i32x4(out[r + 1], out[5 + r]);
      const V bytes = wasm_u8x16_narrow_i16x8(row0, row1);
      wasm_v128_store64_lane(output_buf[4 * g + r] + output_col, bytes, 0);
      wasm_v128_store64_lane(output_buf[4 * g + r + 1] + output_col, bytes, 1);
    }
  }
}

// ---- YCbCr to RGB (jdcolext.c's ycc_rgb_convert), its tables' values computed in place ----

#define SCALEBITS 16
#define ONE_HALF ((JLONG)1 << (SCALEBITS - 1))
#undef FIX  // jdct.h's, for the DCT
#define FIX(x) ((JLONG)((x) * (1L << SCALEBITS) + 0.5))

GLOBAL(int) jsimd_can_ycc_rgb(void) {
  return !kv_jsimd_off && BITS_IN_JSAMPLE == 8;
}

// Red, green and blue of 4 pixels, 32-bit lanes, before the range limit.
static inline void YccToRgb4(V y, V cb, V cr, V* r, V* g, V* b) {
  cb = wasm_i32x4_sub(cb, wasm_i32x4_splat(CENTERJSAMPLE));
  cr = wasm_i32x4_sub(cr, wasm_i32x4_splat(CENTERJSAMPLE));
  const V half = wasm_i32x4_splat(ONE_HALF);
  *r = wasm_i32x4_add(y, wasm_i32x4_shr(wasm_i32x4_add(Mul(cr, FIX(1.40200)), half), SCALEBITS));
  *b = wasm_i32x4_add(y, wasm_i32x4_shr(wasm_i32x4_add(Mul(cb, FIX(1.77200)), half), SCALEBITS));
  const V cbG = wasm_i32x4_add(Mul(cb, -FIX(0.34414)), half), crG = Mul(cr, -FIX(0.71414));
  *g = wasm_i32x4_add(y, wasm_i32x4_shr(wasm_i32x4_add(cbG, crG), SCALEBITS));
}

// 16 pixels' channel from 16 of each component: four quarters narrowed (and so clamped) to bytes.
static inline void YccToRgb16(const JSAMPLE* y, const JSAMPLE* cb, const JSAMPLE* cr, V* r, V* g,
                              V* b) {
  const V y8 = wasm_v128_load(y), cb8 = wasm_v128_load(cb), cr8 = wasm_v128_load(cr);
  V rq[4], gq[4], bq[4];
  for (int q = 0; q < 4; ++q) {
    const V y16 = q < 2 ? wasm_u16x8_extend_low_u8x16(y8) : wasm_u16x8_extend_high_u8x16(y8);
    const V cb16 = q < 2 ? wasm_u16x8_extend_low_u8x16(cb8) : wasm_u16x8_extend_high_u8x16(cb8);
    const V cr16 = q < 2 ? wasm_u16x8_extend_low_u8x16(cr8) : wasm_u16x8_extend_high_u8x16(cr8);
    if (q % 2 == 0)
      YccToRgb4(wasm_u32x4_extend_low_u16x8(y16), wasm_u32x4_extend_low_u16x8(cb16),
                wasm_u32x4_extend_low_u16x8(cr16), &rq[q], &gq[q], &bq[q]);
    else
      YccToRgb4(wasm_u32x4_extend_high_u16x8(y16), wasm_u32x4_extend_high_u16x8(cb16),
                wasm_u32x4_extend_high_u16x8(cr16), &rq[q], &gq[q], &bq[q]);
  }
  *r = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(rq[0], rq[1]),
                               wasm_i16x8_narrow_i32x4(rq[2], rq[3]));
  *g = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(gq[0], gq[1]),
                               wasm_i16x8_narrow_i32x4(gq[2], gq[3]));
  *b = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(bq[0], bq[1]),
                               wasm_i16x8_narrow_i32x4(bq[2], bq[3]));
}

// Where red, green and blue go in a pixel of each RGB layout, and the pixel's size in bytes.
static void PixelLayout(J_COLOR_SPACE space, int* red, int* green, int* blue, int* size) {
  *red = 0, *green = 1, *blue = 2, *size = 3;
  switch (space) {
    case JCS_EXT_BGR:
      *red = 2, *blue = 0;
      break;
    case JCS_EXT_RGBX:
    case JCS_EXT_RGBA:
      *size = 4;
      break;
    case JCS_EXT_BGRX:
    case JCS_EXT_BGRA:
      *red = 2, *blue = 0, *size = 4;
      break;
    case JCS_EXT_XBGR:
    case JCS_EXT_ABGR:
      *red = 3, *green = 2, *blue = 1, *size = 4;
      break;
    case JCS_EXT_XRGB:
    case JCS_EXT_ARGB:
      *red = 1, *green = 2, *blue = 3, *size = 4;
      break;
    default:
      break;
  }
}

static inline JSAMPLE Clamp(int v) {
  return (JSAMPLE)(v < 0 ? 0 : v > MAXJSAMPLE ? MAXJSAMPLE : v);
}

GLOBAL(void)
jsimd_ycc_rgb_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf, JDIMENSION input_row,
                      JSAMPARRAY output_buf, int num_rows) {
  ++kv_jsimd_calls[1];
  // A fourth byte is opaque alpha (MAXJSAMPLE), as libjpeg writes it.
  int red, green, blue, size;
  PixelLayout(cinfo->out_color_space, &red, &green, &blue, &size);
  const int alpha = 6 - red - green - blue;
  const JDIMENSION width = cinfo->output_width;
  while (--num_rows >= 0) {
    const JSAMPLE* y = input_buf[0][input_row];
    const JSAMPLE* cb = input_buf[1][input_row];
    const JSAMPLE* cr = input_buf[2][input_row];
    ++input_row;
    JSAMPLE* out = *output_buf++;
    JDIMENSION col = 0;
    if (size == 3)  // RGB or BGR: three channels interleaved, the first red or blue
      for (; col + 16 <= width; col += 16) {
        V r, g, b;
        YccToRgb16(y + col, cb + col, cr + col, &r, &g, &b);
        if (red == 2) {
          const V t = r;
          r = b, b = t;
        }
        const V rgLo =
            wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const V rgHi =
            wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const V out0 =
            wasm_i8x16_shuffle(rgLo, b, 0, 1, 16, 2, 3, 17, 4, 5, 18, 6, 7, 19, 8, 9, 20, 10);
        const V mid = wasm_i8x16_shuffle(rgLo, rgHi, 11, 0, 12, 13, 0, 14, 15, 0, 16, 17, 0, 18, 19,
                                         0, 20, 21);
        const V out1 =
            wasm_i8x16_shuffle(mid, b, 0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15);
        const V out2 =
            wasm_i8x16_shuffle(rgHi, b, 26, 6, 7, 27, 8, 9, 28, 10, 11, 29, 12, 13, 30, 14, 15, 31);
        wasm_v128_store(out + 3 * col, out0);
        wasm_v128_store(out + 3 * col + 16, out1);
        wasm_v128_store(out + 3 * col + 32, out2);
      }
    for (; col < width; ++col) {
      const int yy = y[col], x = cb[col] - CENTERJSAMPLE, z = cr[col] - CENTERJSAMPLE;
      JSAMPLE* pixel = out + size * col;
      pixel[red] = Clamp(yy + (int)((FIX(1.40200) * z + ONE_HALF) >> SCALEBITS));
      pixel[green] =
          Clamp(yy + (int)(((-FIX(0.34414)) * x + ONE_HALF + (-FIX(0.71414)) * z) >> SCALEBITS));
      pixel[blue] = Clamp(yy + (int)((FIX(1.77200) * x + ONE_HALF) >> SCALEBITS));
      if (size == 4) pixel[alpha] = MAXJSAMPLE;
    }
  }
}

// ---- RGB to YCbCr (jccolext.c's rgb_ycc_convert), its table's values computed in place ----

GLOBAL(int) jsimd_can_rgb_ycc(void) {
  return !kv_jsimd_off && BITS_IN_JSAMPLE == 8;
}

// One channel of 16 three-byte pixels from their 48 bytes.
#define KV_CHANNEL(in0, in1, in2, a, b) wasm_i8x16_shuffle(wasm_i8x16_shuffle(in0, in1, a), in2, b)
#define KV_FIRST 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0
#define KV_FIRST_END 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29
#define KV_SECOND 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0
#define KV_SECOND_END 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30
#define KV_THIRD 2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0
#define KV_THIRD_END 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31

// (r x cr + g x cg + b x cb + offset) >> SCALEBITS for 16 pixels, as bytes.
static inline V Weighted16(V r, V g, V b, JLONG cr, JLONG cg, JLONG cb, JLONG offset) {
  V quarter[4];
  for (int q = 0; q < 4; ++q) {
    const V r16 = q < 2 ? wasm_u16x8_extend_low_u8x16(r) : wasm_u16x8_extend_high_u8x16(r);
    const V g16 = q < 2 ? wasm_u16x8_extend_low_u8x16(g) : wasm_u16x8_extend_high_u8x16(g);
    const V b16 = q < 2 ? wasm_u16x8_extend_low_u8x16(b) : wasm_u16x8_extend_high_u8x16(b);
    const V r32 = q % 2 ? wasm_u32x4_extend_high_u16x8(r16) : wasm_u32x4_extend_low_u16x8(r16);
    const V g32 = q % 2 ? wasm_u32x4_extend_high_u16x8(g16) : wasm_u32x4_extend_low_u16x8(g16);
    const V b32 = q % 2 ? wasm_u32x4_extend_high_u16x8(b16) : wasm_u32x4_extend_low_u16x8(b16);
    const V sum = wasm_i32x4_add(wasm_i32x4_add(Mul(r32, cr), Mul(g32, cg)),
                                 wasm_i32x4_add(Mul(b32, cb), wasm_i32x4_splat(offset)));
    quarter[q] = wasm_i32x4_shr(sum, SCALEBITS);
  }
  return wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(quarter[0], quarter[1]),
                                 wasm_i16x8_narrow_i32x4(quarter[2], quarter[3]));
}

#define KV_CBCR_OFFSET ((JLONG)CENTERJSAMPLE << SCALEBITS)

GLOBAL(void)
jsimd_rgb_ycc_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf,
                      JDIMENSION output_row, int num_rows) {
  ++kv_jsimd_calls[6];
  int red, green, blue, size;
  PixelLayout(cinfo->in_color_space, &red, &green, &blue, &size);
  const JLONG yr = FIX(0.29900), yg = FIX(0.58700), yb = FIX(0.11400);
  const JLONG cbr = -FIX(0.16874), cbg = -FIX(0.33126), half = FIX(0.50000);
  const JLONG crg = -FIX(0.41869), crb = -FIX(0.08131);
  const JLONG chromaOffset = KV_CBCR_OFFSET + ONE_HALF - 1;
  const JDIMENSION width = cinfo->image_width;
  while (--num_rows >= 0) {
    const JSAMPLE* in = *input_buf++;
    JSAMPLE* y = output_buf[0][output_row];
    JSAMPLE* cb = output_buf[1][output_row];
    JSAMPLE* cr = output_buf[2][output_row];
    ++output_row;
    JDIMENSION col = 0;
    if (size == 3)  // RGB or BGR
      for (; col + 16 <= width; col += 16) {
        const V in0 = wasm_v128_load(in + 3 * col), in1 = wasm_v128_load(in + 3 * col + 16);
        const V in2 = wasm_v128_load(in + 3 * col + 32);
        const V first = KV_CHANNEL(in0, in1, in2, KV_FIRST, KV_FIRST_END);
        const V second = KV_CHANNEL(in0, in1, in2, KV_SECOND, KV_SECOND_END);
        const V third = KV_CHANNEL(in0, in1, in2, KV_THIRD, KV_THIRD_END);
        const V r = red == 0 ? first : third, g = second, b = red == 0 ? third : first;
        wasm_v128_store(y + col, Weighted16(r, g, b, yr, yg, yb, ONE_HALF));
        wasm_v128_store(cb + col, Weighted16(r, g, b, cbr, cbg, half, chromaOffset));
        wasm_v128_store(cr + col, Weighted16(r, g, b, half, crg, crb, chromaOffset));
      }
    for (; col < width; ++col) {
      const JSAMPLE* pixel = in + size * col;
      const JLONG r = pixel[red], g = pixel[green], b = pixel[blue];
      y[col] = (JSAMPLE)((yr * r + yg * g + yb * b + ONE_HALF) >> SCALEBITS);
      cb[col] = (JSAMPLE)((cbr * r + cbg * g + half * b + chromaOffset) >> SCALEBITS);
      cr[col] = (JSAMPLE)((half * r + crg * g + crb * b + chromaOffset) >> SCALEBITS);
    }
  }
}

// ---- Fancy upsampling (jdsample.c's h2v2_fancy_upsample and h2v1_fancy_upsample) ----

GLOBAL(int) jsimd_can_h2v2_fancy_upsample(void) {
  return !kv_jsimd_off && BITS_IN_JSAMPLE == 8;
}
GLOBAL(int) jsimd_can_h2v1_fancy_upsample(void) {
  return !kv_jsimd_off && BITS_IN_JSAMPLE == 8;
}

static inline V Load8(const JSAMPLE* p) {
  return wasm_u16x8_load8x8(p);
}

// Two output samples for each of 8 inputs, interleaved, from 16-bit "even" and "odd" results.
static inline void StorePairs(JSAMPLE* out, V even, V odd) {
  const V e = wasm_u8x16_narrow_i16x8(even, even), o = wasm_u8x16_narrow_i16x8(odd, odd);
  wasm_v128_store(out,
                  wasm_i8x16_shuffle(e, o, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

GLOBAL(void)
jsimd_h2v2_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info* compptr,
                          JSAMPARRAY input_data, JSAMPARRAY* output_data_ptr) {
  ++kv_jsimd_calls[2];
  JSAMPARRAY output_data = *output_data_ptr;
  const int width = (int)compptr->downsampled_width;  // above 2: libjpeg asks only then
  const V three = wasm_i16x8_splat(3);
  for (int inrow = 0, outrow = 0; outrow < cinfo->max_v_samp_factor; ++inrow) {
    for (int v = 0; v < 2; ++v) {
      const JSAMPLE* in0 = input_data[inrow];
      const JSAMPLE* in1 = input_data[v == 0 ? inrow - 1 : inrow + 1];
      JSAMPLE* out = output_data[outrow++];
#define COLSUM(c) (in0[c] * 3 + in1[c])
      out[0] = (JSAMPLE)((COLSUM(0) * 4 + 8) >> 4);
      out[1] = (JSAMPLE)((COLSUM(0) * 3 + COLSUM(1) + 7) >> 4);
      int c = 1;
      for (; c + 8 < width; c += 8) {  // columns c - 1 to c + 8 exist
        const V last =
            wasm_i16x8_add(wasm_i16x8_mul(Load8(in0 + c - 1), three), Load8(in1 + c - 1));
        const V here = wasm_i16x8_add(wasm_i16x8_mul(Load8(in0 + c), three), Load8(in1 + c));
        const V next =
            wasm_i16x8_add(wasm_i16x8_mul(Load8(in0 + c + 1), three), Load8(in1 + c + 1));
        const V here3 = wasm_i16x8_mul(here, three);
        const V even =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(here3, last), wasm_i16x8_splat(8)), 4);
        const V odd =
            wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(here3, next), wasm_i16x8_splat(7)), 4);
        StorePairs(out + 2 * c, even, odd);
      }
      for (; c < width - 1; ++c) {
        out[2 * c] = (JSAMPLE)((COLSUM(c) * 3 + COLSUM(c - 1) + 8) >> 4);
        out[2 * c + 1] = (JSAMPLE)((COLSUM(c) * 3 + COLSUM(c + 1) + 7) >> 4);
      }
      out[2 * c] = (JSAMPLE)((COLSUM(c) * 3 + COLSUM(c - 1) + 8) >> 4);
      out[2 * c + 1] = (JSAMPLE)((COLSUM(c) * 4 + 7) >> 4);
#undef COLSUM
    }
  }
}

GLOBAL(void)
jsimd_h2v1_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info* compptr,
                          JSAMPARRAY input_data, JSAMPARRAY* output_data_ptr) {
  ++kv_jsimd_calls[3];
  JSAMPARRAY output_data = *output_data_ptr;
  const int width = (int)compptr->downsampled_width;  // above 2: libjpeg asks only then
  const V three = wasm_i16x8_splat(3);
  for (int row = 0; row < cinfo->max_v_samp_factor; ++row) {
    const JSAMPLE* in = input_data[row];
    JSAMPLE* out = output_data[row];
    out[0] = in[0];
    out[1] = (JSAMPLE)((in[0] * 3 + in[1] + 2) >> 2);
    int c = 1;
    for (; c + 8 < width; c += 8) {
      const V here3 = wasm_i16x8_mul(Load8(in + c), three);
      const V even = wasm_u16x8_shr(
          wasm_i16x8_add(wasm_i16x8_add(here3, Load8(in + c - 1)), wasm_i16x8_splat(1)), 2);
      const V odd = wasm_u16x8_shr(
          wasm_i16x8_add(wasm_i16x8_add(here3, Load8(in + c + 1)), wasm_i16x8_splat(2)), 2);
      StorePairs(out + 2 * c, even, odd);
    }
    for (; c < width - 1; ++c) {
      out[2 * c] = (JSAMPLE)((in[c] * 3 + in[c - 1] + 1) >> 2);
      out[2 * c + 1] = (JSAMPLE)((in[c] * 3 + in[c + 1] + 2) >> 2);
    }
    out[2 * c] = (JSAMPLE)((in[c] * 3 + in[c - 1] + 1) >> 2);
    out[2 * c + 1] = in[c];
  }
}

// ---- The encoder's sample conversion, integer forward DCT (jfdctint.c) and quantisation ----
// (jcdctmgr.c), for the build's 32-bit DCTELEM.

#define KV_DCT32 (BITS_IN_JSAMPLE == 8 && sizeof(DCTELEM) == 4 && sizeof(UDCTELEM2) == 8)

GLOBAL(int) jsimd_can_convsamp(void) {
  return !kv_jsimd_off && KV_DCT32;
}
GLOBAL(int) jsimd_can_fdct_islow(void) {
  return !kv_jsimd_off && KV_DCT32;
}
GLOBAL(int) jsimd_can_quantize(void) {
  return !kv_jsimd_off && KV_DCT32;
}

GLOBAL(void) jsimd_convsamp(JSAMPARRAY sample_data, JDIMENSION start_col, DCTELEM* workspace) {
  const V center = wasm_i32x4_splat(CENTERJSAMPLE);
  for (int r = 0; r < 8; ++r) {
    const V bytes = wasm_u16x8_load8x8(sample_data[r] + start_col);
    wasm_v128_store(workspace + 8 * r, wasm_i32x4_sub(wasm_u32x4_extend_low_u16x8(bytes), center));
    wasm_v128_store(workspace + 8 * r + 4,
                    wasm_i32x4_sub(wasm_u32x4_extend_high_u16x8(bytes), center));
  }
}

// One pass of the forward transform on eight vectors of independent lanes; the first pass keeps
// PASS1_BITS more bits (its DC and 4 terms are shifted up, not descaled).
static inline void Fdct8(const V d[8], V o[8], int firstPass) {
  const int n = firstPass ? CONST_BITS - PASS1_BITS : CONST_BITS + PASS1_BITS;
  const V tmp0 = wasm_i32x4_add(d[0], d[7]), tmp7 = wasm_i32x4_sub(d[0], d[7]);
  const V tmp1 = wasm_i32x4_add(d[1], d[6]), tmp6 = wasm_i32x4_sub(d[1], d[6]);
  const V tmp2 = wasm_i32x4_add(d[2], d[5]), tmp5 = wasm_i32x4_sub(d[2], d[5]);
  const V tmp3 = wasm_i32x4_add(d[3], d[4]), tmp4 = wasm_i32x4_sub(d[3], d[4]);
  const V tmp10 = wasm_i32x4_add(tmp0, tmp3), tmp13 = wasm_i32x4_sub(tmp0, tmp3);
  const V tmp11 = wasm_i32x4_add(tmp1, tmp2), tmp12 = wasm_i32x4_sub(tmp1, tmp2);
  if (firstPass) {
    o[0] = wasm_i32x4_shl(wasm_i32x4_add(tmp10, tmp11), PASS1_BITS);
    o[4] = wasm_i32x4_shl(wasm_i32x4_sub(tmp10, tmp11), PASS1_BITS);
  } else {
    o[0] = Descale(wasm_i32x4_add(tmp10, tmp11), PASS1_BITS);
    o[4] = Descale(wasm_i32x4_sub(tmp10, tmp11), PASS1_BITS);
  }
  V z1 = Mul(wasm_i32x4_add(tmp12, tmp13), 4433);
  o[2] = Descale(wasm_i32x4_add(z1, Mul(tmp13, 6270)), n);
  o[6] = Descale(wasm_i32x4_add(z1, Mul(tmp12, -15137)), n);

  z1 = wasm_i32x4_add(tmp4, tmp7);
  V z2 = wasm_i32x4_add(tmp5, tmp6), z3 = wasm_i32x4_add(tmp4, tmp6);
  V z4 = wasm_i32x4_add(tmp5, tmp7);
  const V z5 = Mul(wasm_i32x4_add(z3, z4), 9633);
  const V t4 = Mul(tmp4, 2446), t5 = Mul(tmp5, 16819), t6 = Mul(tmp6, 25172);
  const V t7 = Mul(tmp7, 12299);
  z1 = Mul(z1, -7373);
  z2 = Mul(z2, -20995);
  z3 = wasm_i32x4_add(Mul(z3, -16069), z5);
  z4 = wasm_i32x4_add(Mul(z4, -3196), z5);
  o[7] = Descale(wasm_i32x4_add(t4, wasm_i32x4_add(z1, z3)), n);
  o[5] = Descale(wasm_i32x4_add(t5, wasm_i32x4_add(z2, z4)), n);
  o[3] = Descale(wasm_i32x4_add(t6, wasm_i32x4_add(z2, z3)), n);
  o[1] = Descale(wasm_i32x4_add(t7, wasm_i32x4_add(z1, z4)), n);
}

// The 8 x 8 block of 32-bit values (v[2 * row + half]) turned about its diagonal.
static inline void Transpose8(V v[16]) {
  V t[16];
  for (int br = 0; br < 2; ++br)
    for (int bc = 0; bc < 2; ++bc) {
      V a = v[2 * (4 * br) + bc], b = v[2 * (4 * br + 1) + bc];
      V c = v[2 * (4 * br + 2) + bc], d = v[2 * (4 * br + 3) + bc];
      Transpose4(&a, &b, &c, &d);
      t[2 * (4 * bc) + br] = a, t[2 * (4 * bc + 1) + br] = b;
      t[2 * (4 * bc + 2) + br] = c, t[2 * (4 * bc + 3) + br] = d;
    }
  for (int i = 0; i < 16; ++i) v[i] = t[i];
}

GLOBAL(void) jsimd_fdct_islow(DCTELEM* data) {
  ++kv_jsimd_calls[4];
  V v[16];
  for (int i = 0; i < 16; ++i) v[i] = wasm_v128_load(data + 4 * i);
  // Pass 1 runs along the rows: turned, a vector holds one column of four rows.
  Transpose8(v);
  for (int h = 0; h < 2; ++h) {
    V d[8], o[8];
    for (int j = 0; j < 8; ++j) d[j] = v[2 * j + h];
    Fdct8(d, o, 1);
    for (int j = 0; j < 8; ++j) v[2 * j + h] = o[j];
  }
  // Pass 2 runs down the columns: turned back, a vector holds one row of four columns.
  Transpose8(v);
  for (int h = 0; h < 2; ++h) {
    V d[8], o[8];
    for (int k = 0; k < 8; ++k) d[k] = v[2 * k + h];
    Fdct8(d, o, 0);
    for (int k = 0; k < 8; ++k) wasm_v128_store(data + 8 * k + 4 * h, o[k]);
  }
}

// Two lanes of (|t| + correction) x reciprocal >> (shift + 32), in doubles: the product is below
// 2^50 and the scale a power of two, so every step is exact and the floor is the C code's shift.
static inline V Quotient2(V magnitude, V recip, V shift) {
  const V product =
      wasm_f64x2_mul(wasm_f64x2_convert_low_u32x4(magnitude), wasm_f64x2_convert_low_u32x4(recip));
  const V exponent =
      wasm_i64x2_sub(wasm_i64x2_splat(1023 - 32), wasm_i64x2_extend_low_i32x4(shift));
  const V scale = wasm_i64x2_shl(exponent, 52);
  return wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_floor(wasm_f64x2_mul(product, scale)));
}

GLOBAL(void) jsimd_quantize(JCOEFPTR coef_block, DCTELEM* divisors, DCTELEM* workspace) {
  ++kv_jsimd_calls[5];
  for (int i = 0; i < DCTSIZE2; i += 8) {
    V q[2];
    for (int h = 0; h < 2; ++h) {
      const int at = i + 4 * h;
      const V t = wasm_v128_load(workspace + at);
      const V recip = wasm_v128_load(divisors + at);
      const V corr = wasm_v128_load(divisors + DCTSIZE2 + at);
      const V shift = wasm_v128_load(divisors + 3 * DCTSIZE2 + at);
      const V magnitude = wasm_i32x4_add(wasm_i32x4_abs(t), corr);
      const V lo = Quotient2(magnitude, recip, shift);
      const V hi = Quotient2(wasm_i32x4_shuffle(magnitude, magnitude, 2, 3, 0, 1),
                             wasm_i32x4_shuffle(recip, recip, 2, 3, 0, 1),
                             wasm_i32x4_shuffle(shift, shift, 2, 3, 0, 1));
      const V quotient = wasm_i32x4_shuffle(lo, hi, 0, 1, 4, 5);
      const V sign = wasm_i32x4_shr(t, 31);
      q[h] = wasm_i32x4_sub(wasm_v128_xor(quotient, sign), sign);
    }
    wasm_v128_store(coef_block + i, wasm_i16x8_narrow_i32x4(q[0], q[1]));
  }
}

// ---- Everything else: not available, so libjpeg keeps its C routines ----

GLOBAL(int) jsimd_can_rgb_gray(void) {
  return 0;
}
GLOBAL(int) jsimd_can_ycc_rgb565(void) {
  return 0;
}
GLOBAL(int) jsimd_c_can_null_convert(void) {
  return 0;
}
GLOBAL(void)
jsimd_rgb_gray_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf,
                       JDIMENSION output_row, int num_rows) {}
GLOBAL(void)
jsimd_ycc_rgb565_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf, JDIMENSION input_row,
                         JSAMPARRAY output_buf, int num_rows) {}
GLOBAL(void)
jsimd_c_null_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf, JSAMPIMAGE output_buf,
                     JDIMENSION output_row, int num_rows) {}
GLOBAL(int) jsimd_can_h2v2_downsample(void) {
  return 0;
}
GLOBAL(int) jsimd_can_h2v1_downsample(void) {
  return 0;
}
GLOBAL(int) jsimd_can_h2v2_smooth_downsample(void) {
  return 0;
}
GLOBAL(void)
jsimd_h2v2_downsample(j_compress_ptr cinfo, jpeg_component_info* compptr, JSAMPARRAY input_data,
                      JSAMPARRAY output_data) {}
GLOBAL(void)
jsimd_h2v2_smooth_downsample(j_compress_ptr cinfo, jpeg_component_info* compptr,
                             JSAMPARRAY input_data, JSAMPARRAY output_data) {}
GLOBAL(void)
jsimd_h2v1_downsample(j_compress_ptr cinfo, jpeg_component_info* compptr, JSAMPARRAY input_data,
                      JSAMPARRAY output_data) {}
GLOBAL(int) jsimd_can_h2v2_upsample(void) {
  return 0;
}
GLOBAL(int) jsimd_can_h2v1_upsample(void) {
  return 0;
}
GLOBAL(int) jsimd_can_int_upsample(void) {
  return 0;
}
GLOBAL(void)
jsimd_int_upsample(j_decompress_ptr cinfo, jpeg_component_info* compptr, JSAMPARRAY input_data,
                   JSAMPARRAY* output_data_ptr) {}
GLOBAL(void)
jsimd_h2v2_upsample(j_decompress_ptr cinfo, jpeg_component_info* compptr, JSAMPARRAY input_data,
                    JSAMPARRAY* output_data_ptr) {}
GLOBAL(void)
jsimd_h2v1_upsample(j_decompress_ptr cinfo, jpeg_component_info* compptr, JSAMPARRAY input_data,
                    JSAMPARRAY* output_data_ptr) {}
GLOBAL(int) jsimd_can_h1v2_fancy_upsample(void) {
  return 0;
}
GLOBAL(void)
jsimd_h1v2_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info* compptr,
                          JSAMPARRAY input_data, JSAMPARRAY* output_data_ptr) {}
GLOBAL(int) jsimd_can_h2v2_merged_upsample(void) {
  return 0;
}
GLOBAL(int) jsimd_can_h2v1_merged_upsample(void) {
  return 0;
}
GLOBAL(void)
jsimd_h2v2_merged_upsample(j_decompress_ptr cinfo, JSAMPIMAGE input_buf,
                           JDIMENSION in_row_group_ctr, JSAMPARRAY output_buf) {}
GLOBAL(void)
jsimd_h2v1_merged_upsample(j_decompress_ptr cinfo, JSAMPIMAGE input_buf,
                           JDIMENSION in_row_group_ctr, JSAMPARRAY output_buf) {}
GLOBAL(int) jsimd_can_convsamp_float(void) {
  return 0;
}
GLOBAL(void)
jsimd_convsamp_float(JSAMPARRAY sample_data, JDIMENSION start_col, FAST_FLOAT* workspace) {}
GLOBAL(int) jsimd_can_fdct_ifast(void) {
  return 0;
}
GLOBAL(int) jsimd_can_fdct_float(void) {
  return 0;
}
GLOBAL(void) jsimd_fdct_ifast(DCTELEM* data) {}
GLOBAL(void) jsimd_fdct_float(FAST_FLOAT* data) {}
GLOBAL(int) jsimd_can_quantize_float(void) {
  return 0;
}
GLOBAL(void)
jsimd_quantize_float(JCOEFPTR coef_block, FAST_FLOAT* divisors, FAST_FLOAT* workspace) {}
GLOBAL(int) jsimd_can_idct_2x2(void) {
  return 0;
}
GLOBAL(int) jsimd_can_idct_4x4(void) {
  return 0;
}
GLOBAL(int) jsimd_can_idct_6x6(void) {
  return 0;
}
GLOBAL(int) jsimd_can_idct_12x12(void) {
  return 0;
}
GLOBAL(void)
jsimd_idct_2x2(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
               JSAMPARRAY output_buf, JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_4x4(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
               JSAMPARRAY output_buf, JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_6x6(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
               JSAMPARRAY output_buf, JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_12x12(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
                 JSAMPARRAY output_buf, JDIMENSION output_col) {}
GLOBAL(int) jsimd_can_idct_ifast(void) {
  return 0;
}
GLOBAL(int) jsimd_can_idct_float(void) {
  return 0;
}
GLOBAL(void)
jsimd_idct_ifast(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
                 JSAMPARRAY output_buf, JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_float(j_decompress_ptr cinfo, jpeg_component_info* compptr, JCOEFPTR coef_block,
                 JSAMPARRAY output_buf, JDIMENSION output_col) {}
GLOBAL(int) jsimd_can_huff_encode_one_block(void) {
  return 0;
}
GLOBAL(JOCTET*)
jsimd_huff_encode_one_block(void* state, JOCTET* buffer, JCOEFPTR block, int last_dc_val,
                            c_derived_tbl* dctbl, c_derived_tbl* actbl) {
  return NULL;
}
GLOBAL(int) jsimd_can_encode_mcu_AC_first_prepare(void) {
  return 0;
}
GLOBAL(void)
jsimd_encode_mcu_AC_first_prepare(const JCOEF* block, const int* jpeg_natural_order_start, int Sl,
                                  int Al, UJCOEF* values, size_t* zerobits) {}
GLOBAL(int) jsimd_can_encode_mcu_AC_refine_prepare(void) {
  return 0;
}
GLOBAL(int)
jsimd_encode_mcu_AC_refine_prepare(const JCOEF* block, const int* jpeg_natural_order_start, int Sl,
                                   int Al, UJCOEF* absvalues, size_t* bits) {
  return 0;
}
