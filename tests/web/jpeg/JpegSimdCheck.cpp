// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the WebAssembly libjpeg's SIMD128 hooks against its C routines, run by node for
// JpegSimdTest:
//   jpeg-simd-check idct          random and extreme coefficient blocks through both inverse DCTs
//   jpeg-simd-check decode FILE   the file decoded with the hooks and without, in four RGB layouts,
//                                 then encoded again both ways (BGR rows, as the core writes them)
//                                 at qualities from the finest steps to the coarsest
// Prints what it compared and how often each hook ran; exit status 0 when every byte agreed, 1 at
// the first difference (said where), 2 when libjpeg refused the file (its message).
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <cstddef>
#include <jpeglib.h>
// clang-format on

extern "C" {
extern int kv_jsimd_off;
extern const int kv_jsimd_step_size;
extern unsigned long kv_jsimd_calls[7];
void jpeg_idct_islow(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);
void jsimd_idct_islow(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION);
}

namespace {

struct Failure {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  Failure* failure = reinterpret_cast<Failure*>(cinfo->err);
  cinfo->err->format_message(cinfo, failure->message);
  std::longjmp(failure->jump, 1);
}

// The whole picture as libjpeg decodes it into the layout; false (with the message) on failure.
bool Decode(const std::vector<unsigned char>& file, J_COLOR_SPACE layout, bool hooks,
            std::vector<unsigned char>& pixels, std::string& message, int* width = nullptr,
            int* height = nullptr) {
  jpeg_decompress_struct cinfo;
  Failure failure;
  cinfo.err = jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = ErrorExit;
  if (setjmp(failure.jump)) {
    message = failure.message;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space != JCS_GRAYSCALE) cinfo.out_color_space = layout;
  kv_jsimd_off = hooks ? 0 : 1;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  pixels.assign(stride * cinfo.output_height, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  if (width) *width = int(cinfo.output_width), *height = int(cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  kv_jsimd_off = 0;
  return true;
}

// BGR rows encoded as the core encodes them (libjpeg's defaults, 2x2 chroma, the integer DCT).
std::vector<unsigned char> Encode(const std::vector<unsigned char>& bgr, int width, int height,
                                  int quality, bool hooks) {
  if (bgr.empty()) return {};
  jpeg_compress_struct c;
  jpeg_error_mgr mgr;
  c.err = jpeg_std_error(&mgr);
  jpeg_create_compress(&c);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = JDIMENSION(width), c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.dct_method = JDCT_ISLOW;
  kv_jsimd_off = hooks ? 0 : 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(bgr.data()) + size_t(width) * 3 * c.next_scanline;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  kv_jsimd_off = 0;
  std::vector<unsigned char> out(data, data + size);
  std::free(data);
  return out;
}

int CheckDecode(const char* path) {
  std::vector<unsigned char> file;
  if (FILE* f = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) file.push_back((unsigned char)c);
    std::fclose(f);
  } else {
    std::printf("cannot read %s\n", path);
    return 2;
  }
  const struct {
    J_COLOR_SPACE space;
    const char* name;
  } layouts[] = {
      {JCS_RGB, "RGB"}, {JCS_EXT_BGR, "BGR"}, {JCS_EXT_BGRA, "BGRA"}, {JCS_EXT_XRGB, "XRGB"}};
  for (const auto& layout : layouts) {
    std::vector<unsigned char> plain, hooked;
    std::string message;
    if (!Decode(file, layout.space, false, plain, message) ||
        !Decode(file, layout.space, true, hooked, message)) {
      std::printf("libjpeg: %s\n", message.c_str());
      return 2;
    }
    if (plain != hooked) {
      size_t at = 0;
      while (at < plain.size() && plain[at] == hooked[at]) ++at;
      std::printf("%s: byte %zu differs (C %d, SIMD %d)\n", layout.name, at,
                  at < plain.size() ? plain[at] : -1, at < hooked.size() ? hooked[at] : -1);
      return 1;
    }
    std::printf("%s: %zu bytes agree\n", layout.name, plain.size());
  }
  std::vector<unsigned char> bgr;
  int width = 0, height = 0;
  std::string message;
  if (!Decode(file, JCS_EXT_BGR, false, bgr, message, &width, &height)) return 2;
  if (bgr.size() != size_t(width) * height * 3) bgr.clear();  // grey: nothing to encode as BGR
  for (int quality : {100, 90, 50, 5}) {
    const std::vector<unsigned char> plain = Encode(bgr, width, height, quality, false);
    const std::vector<unsigned char> hooked = Encode(bgr, width, height, quality, true);
    if (plain != hooked) {
      std::printf("encoded at quality %d: %zu and %zu bytes, not the same\n", quality, plain.size(),
                  hooked.size());
      return 1;
    }
    std::printf("encoded at quality %d: %zu bytes agree\n", quality, plain.size());
  }
  std::printf("calls idct %lu ycc %lu h2v2 %lu h2v1 %lu fdct %lu quantize %lu rgb %lu\n",
              kv_jsimd_calls[0], kv_jsimd_calls[1], kv_jsimd_calls[2], kv_jsimd_calls[3],
              kv_jsimd_calls[4], kv_jsimd_calls[5], kv_jsimd_calls[6]);
  return 0;
}

// A decoder started on a small picture of libjpeg's own making, for its range-limit table.
struct StartedDecoder {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr mgr;
  std::vector<unsigned char> file;
  StartedDecoder() {
    jpeg_compress_struct c;
    c.err = jpeg_std_error(&mgr);
    jpeg_create_compress(&c);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &data, &size);
    c.image_width = c.image_height = 8;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    unsigned char grey[8] = {};
    for (int y = 0; y < 8; ++y) {
      JSAMPROW row = grey;
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    file.assign(data, data + size);
    std::free(data);
    cinfo.err = jpeg_std_error(&mgr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
  }
  ~StartedDecoder() { jpeg_destroy_decompress(&cinfo); }
};

uint32_t state = 12345;
uint32_t Next() {
  return state = state * 1664525u + 1013904223u;
}

int CheckIdct() {
  StartedDecoder decoder;
  // Kinds of block: small coefficients and steps (photographs), sparse ones (most AC terms zero,
  // so both of libjpeg's zero shortcuts, per column and per row, mix with full sums), only a DC
  // term, and extremes that overflow the 32-bit sums (damaged files).
  const char* kinds[] = {"small", "sparse", "DC only", "one column", "one row", "extreme"};
  long blocks = 0;
  for (int kind = 0; kind < 6; ++kind)
    for (int n = 0; n < 20000; ++n) {
      short coef[64] = {}, shortSteps[64];
      int intSteps[64];
      for (int k = 0; k < 64; ++k) {
        const uint32_t r = Next();
        // libjpeg's steps are 1 to 65535, stored as short (negative above 32767) or int.
        intSteps[k] = kind == 5 ? int(1 + (r >> 16) % 65535) : int(1 + (r >> 24) % 64);
        shortSteps[k] = short(intSteps[k]);
        const int column = k % 8, row = k / 8;
        const bool used = kind == 0 || kind == 5 || (kind == 1 && (r & 7) == 0) || k == 0 ||
                          (kind == 3 && column == int(Next() % 8)) || (kind == 4 && row == 0);
        if (used) coef[k] = kind == 5 ? short(Next() >> 16) : short(int(Next() % 512) - 256);
      }
      jpeg_component_info comp{};
      comp.dct_table = kv_jsimd_step_size == 2 ? static_cast<void*>(shortSteps) : intSteps;
      unsigned char c[8][12], s[8][12];
      std::memset(c, 0x55, sizeof c), std::memset(s, 0x55, sizeof s);
      JSAMPROW crow[8], srow[8];
      for (int r = 0; r < 8; ++r) crow[r] = c[r], srow[r] = s[r];
      jpeg_idct_islow(&decoder.cinfo, &comp, coef, crow, 2);
      jsimd_idct_islow(&decoder.cinfo, &comp, coef, srow, 2);
      if (std::memcmp(c, s, sizeof c) != 0) {
        std::printf("%s block %d differs\n", kinds[kind], n);
        return 1;
      }
      ++blocks;
    }
  std::printf("blocks %ld agree\n", blocks);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "idct") return CheckIdct();
  if (argc == 3 && std::string(argv[1]) == "decode") return CheckDecode(argv[2]);
  std::printf("usage: jpeg-simd-check idct | decode FILE\n");
  return 2;
}
