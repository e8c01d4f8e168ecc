// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing an entry in best quality: the best-quality search over in-memory trials, two encoded at
// once, and one safe write of the file it keeps.
#include <cstdint>
#include <functional>
#include <string>

#include "imaging/JpegCodec.h"
#include "imaging/Raster.h"
#include "platform/Files.h"
#include "saving/BestSearch.h"

namespace kv {

// FILE "<name>" SAVED <kb> kb, q= <quality>, the quality with one decimal between whole ones.
std::string BestTrialLine(const std::string& displayName, int64_t kb,
                          const TunedEncoding& encoding);
// BEST QUALITY q= <quality>, <4:2:0, 4:4:4 or greyscale>, <kb> kb unused of <limit> kb
std::string BestSummaryLine(const BestSearchResult& result, int limitKb);

// The encoding of a setting the search asks for, as best quality makes it: trellis quantisation of
// the tables tuned for perceived quality (with the trellis, closer to the pictures than the
// standard tables at the same size, by butteraugli and SSIM, on 19 of 21 test photographs).
TunedEncoding BestEncoding(TunedEncoding searched);

// Sum of squared differences between a picture and the decoded file, in brightness and (counting a
// quarter) colour: the measure that decides between the 4:4:4 and the 4:2:0 file. Throws KvError
// when the file does not decode. The comparison is shared among `parts` threads (the same sum for
// any number).
uint64_t SquaredError(const Bitmap& picture, const std::vector<uint8_t>& jpeg, int parts = 1);

// Encodes the picture by SearchBestQuality, calls logLine with the trial line of every encoding in
// the order the search asked for them, and writes the file kept to path, once, through a temporary
// file put at path (see WriteFileAtomic for the mode), with the markers after the JFIF header.
// When even the coarsest file is over the limit (overLimit), nothing is written. Throws KvError
// naming the file when encoding or writing fails; an existing file at path is then left as it was.
// written (when given) receives the bytes of the file written.
BestSearchResult SaveBestWithinSizeLimit(const Bitmap& picture, int limitKb,
                                         const std::string& path, const std::string& displayName,
                                         const std::function<void(const std::string&)>& logLine,
                                         const std::vector<JpegMarker>& markers = {},
                                         WriteMode mode = WriteMode::Replace,
                                         std::vector<uint8_t>* written = nullptr);

}  // namespace kv
