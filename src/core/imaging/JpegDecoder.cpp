// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding with libjpeg: the whole picture, or row by row (JpegRowReader).
#include "imaging/JpegCodec.h"

// jerror.h after jpeglib.h (which JpegErrors.h brings).
// clang-format off
#include "imaging/JpegErrors.h"
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "imaging/JpegMarkers.h"
#include "imaging/JpegSource.h"
#include "imaging/PictureFile.h"
#include "platform/Error.h"

namespace kv {

using namespace jpeg_parts;

namespace {

// Warnings come through emit_message (level -1). On damaged data libjpeg only warns ("Premature
// end of JPEG file", "Corrupt JPEG data: bad Huffman code", ...) and goes on, filling the picture
// with grey, stripes or noise: for us every such warning is fatal, since the entry would not be the
// photograph. So is a progressive scan that refines what no earlier scan gave (a scan lost: libjpeg
// decodes from nothing). Bytes before the end marker are tolerated only when they are zeros, the
// padding cameras write; anything else there is picture data the decoder never used. Warnings
// about metadata (an unknown JFIF version or Adobe transform, a bad ICC marker) leave the pixels
// alone and are tolerated.
void EmitMessage(j_common_ptr cinfo, int msgLevel) {
  if (msgLevel >= 0) return;  // trace messages
  const jpeg_error_mgr& err = *cinfo->err;
  switch (err.msg_code) {
    case JWRN_EXTRANEOUS_DATA:
      if (err.msg_parm.i[1] == 0xD9 &&
          PassedOverOnlyZeros(reinterpret_cast<j_decompress_ptr>(cinfo), err.msg_parm.i[0]))
        break;
      ErrorExit(cinfo);
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
      ErrorExit(cinfo);
    default:
      break;
  }
  cinfo->err->num_warnings++;
}

// JPEG forbids a quantisation step of 0; libjpeg takes it and decodes flat or garbled blocks.
// Checks the tables defined so far and the copies the components have latched.
bool HasZeroQuantisation(const jpeg_decompress_struct& cinfo, char* message) {
  auto zeroIn = [](const JQUANT_TBL* table) {
    if (!table) return false;
    for (int k = 0; k < DCTSIZE2; ++k)
      if (table->quantval[k] == 0) return true;
    return false;
  };
  for (int i = 0; i < NUM_QUANT_TBLS; ++i)
    if (zeroIn(cinfo.quant_tbl_ptrs[i])) {
      std::snprintf(message, JMSG_LENGTH_MAX,
                    "Corrupt JPEG data: quantisation table %d holds a step of 0", i);
      return true;
    }
  for (int c = 0; cinfo.comp_info && c < cinfo.num_components; ++c)
    if (zeroIn(cinfo.comp_info[c].quant_table)) {
      std::snprintf(message, JMSG_LENGTH_MAX,
                    "Corrupt JPEG data: quantisation table %d holds a step of 0",
                    cinfo.comp_info[c].quant_tbl_no);
      return true;
    }
  return false;
}

// One decompression. Its address never changes (libjpeg keeps pointers into it), so it lives on
// the heap; destroying it is the one cleanup path, whatever step failed.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  JpegSource source;
  bool ink = false;            // CMYK or YCCK: libjpeg delivers CMYK, converted here
  bool adobeInverted = false;  // Adobe writes 255 - ink
  bool grey = false;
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
  UseJpegSource(&s.cinfo, s.source, file, data, size);
  // EXIF and colour profile whole; of IPTC and comments only whether they are there.
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 13, 0);
  jpeg_save_markers(&s.cinfo, JPEG_COM, 0);
  jpeg_read_header(&s.cinfo, TRUE);
  if (HasZeroQuantisation(s.cinfo, s.err.message)) return false;
  s.grey = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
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
  return !HasZeroQuantisation(s.cinfo, s.err.message);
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

bool CropRaw(DecodeState& s, JDIMENSION& first, JDIMENSION& width) {
  if (setjmp(s.err.jump)) return false;
  jpeg_crop_scanline(&s.cinfo, &first, &width);
  return true;
}

bool FinishRaw(DecodeState& s) {
  if (setjmp(s.err.jump)) return false;
  // Before the finish, which frees the components' latched tables.
  if (HasZeroQuantisation(s.cinfo, s.err.message)) return false;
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
  JpegDecoder(std::FILE* file, const uint8_t* data, size_t size, int64_t maxPixels,
              const JpegScaleChooser* chooseScale = nullptr)
      : s_(std::make_unique<DecodeState>()) {
    if (!OpenRaw(*s_, file, data, size)) Fail();
    // Before libjpeg allocates its buffers (a progressive file's coefficients) or we ours.
    CheckPictureSize(s_->cinfo.image_width, s_->cinfo.image_height, maxPixels);
    SavedMarkers markers;
    for (jpeg_saved_marker_ptr m = s_->cinfo.marker_list; m; m = m->next) {
      if (m->marker == JPEG_APP0 + 1) markers.app1.emplace_back(m->data, m->data + m->data_length);
      if (m->marker == JPEG_APP0 + 2) markers.app2.emplace_back(m->data, m->data + m->data_length);
      if (m->marker == JPEG_APP0 + 13) markers.app13 = true;
      if (m->marker == JPEG_COM) markers.comment = true;
    }
    const JpegColour colour = s_->ink                                 ? JpegColour::kInk
                              : s_->grey                              ? JpegColour::kGrey
                              : s_->cinfo.jpeg_color_space == JCS_RGB ? JpegColour::kRgb
                                                                      : JpegColour::kColour;
    transform_ = ExamineMarkers(markers, colour, s_->adobeInverted, metadata_);
    if (chooseScale) {
      const int d = (*chooseScale)(PictureWidth(), PictureHeight(), metadata_);
      if (d == 2 || d == 4 || d == 8) {
        s_->cinfo.scale_num = 1;
        s_->cinfo.scale_denom = unsigned(d);
        denominator_ = d;
      }
    }
    if (!StartRaw(*s_)) Fail();
    if (s_->ink) inkRow_.resize(size_t(Width()) * 4);
    // Rows passed over in a reduced decode are decoded all the same: libjpeg-turbo's skipping is
    // only known to leave the rows after it as a full decode gives them at full size.
    exactSkip_ = denominator_ == 1 && SkipIsExact(s_->cinfo);
  }

  int PictureWidth() const { return int(s_->cinfo.image_width); }
  int PictureHeight() const { return int(s_->cinfo.image_height); }
  int Denominator() const { return denominator_; }

  const SourceMetadata& Metadata() const { return metadata_; }
  SourceMetadata& Metadata() { return metadata_; }
  // The transform the rows need; Read applies it unless the caller takes it over (to convert rows
  // on another thread). Ink rows keep it: they are converted as they come out of libjpeg.
  std::unique_ptr<SrgbTransform> TakeTransform() {
    return s_->ink ? nullptr : std::move(transform_);
  }

  int Width() const { return int(s_->cinfo.output_width); }
  int Height() const { return int(s_->cinfo.output_height); }
  int NextRow() const { return int(s_->cinfo.output_scanline) + pendingSkip_; }
  int FirstColumn() const { return firstColumn_; }

  // The crop reaches one iMCU (the widest upsampled block) beyond each side asked for, so that no
  // column asked for lies at the edge of what is decoded, where an upsampler has no neighbour.
  void Crop(int first, int end) {
    if (NextRow() != 0 || cropped_)
      throw KvError("the columns must be chosen before the first row");
    const int margin = s_->cinfo.max_h_samp_factor * DCTSIZE;
    JDIMENSION left = JDIMENSION(std::clamp(first - margin, 0, Width() - 1));
    JDIMENSION width = JDIMENSION(std::clamp(end + margin, int(left) + 1, Width())) - left;
    if (!CropRaw(*s_, left, width)) Fail();
    firstColumn_ = int(left);
    cropped_ = true;
  }

  // Decodes the next count rows (count <= rows left) into blue-green-red rows.
  void Read(uint8_t* const* rows, int count) {
    ApplySkip();
    if (!s_->ink) {
      if (!ReadRaw(*s_, const_cast<JSAMPROW*>(rows), count)) Fail();
      if (transform_)
        for (int i = 0; i < count; ++i) transform_->Apply(rows[i], rows[i], Width());
    } else {
      JSAMPROW ink = inkRow_.data();
      for (int i = 0; i < count; ++i) {
        if (!ReadRaw(*s_, &ink, 1)) Fail();
        if (transform_)
          transform_->Apply(ink, rows[i], Width());
        else
          InkToBgr(ink, rows[i], Width(), s_->adobeInverted);
      }
    }
    if (NextRow() == Height()) Finish();
  }

  // Skips are gathered and made in one call before the next read: libjpeg-turbo 2.1's
  // jpeg_skip_scanlines, called again right after a skip that stopped within an iMCU row, gives
  // the rows of an iMCU row earlier from then on. The last row is always decoded: a skip to the
  // end only marks the end reached, reading none of the rest, so that a damaged or cut end would
  // pass unseen.
  void Skip(int count) {
    count = std::min(count, Height() - NextRow());
    if (count <= 0) return;
    std::vector<uint8_t> row;
    uint8_t* rows[1] = {nullptr};
    if (!exactSkip_) {
      row.resize(size_t(Width()) * 3);
      rows[0] = row.data();
      for (int i = 0; i < count; ++i) Read(rows, 1);
      return;
    }
    pendingSkip_ += count;
    if (NextRow() < Height()) return;
    --pendingSkip_;
    row.resize(size_t(Width()) * 3);
    rows[0] = row.data();
    Read(rows, 1);
  }

 private:
  void ApplySkip() {
    if (pendingSkip_ == 0) return;
    const int count = pendingSkip_;
    pendingSkip_ = 0;
    if (!SkipRaw(*s_, count)) Fail();
  }
  // Reads up to the end marker: a file that ends before it is refused like any other truncation.
  void Finish() {
    if (!FinishRaw(*s_)) Fail();
  }
  [[noreturn]] void Fail() { throw KvError(s_->err.message); }

  // libjpeg-turbo's jpeg_skip_scanlines leaves the rows after a skip as a full decode gives them
  // only where every component is upsampled by the fancy h1v2 or h2v2 upsamplers or not at all
  // vertically; a component stretched vertically otherwise (sampled 1x3, 1x4, 3x2, 4x2 and the
  // like) gives other rows after a skip. Those files are passed over by decoding.
  static bool SkipIsExact(const jpeg_decompress_struct& cinfo) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& comp = cinfo.comp_info[c];
      const int h = cinfo.max_h_samp_factor / comp.h_samp_factor;
      const int v = cinfo.max_v_samp_factor / comp.v_samp_factor;
      if (v != 1 && !(v == 2 && (h == 1 || h == 2))) return false;
    }
    return true;
  }

  std::unique_ptr<DecodeState> s_;
  std::vector<uint8_t> inkRow_;
  SourceMetadata metadata_;
  std::unique_ptr<SrgbTransform> transform_;
  bool exactSkip_ = true;
  int denominator_ = 1;
  int pendingSkip_ = 0;  // rows passed over but not yet skipped in libjpeg
  int firstColumn_ = 0;  // of the rows delivered, after a crop
  bool cropped_ = false;
};

