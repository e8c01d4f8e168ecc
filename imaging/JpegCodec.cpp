#include "imaging/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "imaging/PictureFile.h"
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

// The standard tables scaled by a percentage (as jpeg_set_quality scales them for a whole quality),
// optimised Huffman tables, and 4:4:4 when asked; still baseline and sequential.
void ApplyTuning(jpeg_compress_struct& cinfo, const TunedEncoding& tuned) {
  if (tuned.tenths == 0) {
    jpeg_set_linear_quality(&cinfo, tuned.tableScale, TRUE);
  } else {
    // The standard tables are not public, but scaled by 100 % they are themselves; scaled here in
    // tenths of a percent, rounded as libjpeg rounds, then added unscaled.
    jpeg_set_linear_quality(&cinfo, 100, TRUE);
    const long scale = long(tuned.tableScale) * 10 - tuned.tenths;
    for (int t = 0; t < 2; ++t) {
      unsigned int table[DCTSIZE2];
      for (int i = 0; i < DCTSIZE2; ++i)
        table[i] = unsigned(std::clamp((cinfo.quant_tbl_ptrs[t]->quantval[i] * scale + 500) / 1000, 1L, 255L));
      jpeg_add_quant_table(&cinfo, t, table, 100, TRUE);
    }
  }
  cinfo.optimize_coding = TRUE;
  if (tuned.fullChroma)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
}

// Plain C frame: returns false with the message filled on failure.
bool EncodeRaw(const Bitmap& bitmap, int quality, const TunedEncoding* tuned, EncodeResult& out,
               char* message) {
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
  if (tuned) ApplyTuning(cinfo, *tuned);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.Data() + size_t(cinfo.next_scanline) * bitmap.BytesPerLine());
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// ---- Decoding ----

// Warnings come through emit_message (level -1). When the file or a data segment ends early,
// libjpeg only warns ("Premature end of JPEG file", "premature end of data segment") and fills the
// rest with grey: for us that is fatal, since part of the picture would be missing. Other warnings
// (stray bytes before a marker, odd restart markers) are tolerated, as libjpeg does.
void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel >= 0) return;  // trace messages
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) ErrorExit(cinfo);
  cinfo->err->num_warnings++;
}

// One decompression. Its address never changes (libjpeg keeps pointers into it), so it lives on
// the heap; destroying it is the one cleanup path, whatever step failed.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  bool ink = false;           // CMYK or YCCK: libjpeg delivers CMYK, converted here
  bool adobeInverted = false;  // Adobe writes 255 - ink
  DecodeState() {
    std::memset(&cinfo, 0, sizeof cinfo);  // so that destroying before creation is harmless
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = SilentOutput;
    err.pub.emit_message = EmitMessage;
    err.message[0] = 0;
  }
  ~DecodeState() { jpeg_destroy_decompress(&cinfo); }
  DecodeState(const DecodeState&) = delete;
  DecodeState& operator=(const DecodeState&) = delete;
};

// Plain C frames: each sets its own return point, calls libjpeg and returns false with the message
// in s.err.message when libjpeg fails. Nothing with a destructor lives in them.
bool OpenRaw(DecodeState& s, std::FILE* file, const uint8_t* data, size_t size) {
  if (setjmp(s.err.jump)) return false;
  jpeg_create_decompress(&s.cinfo);
  if (file)
    jpeg_stdio_src(&s.cinfo, file);
  else
    jpeg_mem_src(&s.cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&s.cinfo, TRUE);
  // Left at libjpeg's defaults: exact integer DCT and fancy upsampling.
  if (s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK) {
    s.cinfo.out_color_space = JCS_CMYK;
    s.ink = true;
    s.adobeInverted = s.cinfo.saw_Adobe_marker;
  } else {
    s.cinfo.out_color_space = JCS_EXT_BGR;  // grey, YCbCr and RGB straight into our rows
  }
  return true;
}

bool StartRaw(DecodeState& s) {
  if (setjmp(s.err.jump)) return false;
  jpeg_start_decompress(&s.cinfo);
  return true;
}

bool ReadRaw(DecodeState& s, JSAMPROW* rows, int count) {
  if (setjmp(s.err.jump)) return false;
  for (int done = 0; done < count;) {
    const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, rows + done, JDIMENSION(count - done));
    if (got == 0) {  // cannot happen with a source that never suspends; never loop on it
      std::strcpy(s.err.message, "libjpeg delivered no rows");
      return false;
    }
    done += int(got);
  }
  return true;
}

bool SkipRaw(DecodeState& s, int count) {
  if (setjmp(s.err.jump)) return false;
  jpeg_skip_scanlines(&s.cinfo, JDIMENSION(count));
  return true;
}

bool FinishRaw(DecodeState& s) {
  if (setjmp(s.err.jump)) return false;
  jpeg_finish_decompress(&s.cinfo);
  return true;
}

// a * b / 255, rounded to nearest, for a and b in 0..255.
inline uint8_t Mul255(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return uint8_t((t + (t >> 8)) >> 8);
}

// CMYK ink to blue-green-red: red = (255 - C) * (255 - K) / 255, and so on. Adobe's files hold
// 255 - ink already.
void InkToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool adobeInverted) {
  const unsigned flip = adobeInverted ? 0 : 255;
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned c = cmyk[0] ^ flip, m = cmyk[1] ^ flip, y = cmyk[2] ^ flip, k = cmyk[3] ^ flip;
    bgr[0] = Mul255(y, k);
    bgr[1] = Mul255(m, k);
    bgr[2] = Mul255(c, k);
  }
}

