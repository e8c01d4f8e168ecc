#pragma once
// The crop and fit steps fed straight from the JPEG decoder, row by row, so that the full-size
// picture is never held: rows above the crop are skipped without colour conversion, columns
// outside it are never copied, and the resampler keeps two source rows. The result has the same
// bytes as FitToLimits(CropBitmap(LoadPicture(path), crop)).
#include "imaging/JpegCodec.h"
#include "imaging/Raster.h"

namespace kv::cli {

// Reads every remaining row of the reader (which must be at row 0) and returns the cropped and
// fitted picture (by LanczosFitToLimits' reduction when best). crop lies within the picture and is not empty; both limits are above 0. Throws
// KvError naming the file when decoding fails.
Bitmap StreamCropFit(JpegRowReader& reader, const Rect& crop, int widthLimit, int heightLimit,
                     bool best = false);

// Decodes every remaining row and keeps none: the load step's check of a file that is then copied.
void DecodeAndDiscard(JpegRowReader& reader);

}  // namespace kv::cli
