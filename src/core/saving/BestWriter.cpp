// SPDX-License-Identifier: GPL-3.0-or-later
#include "saving/BestWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "imaging/ColourProfile.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegDct.h"
#include "imaging/Parallel.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace kv {

std::string BestTrialLine(const std::string& displayName, int64_t kb,
                          const TunedEncoding& encoding) {
  return "FILE \"" + displayName + "\" SAVED " + std::to_string(kb) +
         " kb, q= " + QualityText(encoding);
}

std::string BestSummaryLine(const BestSearchResult& result, int limitKb) {
  const int64_t unused = int64_t(limitKb) * 1024 - result.bytes;
  char kb[32];
  std::snprintf(kb, sizeof kb, "%.1f", double(unused) / 1024);
  return "BEST QUALITY q= " + QualityText(result.encoding) + ", " +
         (result.grey                  ? "greyscale"
          : result.encoding.fullChroma ? "4:4:4"
                                       : "4:2:0") +
         ", " + kb + " kb unused of " + std::to_string(limitKb) + " kb";
}

uint64_t SquaredError(const Bitmap& picture, const std::vector<uint8_t>& jpeg, int parts) {
  const Bitmap decoded =
      DecodeJpeg(jpeg.data(), jpeg.size(), int64_t(picture.Width()) * picture.Height());
  // Differences in brightness and the two colour differences (YCbCr, times 256), the colour ones
  // counting a quarter: the eye sees detail in brightness, and the choice is about colour detail.
  // Rows in parts, each part's sum its own: whole numbers, so the same sum for any parts.
  parts = std::clamp(parts, 1, picture.Height());
  std::vector<uint64_t> sums(size_t(parts), 0);
  RunInParts(parts, [&](int part) {
    uint64_t sum = 0;
    int pb = 0, db = 0;
    for (int y = PartStart(0, picture.Height(), parts, part, 1);
         y < PartStart(0, picture.Height(), parts, part + 1, 1); ++y) {
      const uint8_t* p = RowAddress(picture, y, pb);
      const uint8_t* d = RowAddress(decoded, y, db);
      for (int x = 0; x < picture.Width(); ++x, p += pb, d += db) {
        const int b = int(p[0]) - int(d[0]), g = int(p[1]) - int(d[1]), r = int(p[2]) - int(d[2]);
        const int64_t luma = 77 * r + 150 * g + 29 * b;
        const int64_t cb = -43 * r - 85 * g + 128 * b, cr = 128 * r - 107 * g - 21 * b;
        sum += uint64_t(4 * luma * luma + cb * cb + cr * cr);
      }
    }
    sums[size_t(part)] = sum;
  });
  uint64_t sum = 0;
  for (uint64_t s : sums) sum += s;
  return sum;
}

TunedEncoding BestEncoding(TunedEncoding searched) {
  searched.trellis = true;
  searched.tables = QuantTables::Perceptual;
  return searched;
}

namespace {
// An APP2 chunk of an ICC colour profile.
bool IsProfileChunk(const JpegMarker& m) {
  return m.code == 0xE2 && m.data.size() >= sizeof kIccSignature &&
         std::memcmp(m.data.data(), kIccSignature, sizeof kIccSignature) == 0;
}
}  // namespace

