// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoding pictures and encoding entries with libjpeg: the encoders are in JpegEncoder.cpp, the
// decoders in JpegDecoder.cpp (taking their bytes from JpegSource); the best-quality trials hand
// libjpeg their coefficients through JpegFromDct; all share the error manager of JpegErrors.h.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Raster.h"
#include "imaging/SourceMetadata.h"

namespace kv {

// Baseline JPEG of a 24-bit (or 32-bit) bitmap: three RGB components, jpeg_set_defaults, then
// jpeg_set_quality(quality, TRUE), sequential coding. Encoded into memory; the caller writes it.
// Throws KvError with libjpeg's reason when encoding fails.
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);
// Same, giving up (and returning nothing) soon after *stop becomes true: for encodings made ahead
// of need on another thread.
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality, const std::atomic<bool>* stop);

// A marker written after libjpeg's own header (code JPEG_APP0 + n or JPEG_COM), data without the
// length field.
struct JpegMarker {
  int code = 0;
  std::vector<uint8_t> data;
};
// Same, with these markers written in order after the JFIF header.
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality,
                                const std::vector<JpegMarker>& markers,
                                const std::atomic<bool>* stop = nullptr);

// EncodeJpeg(bitmap, quality, markers) fed a row at a time as the rows become ready: for a
// 24-bit picture of width x height the same bytes. Throws KvError with libjpeg's reason when
// encoding fails, after which the writer can only be destroyed.
class JpegRowWriter {
 public:
  JpegRowWriter(int width, int height, int quality, const std::vector<JpegMarker>& markers = {});
  ~JpegRowWriter();
  JpegRowWriter(const JpegRowWriter&) = delete;
  JpegRowWriter& operator=(const JpegRowWriter&) = delete;

  int RowsWritten() const;
  // The next row, width pixels of 3 bytes, blue-green-red.
  void WriteRow(const uint8_t* bgrRow);
  // Once every row is written: the encoded bytes.
  std::vector<uint8_t> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The tables a tuned encoding scales: the JPEG standard's (its annex K, jpeg_set_quality's), or
// one tuned for perceived quality (N. Robidoux's, as ImageMagick publishes it: smoother than the
// standard luma table, and used for chroma too).
enum class QuantTables { Standard, Perceptual };

// The best-quality encoding: the tables scaled by tableScale percent (0 to 5000; quality q scales
// them by 5000 / q below 50 and 200 - 2q from 50, so whole qualities give jpeg_set_quality's
// tables), entries clamped to 1..255, optimised Huffman tables, baseline and sequential; 4:2:0
// chroma, or 4:4:4 when fullChroma. tenths takes that many tenths of a percent off the scale.
// trellis asks for rate-distortion optimised quantisation (only from a DCT made once: see
// JpegDct.h).
struct TunedEncoding {
  int tableScale = 50;
  bool fullChroma = false;
  int tenths = 0;  // 0 to 9
  QuantTables tables = QuantTables::Standard;
  bool trellis = false;
  bool operator==(const TunedEncoding&) const = default;
};
// Throws KvError for a trellis encoding, which this one from the pixels cannot make.
std::vector<uint8_t> EncodeJpegTuned(const Bitmap& bitmap, const TunedEncoding& tuned,
                                     const std::vector<JpegMarker>& markers = {});

// Decoding: libjpeg's default (exact) DCT and upsampling, straight into blue-green-red rows.
// Greyscale gives equal red, green and blue; CMYK and YCCK are converted to RGB, honouring the
// inverted values Adobe writes (read from the Adobe marker). Damaged data is an error wherever
// libjpeg would only warn and go on with grey, stripes or noise: premature end, bad Huffman or
// arithmetic codes, lost restart markers, a progressive scan refining what no scan gave,
// extraneous bytes (zero padding just before the end marker excepted), and a quantisation step of
// 0. A picture above maxPixels is refused before anything is allocated. Throws KvError with the
// reason alone (libjpeg's own message, or the size guard's); the caller adds the file. A colour
// profile that is not sRGB converts the pixels to sRGB (ExamineMarkers); the EXIF orientation is
// read but not applied.
Bitmap DecodeJpeg(const uint8_t* data, size_t size, int64_t maxPixels);
// Same, reading from an open file from its current position, with what the file carried.
LoadedPicture DecodeJpegFile(std::FILE* file, int64_t maxPixels);
// Same, from the file's bytes in memory.
LoadedPicture DecodeJpegWithMetadata(const uint8_t* data, size_t size, int64_t maxPixels);

// Reads a JPEG file row by row, never holding the whole picture: the same rows, bytes and errors
// as LoadPicture, with messages "Cannot read picture file "<path>": <reason>". A file that ends
// early throws from ReadRow (or, for a progressive file, from the constructor, which reads every
// scan first). After an exception the reader can only be destroyed.
// Given the picture's stored size and its markers, the denominator of the size at which to decode
// it: 2, 4 or 8 for libjpeg's reduced decodes (each side divided and rounded up, the DCT itself
// giving the smaller picture), anything else for the full size.
using JpegScaleChooser = std::function<int(int width, int height, const SourceMetadata& metadata)>;

class JpegRowReader {
 public:
  // The file is opened once; one of at most keepUpTo bytes is read whole and decoded from memory,
  // and those bytes are kept (KeptBytes). maxPixels, when above 0, caps the picture lower than the
  // program's cap (the fuzz targets use it).
  explicit JpegRowReader(const std::string& path, int64_t keepUpTo = -1, int64_t maxPixels = 0);
  // Same, decoding at the size chooseScale picks once the header is read.
  JpegRowReader(const std::string& path, int64_t keepUpTo, const JpegScaleChooser& chooseScale,
                int64_t maxPixels = 0);
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  // The rows delivered: the picture's size, or its reduced size.
  int Width() const;
  int Height() const;
  // The picture's stored size, and the denominator of the reduction (1 for none).
  int PictureWidth() const;
  int PictureHeight() const;
  int Denominator() const;
  // The file's markers as judged at load; the rows come converted to sRGB, but not turned upright.
  const SourceMetadata& Metadata() const;
  // Index of the row the next ReadRow delivers.
  int NextRow() const;
  // The size of the file opened, and its bytes when they were kept; null otherwise.
  int64_t FileSize() const;
  FileBytes KeptBytes() const;
  // Writes Width() pixels (3 bytes each, blue-green-red) for the next row.
  void ReadRow(uint8_t* bgrRow);
  // Passes over count rows (clamped to the rows left) without colour conversion, through
  // libjpeg-turbo's jpeg_skip_scanlines: the quick way to the top of a crop and past the rows a
  // fit never reads. (For the samplings whose rows that would change, the rows are decoded.)
  // Passing over the last row still reads the file to its end, with the same checks as reading.
  void SkipRows(int count);
  // From here on (before any row is read or passed over) decodes only the columns around first ..
  // end - 1, through libjpeg-turbo's jpeg_crop_scanline, so that the others are never transformed
  // or converted: the rows then start at column FirstColumn() (at or left of first) and are Width()
  // pixels wide, reaching at least to end. Each column from first to end - 1 is as the whole row
  // gives it (the columns beside them are decoded too, since upsampling reads its neighbours).
  void CropColumns(int first, int end);
  int FirstColumn() const;

 private:
  struct State;
  std::string path_;
  std::unique_ptr<State> state_;
};

}  // namespace kv
