#pragma once
// What a picture file carried besides its pixels, and what loading did about it: the colour
// profile converted to sRGB, the EXIF orientation applied, the EXIF block kept for an entry that
// keeps the camera's data, and the markers that decide whether the file may be copied unchanged.
#include <optional>
#include <string>
#include <vector>

#include "imaging/ExifBlock.h"
#include "imaging/Raster.h"

namespace kv {

struct SourceMetadata {
  std::optional<ExifBlock> exif;  // the file's readable EXIF block
  bool exifDamaged = false;       // an EXIF block that could not be read (ignored)
  int orientation = 1;            // the EXIF orientation, 1 to 8
  bool orientationApplied = false;
  bool colourConverted = false;  // the pixels went through the file's colour profile
  bool hasGps = false;  // a GPS directory or XMP position, or a damaged block that might hold one
  bool hasMetadata = false;        // any APP1, APP2, APP13 or COM marker
  std::vector<std::string> notes;  // what loading did or ignored, for the activity log

  // The picture is no longer the file's pixels as they were stored.
  bool PixelsChanged() const { return orientationApplied || colourConverted; }
};

struct LoadedPicture {
  Bitmap picture;
  SourceMetadata metadata;
};

}  // namespace kv
