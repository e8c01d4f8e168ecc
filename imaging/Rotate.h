#pragma once
// Quarter-turn rotation. "rotate90" turns the picture a quarter turn clockwise (the source's
// bottom-left pixel becomes the top-left one), "rotate270" a quarter turn anticlockwise (the
// source's top-right pixel becomes the top-left one). The result is a new 24-bit picture H wide
// and W high; a 3- or 4-byte source is accepted and left unchanged.
#include <string>

#include "imaging/Raster.h"

namespace kv {

// The turn name is compared exactly, first with "rotate270", then with "rotate90"; any other name
// is treated as "rotate90" (the workflow passes only these two).
Bitmap RotateBitmap(const std::string& turn, const Bitmap& source);

}  // namespace kv