LoadedPicture DecodeAll(std::FILE* file, const uint8_t* data, size_t size, int64_t maxPixels) {
  JpegDecoder decoder(file, data, size, maxPixels);
  // Colour is converted on a second thread close behind the decoding.
  const std::unique_ptr<SrgbTransform> transform = decoder.TakeTransform();
  Bitmap bitmap(decoder.Width(), decoder.Height());
  std::optional<ConversionBehindDecoding> conversion;
  if (transform) conversion.emplace(*transform, bitmap);
  constexpr int kBatch = 16;
  uint8_t* rows[kBatch];
  for (int y = 0; y < bitmap.Height();) {
    const int n = std::min(kBatch, bitmap.Height() - y);
    for (int i = 0; i < n; ++i) rows[i] = bitmap.Data() + size_t(y + i) * bitmap.BytesPerLine();
    decoder.Read(rows, n);
    y += n;
    if (conversion) conversion->RowsReady(y);
  }
  if (conversion) conversion->Finish();
  LoadedPicture loaded;
  loaded.picture = std::move(bitmap);
  loaded.metadata = std::move(decoder.Metadata());
  return loaded;
}

}  // namespace

Bitmap DecodeJpeg(const uint8_t* data, size_t size, int64_t maxPixels) {
  if (size == 0) throw KvError("the file is empty");
  return DecodeAll(nullptr, data, size, maxPixels).picture;
}