BestSearchResult SaveBestWithinSizeLimit(const Bitmap& picture, int limitKb,
                                         const std::string& path, const std::string& displayName,
                                         const std::function<void(const std::string&)>& logLine,
                                         const std::vector<JpegMarker>& markers, WriteMode mode,
                                         std::vector<uint8_t>* written) {
  using Key = std::tuple<int, bool, int>;
  auto key = [](const TunedEncoding& e) { return Key{e.tableScale, e.fullChroma, e.tenths}; };
  std::map<Key, std::vector<uint8_t>> files;
  // A grey picture makes a greyscale file: no chroma to code, and no 4:4:4 file to look for. Nor
  // an sRGB profile: decoders refuse an RGB profile on one component.
  const bool grey = IsGrey(picture);
  std::vector<JpegMarker> greyMarkers;
  if (grey)
    std::copy_if(markers.begin(), markers.end(), std::back_inserter(greyMarkers),
                 [](const JpegMarker& m) { return !IsProfileChunk(m); });
  const std::vector<JpegMarker>& fileMarkers = grey ? greyMarkers : markers;
  // The picture's DCT for each chroma sampling, made when first wanted: every trial only
  // quantises and codes it.
  std::optional<DctPicture> dcts[2];
  QuantisedBlocks rooms[2];  // one for each of the trials encoded at once
  KeptThread helper;         // encodes one of each round's two trials
  // The trials and the estimates quantise the same DCT.
  auto makeDct = [&](bool full) {
    if (!dcts[full])
      dcts[full] = grey ? ForwardDctGrey(picture, &helper)
                        : ForwardDct(picture, full, &helper, ChromaHalving::Fitted);
  };
  auto trials = [&](const std::vector<TunedEncoding>& wanted) {
    std::vector<std::vector<uint8_t>> encoded(wanted.size());
    try {
      for (const TunedEncoding& e : wanted) makeDct(e.fullChroma);
      // The cores the two trials leave are shared between them for the quantising.
      const int parts = std::max(
          1, PartsFor(size_t(picture.Width()) * size_t(picture.Height())) / int(wanted.size()));
      helper.Run(int(wanted.size()), [&](int k) {
        encoded[size_t(k)] =
            EncodeJpegTuned(*dcts[wanted[size_t(k)].fullChroma], BestEncoding(wanted[size_t(k)]),
                            fileMarkers, &rooms[k], parts);
      });
    } catch (const KvError& e) {
      throw KvError(FileMessage(path, e.what()));
    }
    std::vector<int64_t> sizes;
    for (size_t k = 0; k < wanted.size(); ++k) {
      sizes.push_back(int64_t(encoded[k].size()));
      if (logLine) logLine(BestTrialLine(displayName, KbOfBytes(sizes.back()), wanted[k]));
      files[key(wanted[k])] = std::move(encoded[k]);
    }
    return sizes;
  };
  // The estimates that guide the search: the same DCT quantised and counted, not coded.
  auto estimates = [&](const std::vector<TunedEncoding>& wanted) {
    std::vector<int64_t> sizes(wanted.size());
    try {
      for (const TunedEncoding& e : wanted) makeDct(e.fullChroma);
      const int parts = std::max(
          1, PartsFor(size_t(picture.Width()) * size_t(picture.Height())) / int(wanted.size()));
      helper.Run(int(wanted.size()), [&](int k) {
        // Trellised only when asked, as the trials are.
        TunedEncoding e = BestEncoding(wanted[size_t(k)]);
        e.trellis = wanted[size_t(k)].trellis;
        sizes[size_t(k)] =
            EstimateRoundedBytes(*dcts[e.fullChroma], e, fileMarkers, &rooms[k], parts);
      });
    } catch (const KvError& e) {
      throw KvError(FileMessage(path, e.what()));
    }
    return sizes;
  };
  auto preferFull = [&](const TunedEncoding& full, const TunedEncoding& reduced) {
    const auto& fullFile = files.at(key(full));
    const auto& reducedFile = files.at(key(reduced));
    uint64_t errors[2];
    // Both at once, the threads a picture operation would take shared between them.
    const int parts = std::max(1, PartsFor(size_t(picture.Width()) * size_t(picture.Height())) / 2);
    RunInParts(2, [&](int k) {
      errors[k] = SquaredError(picture, k == 0 ? fullFile : reducedFile, parts);
    });
    return errors[0] < errors[1];
  };
  BestSearchResult result = SearchBestQuality(int64_t(limitKb) * 1024, trials,
                                              grey ? FullChromaPreferred() : preferFull, estimates);
  result.grey = grey;
  if (result.overLimit) return result;  // no file over the limit, and an existing one stays
  const std::vector<uint8_t>& kept = files.at(key(result.encoding));
  WriteFileAtomic(path, kept.data(), kept.size(), mode);
  if (written) *written = kept;
  return result;
}

}  // namespace kv
