#pragma once
// Every use of libjpeg lives in JpegCodec.cpp: decoding pictures and encoding entries.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Raster.h"

namespace kv {

// Baseline JPEG of a 24-bit (or 32-bit) bitmap: three RGB components, jpeg_set_defaults, then
// jpeg_set_quality(quality, TRUE), sequential coding. Encoded into memory; the caller writes it.
// Throws KvError with libjpeg's reason when encoding fails.
std::vector<uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);

}  // namespace kv
