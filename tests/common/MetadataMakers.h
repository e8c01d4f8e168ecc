// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colour profiles made with lcms2 at test time, EXIF blocks, and JPEG files with extra markers:
// the fixtures of colour conversion, orientation and the metadata an entry carries.
#include <cstdint>
#include <utility>
#include <vector>

#include "PictureMakers.h"
#include "imaging/ExifBlock.h"

namespace kv::test {

// Matrix-and-curve profiles with the primaries, white point and tone curves of each standard,
// and its usual description.
Bytes AdobeRgbProfile();
Bytes DisplayP3Profile();
Bytes SrgbProfile();  // lcms2's own sRGB
Bytes GreyProfile();  // gamma 2.2 grey
// A CMYK output profile whose CMYK-to-Lab table (2 points a side) models inks naively.
Bytes CmykProfile();
// An RGB profile header without a single tag: lcms2 opens it but cannot make a transform of it.
Bytes TaglessProfile();

// A photograph-like JPEG stored as kind says: YCbCr or RGB colour, grey, or ink (255 - colour and
// no black, CMYK or YCCK).
Bytes PhotoJpegOfKind(int width, int height, JpegKind kind);

// The marker's code (0xE0 + n or 0xFE) and its contents without the length field.
using Marker = std::pair<int, Bytes>;
// jpeg with the markers inserted right after its SOI marker, in order.
Bytes WithMarkers(const Bytes& jpeg, const std::vector<Marker>& markers);
// The APP2 markers of a profile, as an encoder writes them.
std::vector<Marker> IccMarkers(const Bytes& profile);
// An APP1 "Exif" marker of the block.
Marker ExifMarker(const ExifBlock& block);
// A block with IFD0 Orientation (SHORT) and Artist, optionally a GPS latitude.
ExifBlock CameraExif(int orientation, bool withGps, bool bigEndian = false);
// ASCII entry (NUL included).
ExifEntry AsciiEntry(uint16_t tag, const char* text);

// The markers of a JPEG file from SOI to SOS (not included), in order.
std::vector<Marker> MarkersOf(const Bytes& jpeg);

// lcms2 applied directly: blue-green-red rows in, sRGB blue-green-red rows out (perceptual).
Bytes LcmsToSrgb(const Bytes& profile, const Bytes& bgr, int pixels);

// libjpeg's CMYK samples of a CMYK or YCCK file as stored (4 bytes a pixel, no conversion).
Bytes DecodeInk(const Bytes& jpeg);
// lcms2 applied directly to CMYK samples (inverted: Adobe's 255 - ink), sRGB blue-green-red out.
Bytes LcmsInkToSrgb(const Bytes& profile, const Bytes& cmyk, int pixels, bool inverted);

}  // namespace kv::test
