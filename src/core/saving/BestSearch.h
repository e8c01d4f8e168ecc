// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The best-quality size search: the finest quantisation whose entry is within the limit, to a tenth
// of a percent of table scale. Sizes fall smoothly as the tables get coarser, so each round of two
// trials (encoded at once) goes on either side of where the sizes already measured put the limit,
// starting from qualities 80 and 90; after misses it splits the range in three. It ends with the
// finest setting that fits next to a tenth finer that does not, and, since the size of a JPEG file
// does not always grow with its quality, with the three whole qualities finer than it tried too
// (one that fits is taken instead). From quality 90 a 4:4:4 file is looked for as well, in the
// slots the 4:2:0 search leaves, and kept only when it fits and is preferred.
// Separate from the encoder, so that tests drive it with sizes of their own choosing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/JpegCodec.h"

namespace kv {

inline constexpr int FullChromaFromQuality = 90;

// The table scale (percent) that jpeg_set_quality uses for a whole quality from 1 to 100.
int TableScaleOfQuality(int quality);
// The quality a table scale stands for, as the log shows it: "90" for a whole quality's scale,
// "90.5" between two, with one decimal.
std::string QualityText(int tableScale);
// The same for an encoding whose scale has tenths of a percent, to hundredths: "87.65".
std::string QualityText(const TunedEncoding& encoding);

struct BestSearchResult {
  TunedEncoding encoding;  // the file to keep
  int quality = 0;         // the highest whole quality within the limit (1 when none is)
  int64_t bytes = 0;       // of the file to keep
  int encodings = 0;
  bool overLimit = false;     // even quality 1 is over the limit; the quality 1 file is kept
  int64_t smallestBytes = 0;  // the smallest file of all the trials
  bool grey = false;          // a greyscale file (set by the writer, not the search)
};

// Encodes each setting (the search asks for at most two at a time, which may run at once) and
// returns their sizes in bytes, in the same order.
using TrialBatch = std::function<std::vector<int64_t>(const std::vector<TunedEncoding>&)>;
// Whether the 4:4:4 file is closer to the picture than the 4:2:0 one; asked only when both fit.
using FullChromaPreferred =
    std::function<bool(const TunedEncoding& full, const TunedEncoding& reduced)>;

// limitBytes: the largest file allowed (the limit in kilobytes times 1024). With estimates (the
// sizes of the settings quantised by plain rounding, several times cheaper than the trials, two at
// a time), the search is run on the estimates scaled to the trials measured near the limit, and
// the trials only check where it ends: it ends on a setting that fits next to a tenth finer that
// does not, as without, in fewer trials. The whole qualities finer than the end are tried only
// where their estimate comes within 2 % of the limit (without estimates, all three are), so a size
// curve whose estimates miss by more can end a whole quality lower. The 4:4:4 search then follows
// the 4:2:0 one.
BestSearchResult SearchBestQuality(int64_t limitBytes, const TrialBatch& trials,
                                   const FullChromaPreferred& preferFull,
                                   const TrialBatch& estimates = nullptr);

}  // namespace kv
