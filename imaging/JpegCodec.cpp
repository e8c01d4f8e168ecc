#include "imaging/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/Error.h"

namespace kv {

namespace {

// libjpeg reports fatal errors through error_exit, whose default ends the process. Ours copies the
// message and jumps back to the setjmp in the calling frame; no C++ object with a destructor lives
// in the frames the jump crosses.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void SilentOutput(j_common_ptr) {}

struct EncodeResult {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Plain C frame: returns false with the message filled on failure.
bool EncodeRaw(const Bitmap& bitmap, int quality, EncodeResult& out, char* message) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = SilentOutput;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out.buffer);
    out.buffer = nullptr;
    std::strcpy(message, err.message);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out.buffer, &out.size);
  cinfo.image_width = JDIMENSION(bitmap.Width());
  cinfo.image_height = JDIMENSION(bitmap.Height());
  cinfo.input_components = bitmap.BytesPerPixel();
  // Blue-green-red rows go in as they are: libjpeg-turbo converts them as it would RGB.
  cinfo.in_color_space = bitmap.BytesPerPixel() == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.Data() + size_t(cinfo.next_scanline) * bitmap.BytesPerLine());
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.Empty()) throw KvError("Cannot encode an empty picture");
  EncodeResult out;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!EncodeRaw(bitmap, quality, out, message)) throw KvError(std::string("JPEG encoding failed: ") + message);
  std::vector<uint8_t> bytes(out.buffer, out.buffer + out.size);
  std::free(out.buffer);
  return bytes;
}

}  // namespace kv