LoadedPicture DecodeJpegFile(std::FILE* file, int64_t maxPixels) {
  return DecodeAll(file, nullptr, 0, maxPixels);
}

LoadedPicture DecodeJpegWithMetadata(const uint8_t* data, size_t size, int64_t maxPixels) {
  if (size == 0) throw KvError("the file is empty");
  return DecodeAll(nullptr, data, size, maxPixels);
}

struct JpegRowReader::State {
  PictureSource source;  // declared first: closed (or freed) after the decoder is gone
  JpegDecoder decoder;
  bool failed = false;
  State(PictureSource s, int64_t maxPixels, const JpegScaleChooser* chooseScale)
      : source(std::move(s)),
        decoder(source.file.get(), source.bytes ? source.bytes->data() : nullptr,
                source.bytes ? source.bytes->size() : 0, maxPixels, chooseScale) {}
};

namespace {
// Runs one step of the reader, turning any failure into the file's message and marking the
// reader spent (libjpeg's state is undefined after an error).
template <typename Step>
void ReaderStep(const std::string& path, bool* failed, Step step) {
  if (failed && *failed)
    throw KvError(PictureFileMessage(path, "reading stopped at an earlier error"));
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

JpegRowReader::JpegRowReader(const std::string& path, int64_t keepUpTo, int64_t maxPixels)
    : JpegRowReader(path, keepUpTo, JpegScaleChooser(), maxPixels) {}

JpegRowReader::JpegRowReader(const std::string& path, int64_t keepUpTo,
                             const JpegScaleChooser& chooseScale, int64_t maxPixels)
    : path_(path) {
  ReaderStep(path_, nullptr, [&] {
    state_ = std::make_unique<State>(OpenPictureSource(path_, "JPEG", keepUpTo),
                                     maxPixels > 0 ? maxPixels : kMaxPicturePixels,
                                     chooseScale ? &chooseScale : nullptr);
  });
}

JpegRowReader::~JpegRowReader() = default;

int JpegRowReader::Width() const {
  return state_->decoder.Width();
}
int JpegRowReader::Height() const {
  return state_->decoder.Height();
}
int JpegRowReader::PictureWidth() const {
  return state_->decoder.PictureWidth();
}
int JpegRowReader::PictureHeight() const {
  return state_->decoder.PictureHeight();
}
int JpegRowReader::Denominator() const {
  return state_->decoder.Denominator();
}
const SourceMetadata& JpegRowReader::Metadata() const {
  return state_->decoder.Metadata();
}
int JpegRowReader::NextRow() const {
  return state_->decoder.NextRow();
}
int64_t JpegRowReader::FileSize() const {
  return state_->source.size;
}
FileBytes JpegRowReader::KeptBytes() const {
  return state_->source.bytes;
}

void JpegRowReader::ReadRow(uint8_t* bgrRow) {
  ReaderStep(path_, &state_->failed, [&] {
    if (NextRow() >= Height()) throw KvError("no rows are left to read");
    state_->decoder.Read(&bgrRow, 1);
  });
}

void JpegRowReader::SkipRows(int count) {
  ReaderStep(path_, &state_->failed, [&] { state_->decoder.Skip(count); });
}

void JpegRowReader::CropColumns(int first, int end) {
  ReaderStep(path_, &state_->failed, [&] { state_->decoder.Crop(first, end); });
}
int JpegRowReader::FirstColumn() const {
  return state_->decoder.FirstColumn();
}

}  // namespace kv