// The C++ face of one decompression: throws KvError with libjpeg's reason.
class JpegDecoder {
 public:
  JpegDecoder(std::FILE* file, const uint8_t* data, size_t size, int64_t maxPixels)
      : s_(std::make_unique<DecodeState>()) {
    if (!OpenRaw(*s_, file, data, size)) Fail();
    // Before libjpeg allocates its buffers (a progressive file's coefficients) or we ours.
    CheckPictureSize(s_->cinfo.image_width, s_->cinfo.image_height, maxPixels);
    if (!StartRaw(*s_)) Fail();
    if (s_->ink) inkRow_.resize(size_t(Width()) * 4);
  }

  int Width() const { return int(s_->cinfo.output_width); }
  int Height() const { return int(s_->cinfo.output_height); }
  int NextRow() const { return int(s_->cinfo.output_scanline); }

  // Decodes the next count rows (count <= rows left) into blue-green-red rows.
  void Read(uint8_t* const* rows, int count) {
    if (!s_->ink) {
      if (!ReadRaw(*s_, const_cast<JSAMPROW*>(rows), count)) Fail();
    } else {
      JSAMPROW ink = inkRow_.data();
      for (int i = 0; i < count; ++i) {
        if (!ReadRaw(*s_, &ink, 1)) Fail();
        InkToBgr(ink, rows[i], Width(), s_->adobeInverted);
      }
    }
    if (NextRow() == Height()) Finish();
  }

  void Skip(int count) {
    count = std::min(count, Height() - NextRow());
    if (count <= 0) return;
    if (!SkipRaw(*s_, count)) Fail();
    if (NextRow() == Height()) Finish();
  }

 private:
  // Reads up to the end marker: a file that ends before it is refused like any other truncation.
  void Finish() {
    if (!FinishRaw(*s_)) Fail();
  }
  [[noreturn]] void Fail() { throw KvError(s_->err.message); }

  std::unique_ptr<DecodeState> s_;
  std::vector<uint8_t> inkRow_;
};

Bitmap DecodeAll(std::FILE* file, const uint8_t* data, size_t size, int64_t maxPixels) {
  JpegDecoder decoder(file, data, size, maxPixels);
  Bitmap bitmap(decoder.Width(), decoder.Height());
  constexpr int kBatch = 16;
  uint8_t* rows[kBatch];
  for (int y = 0; y < bitmap.Height();) {
    const int n = std::min(kBatch, bitmap.Height() - y);
    for (int i = 0; i < n; ++i) rows[i] = bitmap.Data() + size_t(y + i) * bitmap.BytesPerLine();
    decoder.Read(rows, n);
    y += n;
  }
  return bitmap;
}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.Empty()) throw KvError("Cannot encode an empty picture");
  EncodeResult out;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!EncodeRaw(bitmap, quality, nullptr, out, message)) throw KvError(std::string("JPEG encoding failed: ") + message);
  std::vector<uint8_t> bytes(out.buffer, out.buffer + out.size);
  std::free(out.buffer);
  return bytes;
}

std::vector<uint8_t> EncodeJpegTuned(const Bitmap& bitmap, const TunedEncoding& tuned) {
  if (bitmap.Empty()) throw KvError("Cannot encode an empty picture");
  EncodeResult out;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!EncodeRaw(bitmap, 50, &tuned, out, message))
    throw KvError(std::string("JPEG encoding failed: ") + message);
  std::vector<uint8_t> bytes(out.buffer, out.buffer + out.size);
  std::free(out.buffer);
  return bytes;
}

Bitmap DecodeJpeg(const uint8_t* data, size_t size, int64_t maxPixels) {
  if (size == 0) throw KvError("the file is empty");
  return DecodeAll(nullptr, data, size, maxPixels);
}

Bitmap DecodeJpegFile(std::FILE* file, int64_t maxPixels) {
  return DecodeAll(file, nullptr, 0, maxPixels);
}

struct JpegRowReader::State {
  FilePtr file;  // declared first: closed after the decoder is gone
  JpegDecoder decoder;
  bool failed = false;
  explicit State(FilePtr f) : file(std::move(f)), decoder(file.get(), nullptr, 0, kMaxPicturePixels) {}
};

namespace {
// Runs one step of the reader, turning any failure into the file's message and marking the
// reader spent (libjpeg's state is undefined after an error).
template <typename Step>
void ReaderStep(const std::string& path, bool* failed, Step step) {
  if (failed && *failed) throw KvError(PictureFileMessage(path, "reading stopped at an earlier error"));
  try {
    step();
  } catch (const KvError& e) {
    if (failed) *failed = true;
    throw KvError(PictureFileMessage(path, e.what()));
  } catch (const std::bad_alloc&) {
    if (failed) *failed = true;
    throw KvError(PictureFileMessage(path, "not enough memory"));
  }
}
}  // namespace

JpegRowReader::JpegRowReader(const std::string& path) : path_(path) {
  ReaderStep(path_, nullptr, [&] { state_ = std::make_unique<State>(OpenPictureFile(path_, "JPEG")); });
}

JpegRowReader::~JpegRowReader() = default;

int JpegRowReader::Width() const { return state_->decoder.Width(); }
int JpegRowReader::Height() const { return state_->decoder.Height(); }
int JpegRowReader::NextRow() const { return state_->decoder.NextRow(); }

void JpegRowReader::ReadRow(uint8_t* bgrRow) {
  ReaderStep(path_, &state_->failed, [&] {
    if (NextRow() >= Height()) throw KvError("no rows are left to read");
    state_->decoder.Read(&bgrRow, 1);
  });
}

void JpegRowReader::SkipRows(int count) {
  ReaderStep(path_, &state_->failed, [&] { state_->decoder.Skip(count); });
}

}  // namespace kv
